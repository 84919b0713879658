/*
 * Binds interface and window operations to Lua. Each function reads its arguments from the Lua
 * stack, usually an interface handle at position 1 and an element name at position 2. It looks the
 * element up and acts on it, and skips the work silently when the handle or the element does not
 * resolve. Getters push -1, 0 or empty defaults for a missing element, so scripts need not check
 * for errors. RegisterInterfaceFunctions publishes the functions by name, and one C function can
 * serve several script names.
 */
#include "interface/CPInterfaceFunctions.h"

#include "core/CPShutdown.h"
#include "gamedata/CPGameData.h"
#include "interface/CPInterface.h"
#include "race/CPCamera.h"
#include "race/CPLevel.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"
#include "world/CPRayQuery.h"

#include <lua.hpp>

#include <string>

namespace {

// The interface handle is always argument 1; the result is null when that argument does not
// resolve to a CPInterface, and every caller checks for that.
CPInterface *Handle(lua_State *L) { return ObjectArg<CPInterface>(L, 1); }

// A null from TextArg becomes an empty string, so element lookups and the std::string constructor
// never receive a null pointer.
std::string Text(lua_State *L, int index) {
  const char *text = TextArg(L, index);
  return text ? text : "";
}

// Turns a game-data string key into its text; with no game-data instance, the key itself is
// returned and shown.
std::string GameString(const std::string &key) {
  CPGameData *data = CPGameData::Instance();
  return data ? data->GetString(key) : key;
}

// Works on any game object: registered as DeactivateObject too.
int DeactivateObject(lua_State *L) {
  if (CPGameObject *object = ObjectArg<CPGameObject>(L, 1))
    object->Deactivate();
  return 0;
}

// Locking is left to the interface, while UnlockButton below only re-enables the element window it
// finds.
int LockButton(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->LockButton(Text(L, 2));
  return 0;
}

int UnlockButton(lua_State *L) {
  if (CPInterface *i = Handle(L))
    if (CPWindow *w = i->FindElement(Text(L, 2)))
      w->SetEnabled(true);
  return 0;
}

int UpdateInterface(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->Update();
  return 0;
}

int CreateInterface(lua_State *L) {
  const std::string name = Text(L, 1);
  const int offset = IntArg(L, 2);
  CPInterface *created = CPInterface::Create(name, offset);
  created->AddRef();
  created->Release();
  // The interface goes to the script as light userdata, which Lua neither owns nor collects; later
  // calls get it back through ObjectArg.
  lua_pushlightuserdata(L, created);
  return 1;
}

int ActivateInterface(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->Activate(CPInterface::kTaskPriority);
  return 0;
}

int SilentActivateInterface(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->SilentActivate(CPInterface::kTaskPriority);
  return 0;
}

// Casts a ray from the main camera through the screen point (x, y), given as fractions of the
// screen with y growing downwards. It returns five values: the hit flag, the hit object, and the
// x, y and 0 of the point where the ray crosses the plane z = 0.
int CrossInterfaceRay(lua_State *L) {
  const float x = static_cast<float>(NumberArg(L, 1)), y = static_cast<float>(NumberArg(L, 2));
  CPLevel *level = CPLevel::Instance();
  CPCamera *camera = level ? level->camera.Get() : nullptr;
  CPPerspectiveCamera *view = camera ? camera->GetMainCamera() : nullptr;
  // With no level, camera or main camera, the script still receives five results: false, null and
  // three zeros.
  if (!view) {
    lua_pushboolean(L, 0);
    lua_pushlightuserdata(L, nullptr);
    for (int k = 0; k < 3; ++k)
      lua_pushnumber(L, 0);
    return 5;
  }
  // The camera is updated before its view-projection matrix is read and inverted.
  view->Update();
  const CPMatrix inverse = cpm::Inverse(view->GetViewProjection());
  // Maps screen fractions to normalised device coordinates on the far plane: x from 0 to 1 becomes
  // -1 to 1, and y of 0 (the top) becomes +1, so the centre (0.5, 0.5) gives (0, 0).
  const CPVector4 p = inverse * CPVector4(2.0f * x - 1.0f, 1.0f - 2.0f * y, 1.0f, 1.0f);
  const CPVector3 eye = view->GetEye();
  // The division by w gives the world point, and subtracting the eye gives the direction; it is
  // normalised only when non-zero, so a degenerate direction is never divided by zero.
  CPVector3 d = CPVector3(p) / p.w - eye;
  const float length = glm::length(d);
  if (length > 0.0f)
    d /= length;
  CPRayQuery query(eye, d, 100000.0f);
  const bool hit = level->RayTest(query);
  CPGameObject *object = hit ? query.GetHit() : nullptr;
  lua_pushboolean(L, hit);
  lua_pushlightuserdata(L, object);
  // t = eye.z / d.z makes eye.z - d.z * t zero, which puts the point on the ground plane. For
  // example, eye (0, 0, 10) and d (0, 0.6, -0.8) give t = -12.5 and y = 7.5. A ray parallel to the
  // plane reports the eye's own x and y.
  const float t = d.z != 0.0f ? eye.z / d.z : 0.0f;
  lua_pushnumber(L, eye.x - d.x * t);
  lua_pushnumber(L, eye.y - d.y * t);
  lua_pushnumber(L, 0);
  return 5;
}

int SetWindowVisible(lua_State *L) {
  if (CPInterface *i = Handle(L))
    if (CPWindow *w = i->FindElement(Text(L, 2)))
      w->SetVisible(BoolArg(L, 3));
  return 0;
}

int SetWindowPosition(lua_State *L) {
  if (CPInterface *i = Handle(L))
    if (CPWindow *w = i->FindElement(Text(L, 2)))
      w->SetPosition(static_cast<float>(NumberArg(L, 3)), static_cast<float>(NumberArg(L, 4)));
  return 0;
}

// Same as SetWindowPosition, but both coordinates are shifted by -0.5, so (10, 20) places the
// window at (9.5, 19.5).
int SetWindowPositionShop(lua_State *L) {
  if (CPInterface *i = Handle(L))
    if (CPWindow *w = i->FindElement(Text(L, 2)))
      w->SetPosition(static_cast<float>(NumberArg(L, 3)) - 0.5f, static_cast<float>(NumberArg(L, 4)) - 0.5f);
  return 0;
}

// Pushes -1, -1 when the interface or the window is missing, which a script cannot tell apart from
// a window really placed at -1, -1.
int GetWindowPosition(lua_State *L) {
  CPInterface *i = Handle(L);
  CPWindow *w = i ? i->FindElement(Text(L, 2)) : nullptr;
  lua_pushnumber(L, w ? w->GetX() : -1.0f);
  lua_pushnumber(L, w ? w->GetY() : -1.0f);
  return 2;
}

int SetWindowSize(lua_State *L) {
  if (CPInterface *i = Handle(L))
    if (CPWindow *w = i->FindElement(Text(L, 2)))
      w->SetSize(static_cast<float>(NumberArg(L, 3)), static_cast<float>(NumberArg(L, 4)));
  return 0;
}

int UpdateInterfaceBuffers(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->RebuildBuffers();
  return 0;
}

int DeselectCurrentButton(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->DeselectCurrentButton();
  return 0;
}

// Ignores every argument and works through the static MenuNextAll rather than on one interface
// handle; IMenuLeft works the same way backwards.
int IMenuRight(lua_State *) {
  CPInterface::MenuNextAll();
  return 0;
}

int IMenuLeft(lua_State *) {
  CPInterface::MenuPreviousAll();
  return 0;
}

// Does nothing while ShuttingDown is set; only SetText and SetTextString make this check.
int SetText(lua_State *L) {
  if (ShuttingDown)
    return 0;
  if (CPInterface *i = Handle(L))
    i->SetText(Text(L, 2), Text(L, 3));
  return 0;
}

// Argument 3 is a game-data key, which GameString resolves before it is shown.
int SetTextString(lua_State *L) {
  if (ShuttingDown)
    return 0;
  if (CPInterface *i = Handle(L))
    i->SetText(Text(L, 2), GameString(Text(L, 3)));
  return 0;
}

int SetTextPosition(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->SetTextPosition(Text(L, 2), static_cast<float>(NumberArg(L, 3)), static_cast<float>(NumberArg(L, 4)));
  return 0;
}

// Like GetWindowPosition, this pushes -1, -1 for a missing interface or text element.
int GetTextPosition(lua_State *L) {
  CPInterface *i = Handle(L);
  const TextElement *t = i ? i->FindText(Text(L, 2)) : nullptr;
  lua_pushnumber(L, t ? t->x : -1.0f);
  lua_pushnumber(L, t ? t->y : -1.0f);
  return 2;
}

int SetFont(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->SetFont(Text(L, 2), Text(L, 3), Text(L, 4));
  return 0;
}

int SetFontString(lua_State *L) {
  if (CPInterface *i = Handle(L))
    i->SetFont(Text(L, 2), Text(L, 3), GameString(Text(L, 4)));
  return 0;
}

int SetEditBoxText(lua_State *L) {
  if (CPInterface *i = Handle(L))
    if (CPEditBox *box = i->FindEditBox(Text(L, 2)))
      box->SetText(Text(L, 3));
  return 0;
}

// Only the low byte of the key code is used, so 0x141 becomes 0x41; codes 168 and 184 are dropped
// before they reach the box.
int EditBoxProcessKey(lua_State *L) {
  CPInterface *i = Handle(L);
  CPEditBox *box = i ? i->FindEditBox(Text(L, 2)) : nullptr;
  if (!box)
    return 0;
  const int c = IntArg(L, 3) & 0xFF;
  if (c == 168 || c == 184)
    return 0;
  box->ProcessKey(c);
  return 0;
}

// Pushes nothing when the handle does not resolve, but pushes 0 when only the edit box is missing.
int EditBoxTextLength(lua_State *L) {
  CPInterface *i = Handle(L);
  if (!i)
    return 0;
  const CPEditBox *box = i->FindEditBox(Text(L, 2));
  lua_pushnumber(L, box ? box->Length() : 0);
  return 1;
}

int GetEditBoxText(lua_State *L) {
  CPInterface *i = Handle(L);
  if (!i)
    return 0;
  const CPEditBox *box = i->FindEditBox(Text(L, 2));
  const std::string text = box ? box->GetText() : std::string();
  // lua_pushlstring copies by length, so text with embedded zero bytes reaches the script whole.
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int SetCursor(lua_State *L) {
  // Checked first: the error unwinds past anything made here.
  const char *name = CheckTextArg(L, 2);
  if (CPInterface *i = Handle(L))
    i->SetCursor(name);
  return 0;
}

// An unresolved handle yields an empty cursor name rather than no result.
int GetCursor(lua_State *L) {
  CPInterface *i = Handle(L);
  const std::string name = i ? i->GetCursorName() : std::string();
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

} // namespace

// DeactivateObject serves both its own name and DeactivateInterface, because it accepts any game
// object.
void RegisterInterfaceFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "interfaces and windows",
                           {
                               {"DeactivateObject", DeactivateObject},
                               {"LockButton", LockButton},
                               {"UnlockButton", UnlockButton},
                               {"UpdateInterface", UpdateInterface},
                               {"CreateInterface", CreateInterface},
                               {"ActivateInterface", ActivateInterface},
                               {"DeactivateInterface", DeactivateObject},
                               {"CrossInterfaceRay", CrossInterfaceRay},
                               {"SetWindowVisible", SetWindowVisible},
                               {"SetWindowPosition", SetWindowPosition},
                               {"GetWindowPosition", GetWindowPosition},
                               {"SetText", SetText},
                               {"SetTextString", SetTextString},
                               {"UpdateInterfaceBuffers", UpdateInterfaceBuffers},
                               {"SetWindowPositionShop", SetWindowPositionShop},
                               {"SetCursor", SetCursor},
                               {"IMenuRight", IMenuRight},
                               {"IMenuLeft", IMenuLeft},
                               {"SetEditBoxText", SetEditBoxText},
                               {"EditBoxTextLength", EditBoxTextLength},
                               {"EditBoxProcessKey", EditBoxProcessKey},
                               {"GetEditBoxText", GetEditBoxText},
                               {"SetFont", SetFont},
                               {"SetFontString", SetFontString},
                               {"DeselectCurrentButton", DeselectCurrentButton},
                               {"SilentActivateInterface", SilentActivateInterface},
                               {"SetWindowSize", SetWindowSize},
                               {"GetTextPosition", GetTextPosition},
                               {"SetTextPosition", SetTextPosition},
                               {"GetCursor", GetCursor},
                           });
  // The extra table reuses the same two C functions that are registered in the main table.
  ScriptTables().AddFamily(ScriptTable::Extra, "interfaces and windows, extra",
                           {
                               {"GetWindowPosition", GetWindowPosition},
                               {"SetCursor", SetCursor},
                           });
}
