/*
 * Builds interface quads from layout text lines and adapts them from a 1024 x 768 reference layout
 * to the actual screen. Every setter calls Changed, which flags the owning interface's batch for
 * rebuilding, and the mouse handlers post named messages to the interface scripts. A CPButton owns
 * three plain windows read from three consecutive lines, copies name, position and visibility from
 * the normal one, and its state picks whose vertices are drawn.
 */
#include "interface/CPWindow.h"

#include "core/CPSettings.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"
#include "interface/CPInterface.h"
#include "script/CPScriptManager.h"

#include <cstdio>
#include <cstdlib>

CPScreenSize CurrentScreenSize() {
  return {static_cast<float>(g_screenWidth), static_cast<float>(g_screenHeight)};
}

// Shifts a reference position by the screen's extra size: on 1280 x 1024, cx, right and down are
// 128, 256 and 256, so "rd" adds 256 to x and y. "lu" and unknown codes add nothing.
void ApplyAnchor(const std::string &code, const CPScreenSize &screen, float &x, float &y) {
  const float cx = screen.width / 2.0f - 512.0f, right = screen.width - 1024.0f, down = screen.height - 768.0f;
  if (code == "center") {
    x += cx;
    y += screen.height / 2.0f - 384.0f;
  } else if (code == "ld") {
    y += down;
  } else if (code == "ru") {
    x += right;
  } else if (code == "rd") {
    x += right;
    y += down;
  } else if (code == "cd") {
    x += cx;
    y += down;
  } else if (code == "cu") {
    x += cx;
  }
}

namespace {

void PostToInterfaceScripts(const char *command, const std::string &name) {
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->PostToCategory("interface", command, name);
}

// atof yields 0 for text that is not a number, so a malformed field becomes 0.
float Number(const std::string &token) { return static_cast<float>(std::atof(token.c_str())); }

} // namespace

CPWindow::CPWindow(CPInterface *owner) : owner_(owner) {
  for (CPMeshVertex &v : quad_)
    v.diffuse = colour_;
}

CPWindow::~CPWindow() = default;

// With no owner there is no batch to mark, so the change is only stored.
void CPWindow::Changed() {
  if (owner_)
    owner_->batchStale_ = true;
}

void CPWindow::SetVisible(bool visible) {
  visible_ = visible;
  Changed();
}

void CPWindow::SetPosition(float x, float y) {
  x_ = x, y_ = y;
  Changed();
}

void CPWindow::SetColour(std::uint32_t colour) {
  colour_ = colour;
  Changed();
  for (CPMeshVertex &v : quad_)
    v.diffuse = colour;
}

// Edges count as inside: a window at x 10 with width 20 accepts px from 10 to 30.
bool CPWindow::HitTest(float px, float py) const {
  return x_ + quad_[0].x <= px && px <= x_ + quad_[1].x && y_ + quad_[0].y <= py && py <= y_ + quad_[2].y;
}

void CPWindow::SetSize(float w, float h) {
  // Corners run clockwise from the top-left at the origin, matching the triangles 0-1-2 and 0-2-3
  // of kIndices.
  quad_[0].x = 0, quad_[0].y = 0;
  quad_[1].x = w, quad_[1].y = 0;
  quad_[2].x = w, quad_[2].y = h;
  quad_[3].x = 0, quad_[3].y = h;
  for (CPMeshVertex &v : quad_)
    v.z = 0.0f;
  Changed();
}

void CPWindow::InitFromParams(const std::string &name, float textureWidth, float textureHeight, float x, float y,
                              float w, float h, float u, float v, float du, float dv) {
  name_ = name;
  x_ = x - 0.5f;
  y_ = y - 0.5f;
  // A zero texture size would make every coordinate infinite.
  const float tw = textureWidth != 0.0f ? textureWidth : 1.0f, th = textureHeight != 0.0f ? textureHeight : 1.0f;
  // Texel offsets become 0..1 coordinates: u 256 on a 512-wide texture gives 0.5.
  u /= tw, du /= tw, v /= th, dv /= th;
  visible_ = true;
  SetSize(w, h);
  quad_[0].u0 = u, quad_[0].v0 = v;
  quad_[1].u0 = u + du, quad_[1].v0 = v;
  quad_[2].u0 = u + du, quad_[2].v0 = v + dv;
  quad_[3].u0 = u, quad_[3].v0 = v + dv;
}

bool CPWindow::InitFromLine(CPTextReader &reader, float textureWidth, float textureHeight,
                            const CPScreenSize &screen) {
  std::string line;
  const bool read = reader.ReadLine(line);
  if (!read)
    line.clear();
  // A line is a name, a space, then eight comma-separated numbers x, y, w, h, u, v, du, dv and
  // optional visibility and mode fields; missing numbers stay 0.
  CPTokenizer halves(line, " ", true);
  std::string name, params;
  halves.NextToken(name);
  halves.NextToken(params);
  CPTokenizer fields(params, ",", true);
  float n[8] = {};
  std::string field;
  for (float &value : n)
    if (fields.NextToken(field))
      value = Number(field);
  std::string visible, mode;
  const bool hasVisible = fields.NextToken(visible);
  const bool hasMode = fields.NextToken(mode);
  InitFromParams(name, textureWidth, textureHeight, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
  if (hasVisible && visible == "false")
    visible_ = false;
  if (hasMode) {
    // "stretch" scales the size to the screen, so width 100 on a 2048-wide screen becomes 200; any
    // other mode is an anchor code for the position.
    if (mode == "stretch")
      SetSize(n[2] * screen.width / 1024.0f, n[3] * screen.height / 768.0f);
    else
      ApplyAnchor(mode, screen, x_, y_);
  }
  Changed();
  return read;
}

bool CPWindow::MouseOver(float, float) {
  // A plain window only informs the scripts and returns false, as its look does not change.
  PostToInterfaceScripts("mouse_window_over", name_);
  return false;
}

bool CPWindow::MouseOut(float, float) {
  PostToInterfaceScripts("mouse_window_out", name_);
  return false;
}

bool CPWindow::MouseDown(int, float, float) { return false; }

bool CPWindow::MouseUp(int, float x, float y) {
  // Only a release inside posts, with the position appended to two decimals, e.g.
  // "map,12.50,40.00".
  if (HitTest(x, y) && owner_) {
    char params[64];
    std::snprintf(params, sizeof params, ",%.2f,%.2f", static_cast<double>(x), static_cast<double>(y));
    owner_->PostToInterfaceScript("window", name_ + params);
  }
  return false;
}

CPButton::CPButton(CPInterface *owner) : CPWindow(owner) {}

CPButton::~CPButton() = default;

void CPButton::SetEnabled(bool enabled) {
  // Returns to the normal look and has the owner rebuild its buffers before the enabled flag is
  // stored.
  state_ = kNormal;
  if (owner_)
    owner_->RebuildBuffers();
  enabled_ = enabled;
}

// Uses the normal look's rectangle in every state; false before InitFromLine has created the
// looks.
bool CPButton::HitTest(float px, float py) const { return looks_[kNormal] && looks_[kNormal]->HitTest(px, py); }

bool CPButton::InitFromLine(CPTextReader &reader, float textureWidth, float textureHeight,
                            const CPScreenSize &screen) {
  bool read = true;
  for (auto &look : looks_) {
    look = std::make_unique<CPWindow>(owner_);
    // The read comes first so each look still takes its line after an earlier failure; lines go to
    // normal, over and pressed in that order.
    read = look->InitFromLine(reader, textureWidth, textureHeight, screen) && read;
  }
  const CPWindow &normal = *looks_[kNormal];
  visible_ = normal.IsVisible();
  name_ = normal.GetName();
  x_ = normal.GetX();
  y_ = normal.GetY();
  Changed();
  return read;
}

const CPMeshVertex *CPButton::GetVertices() const {
  return looks_[state_] ? looks_[state_]->GetVertices() : CPWindow::GetVertices();
}

const std::uint16_t *CPButton::GetIndices() const {
  return looks_[state_] ? looks_[state_]->GetIndices() : CPWindow::GetIndices();
}

void CPButton::SetVisible(bool visible) {
  state_ = kNormal;
  visible_ = visible;
  Changed();
}

bool CPButton::MouseOver(float, float) {
  state_ = kOver;
  PostToInterfaceScripts("mouse_button_over", name_);
  return true;
}

bool CPButton::MouseOut(float, float) {
  state_ = kNormal;
  PostToInterfaceScripts("mouse_button_out", name_);
  return true;
}

bool CPButton::MouseDown(int button, float, float) {
  // Only button 0 presses; other buttons report no change.
  if (button != 0)
    return false;
  state_ = kPressed;
  return true;
}

bool CPButton::MouseUp(int button, float x, float y) {
  if (button != 0)
    return false;
  // A release over the button clicks it and leaves it hovered; elsewhere it only returns to
  // normal.
  if (HitTest(x, y)) {
    state_ = kOver;
    if (owner_)
      owner_->PostToInterfaceScript("button", name_);
  } else {
    state_ = kNormal;
  }
  return true;
}
