/*
 * Gives render tests a root object and a render list to build scenes in: the list is attached to
 * the renderer on construction, and Mesh, Sprite and Light each create a game object with its
 * visual, hang it under a parent and call Place so world transforms are up to date before anything
 * is drawn. The root owns every object added, and the destructor detaches the list from the
 * renderer before freeing the root.
 */
#pragma once

#include "RenderFixture.h"

#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "Render/CPSprite.h"
#include "world/CPGameObject.h"

#include <memory>

// Builds small scenes of game objects with render objects, sprites and
// lights, owned by one root.
class SceneFixture : public RenderFixture {
protected:
  // list is built from the base's device, which already exists when this body runs.
  SceneFixture() { render->SetRenderList(&list); }
  ~SceneFixture() override {
    // The renderer is made to drop the list before the scene it was filled from is freed.
    render->SetRenderList(nullptr);
    root.reset();
  }

  // A quad of side 2 in the z = 0 plane of its object, facing −z... and +z.
  static std::vector<CPMeshVertex> Quad(std::uint32_t color = 0xFFFFFFFFu) {
    std::vector<CPMeshVertex> v(4);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      v[i] = CPMeshVertex{};
      v[i].x = corners[i][0];
      v[i].y = corners[i][1];
      v[i].nz = -1.0f;
      v[i].diffuse = color;
      v[i].u0 = (corners[i][0] + 1) / 2;
      // v runs against y: corner (−1, −1) gets (0, 1) and corner (1, 1) gets (1, 0).
      v[i].v0 = (1 - corners[i][1]) / 2;
    }
    return v;
  }

  CPGameObject *Mesh(CPGameObject *parent, const std::string &name, CPMaterial *material, const CPVector3 &at,
                     std::vector<CPMeshVertex> vertices = Quad()) {
    auto *object = new CPGameObject(name);
    auto *visual = new CPRenderObject(object);
    // Two triangles, 0-1-2 and 0-2-3, over the four corners.
    visual->SetMesh(std::move(vertices), {0, 1, 2, 0, 2, 3});
    visual->SetMaterial(material);
    object->SetVisual(visual);
    object->SetKind(CPGameObject::kMesh);
    object->SetPosition(at);
    parent->AddChild(object);
    Place();
    return object;
  }

  CPGameObject *Sprite(CPGameObject *parent, const std::string &name, CPMaterial *material, const CPVector3 &at,
                       float size, std::uint32_t color) {
    auto *object = new CPGameObject(name);
    auto *sprite = new CPSprite(size);
    sprite->SetOwner(object);
    sprite->SetMaterial(material);
    sprite->SetColor(color);
    object->SetVisual(sprite);
    object->SetKind(CPGameObject::kSprite);
    object->SetPosition(at);
    parent->AddChild(object);
    Place();
    return object;
  }

  CPGameObject *Light(CPGameObject *parent, const std::string &name, const CPVector3 &at) {
    auto *object = new CPGameObject(name);
    auto *light = new CPLight;
    light->SetOwner(object);
    // Only the diffuse colour is set, to white.
    light->Record().diffuse = {1, 1, 1, 1};
    object->SetVisual(light);
    object->SetKind(CPGameObject::kLight);
    object->SetPosition(at);
    parent->AddChild(object);
    Place();
    return object;
  }

  // Recomputes every world transform of the scene.
  void Place() {
    // The root stays at the origin, so its children's world positions are the positions they were
    // given.
    root->SetPosition(0, 0, 0);
    root->UpdateTransform();
  }

  std::unique_ptr<CPGameObject> root = std::make_unique<CPGameObject>("root");
  CPRenderList list{device.get()};
};
