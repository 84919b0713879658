/*
 * Connects the scene tree to the render manager. The constructor registers this object as the
 * tree's world renderer, and GetRenderList hands it out as the render-list sink only while the
 * manager has a current list. Trees go to that list or to the static layer, and CPCameraFrustum
 * answers visibility and eye queries from a perspective camera.
 */
#include "Render/PRenderWorld.h"

#include "Render/CPBaseCamera.h"
#include "Render/CPRenderList.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PRender.h"

PRenderWorld::PRenderWorld(PRender &render) : render_(render) { CPWorldRenderer::SetInstance(this); }

PRenderWorld::~PRenderWorld() {
  // The registration is cleared only when it still points here, so a renderer registered later is
  // left in place.
  if (CPWorldRenderer::Instance() == this)
    CPWorldRenderer::SetInstance(nullptr);
}

void PRenderWorld::AddSubmittedObjects(int count) { render_.AddSubmittedObjects(count); }

CPRenderListSink *PRenderWorld::GetRenderList() {
  return render_.GetRenderList() ? static_cast<CPRenderListSink *>(this) : nullptr;
}

void PRenderWorld::AddTree(CPGameObject *object) {
  if (CPRenderList *list = render_.GetRenderList())
    list->AddTree(object);
}

void PRenderWorld::AddStaticTree(CPGameObject *object) {
  if (PIVertexBuffer *layer = render_.GetStaticLayer())
    ::AddStaticTree(*layer, object);
}

bool CPCameraFrustum::IsBoxVisible(const CPAxisAlignedBox &box) const {
  return camera_.IsBoxVisible(box.min, box.max);
}

CPVector3 CPCameraFrustum::GetEyePosition() const { return camera_.GetEye(); }
