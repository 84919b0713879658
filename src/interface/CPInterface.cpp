/*
 * Implements interface screens: a text file image is read into windows, buttons, labels, edit
 * boxes and cursors; windows and buttons are drawn as one batched quad mesh on the interface
 * itself, while labels and cursors are child objects with meshes of their own. Load reads the file
 * and hands it to LoadImage, which calls Clear, ReadElements and then RebuildBuffers in that
 * order. Mouse and menu input enters through the static Dispatch functions, which walk a registry
 * of every constructed interface. Each interface then runs HitHovered, which calls RedrawElements
 * to patch the changed quads in place or rebuild the whole batch.
 */
#include "interface/CPInterface.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"
#include "gamedata/CPGameData.h"
#include "interface/CPFontManager.h"
#include "platform/input/PInput.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Registry of every constructed interface, filled by the constructor and emptied by the
// destructor. As a function-local static it exists before the first interface is built.
std::vector<CPInterface *> &Interfaces() {
  static std::vector<CPInterface *> list;
  return list;
}

// Owns the interfaces made by Create until DestroyCreated ends them.
std::vector<std::unique_ptr<CPInterface>> &Created() {
  static std::vector<std::unique_ptr<CPInterface>> list;
  return list;
}

// atof gives 0 for an empty or non-numeric token, so a missing field reads as zero.
float Number(const std::string &token) { return static_cast<float>(std::atof(token.c_str())); }

// Without game data the key itself is shown as the text.
std::string GameString(const std::string &key) {
  CPGameData *data = CPGameData::Instance();
  return data ? data->GetString(key) : key;
}

// The name and the comma-separated parameters of an element line.
void SplitLine(CPTextReader &reader, std::string &name, std::vector<std::string> &params, bool &read) {
  // When the file has ended, the line is emptied so that name and params come out empty. Only the
  // second space-separated token is split on commas, so parameters cannot contain spaces: "title
  // font1,100,50,KEY" gives name "title" and params {"font1","100","50","KEY"}.
  std::string line;
  read = reader.ReadLine(line);
  if (!read)
    line.clear();
  CPTokenizer halves(line, " ", true);
  std::string rest;
  halves.NextToken(name);
  halves.NextToken(rest);
  CPTokenizer fields(rest, ",", true);
  for (std::string field; fields.NextToken(field);)
    params.push_back(field);
}

// An index past the end yields a static empty string, so optional fields can be read without size
// checks and the reference stays valid.
const std::string &Param(const std::vector<std::string> &params, std::size_t i) {
  static const std::string empty;
  return i < params.size() ? params[i] : empty;
}

} // namespace

// The interface's own visual is the batch that RebuildBuffers fills.
CPInterface::CPInterface() : CPGameObject("Interface") {
  SetKind(kMesh);
  SetVisual(new CPRenderObject(this));
  Interfaces().push_back(this);
}

// Leaving the registry here means dispatch can never reach a destroyed interface.
CPInterface::~CPInterface() {
  auto &list = Interfaces();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  hovered_.Reset();
  cursor_.Reset();
}

// Null when the visual is not a render object; every caller checks.
CPRenderObject *CPInterface::GetBatch() const { return dynamic_cast<CPRenderObject *>(GetVisual()); }

const std::vector<CPInterface *> &CPInterface::All() { return Interfaces(); }

// The interface is owned and registered before Load runs, so it exists even when loading fails.
CPInterface *CPInterface::Create(const std::string &name, int materialTypeOffset) {
  auto created = std::make_unique<CPInterface>();
  CPInterface *out = created.get();
  Created().push_back(std::move(created));
  out->Load(name, materialTypeOffset);
  return out;
}

// Swapping into a local first leaves Created() empty while the interfaces are destroyed.
void CPInterface::DestroyCreated() {
  std::vector<std::unique_ptr<CPInterface>> list;
  list.swap(Created());
  list.clear();
}

// Does nothing when no script is attached.
void CPInterface::PostToInterfaceScript(const std::string &command, const std::string &parameters) const {
  if (CPLuaScript *script = GetAttachedScript())
    CPScriptManager::PostToObject(script, command, parameters);
}

// ---- loading -------------------------------------------------------------

void CPInterface::Load(const std::string &name, int materialTypeOffset) {
  // Name "menu" gives "Data\Interface\menu1024.int"; a longer path is cut at 511 characters.
  name_ = name;
  char path[512];
  std::snprintf(path, sizeof path, "%s\\%s%d.int", "Data\\Interface", name.c_str(), 1024);
  CPFileReader file(path, false);
  // When the name is refused, file.Load is never tried. On either failure the interface is emptied
  // and the batch rebuilt with no quads, so it draws nothing.
  if (!AcceptScriptFileName("Interface", name + "1024.int") || FAILED(file.Load())) {
    Clear();
    RebuildBuffers();
    return;
  }
  // The byte count comes from file.Size, so zero bytes inside the file are kept.
  LoadImage(std::string(reinterpret_cast<const char *>(file.Data()), file.Size()), materialTypeOffset);
}

// Empties every element table, marks the batch stale, detaches the script and takes the material
// off the batch, leaving the interface as it is after a failed load.
void CPInterface::Clear() {
  // Labels and cursors of an earlier load stay children, never seen again.
  for (auto &[name, text] : texts_)
    if (text.object)
      text.object->SetVisible(false);
  for (auto &[name, cursor] : cursors_)
    if (cursor)
      cursor->SetVisible(false);
  hovered_.Reset();
  cursor_.Reset();
  cursors_.clear();
  cursorName_.clear();
  texts_.clear();
  editBoxes_.clear();
  elements_.clear();
  drawList_.clear();
  buttonList_.clear();
  allElements_.clear();
  // A stale batch makes RedrawElements rebuild rather than patch.
  batchStale_ = true;
  lightOn_ = false;
  AttachScript(nullptr);
  if (CPRenderObject *batch = GetBatch())
    batch->SetMaterial(nullptr);
}

void CPInterface::LoadImage(const std::string &image, int materialTypeOffset) {
  // File layout: line one names the script, line two gives texture, width and height, line three
  // the light, and every later line is an element keyword.
  Clear();
  CPTextReader reader(image.data(), image.size());
  std::string line;

  reader.ReadLine(line);
  // An empty first line leaves no script, since Clear detached it; an unknown name is logged and a
  // null script is attached.
  if (!line.empty()) {
    CPScriptManager *scripts = CPScriptManager::Instance();
    CPLuaScript *script = scripts ? scripts->FindScript(line) : nullptr;
    if (!script)
      GetLog().Print(1, "Interface %s: no script \"%s\"\n", name_.c_str(), line.c_str());
    AttachScript(script);
  }

  line.clear();
  reader.ReadLine(line);
  std::string texture, widthText, heightText;
  {
    CPTokenizer tokens(line, ",", true);
    tokens.NextToken(texture);
    tokens.NextToken(widthText);
    tokens.NextToken(heightText);
  }
  const float tw = Number(widthText), th = Number(heightText);
  // A zero size is only logged; loading goes on with it.
  if (tw == 0.0f || th == 0.0f)
    GetLog().Print(1, "Interface %s: texture size \"%s\", \"%s\" cannot be used\n", name_.c_str(), widthText.c_str(),
                   heightText.c_str());

  line.clear();
  reader.ReadLine(line);
  std::vector<std::string> light;
  {
    CPTokenizer tokens(line, ",", true);
    for (std::string t; tokens.NextToken(t);)
      light.push_back(t);
  }
  // Field 0 is not read. Field 1 switches the light, fields 2 to 4 give the direction, 5 to 7 the
  // diffuse colour and 8 the shader. "light,on,0,0,1,1,1,1,smooth" gives direction (0,0,1), white
  // diffuse and specular, and "interface2.fx".
  if (Param(light, 1) == "on") {
    light_ = PGfxLight();
    light_.type = PGfxLightDirectional;
    light_.diffuse = {Number(Param(light, 5)), Number(Param(light, 6)), Number(Param(light, 7)), 0.0f};
    light_.specular = light_.diffuse;
    light_.ambient = {0, 0, 0, 0};
    light_.direction = {Number(Param(light, 2)), Number(Param(light, 3)), Number(Param(light, 4))};
    light_.range = 10000.0f;
    lightOn_ = true;
  }
  // The shader is chosen even when the light is off.
  material_ = Param(light, 8) == "smooth" ? "interface2.fx" : "interface.fx";

  CPMaterialManager *materials = CPMaterialManager::Instance();
  // Each material type is shifted by the offset, so offset 3 asks for type 203; a line with no
  // texture leaves the batch without material.
  if (materials && !texture.empty())
    if (CPRenderObject *batch = GetBatch())
      batch->SetMaterial(materials->GetMaterial(kMaterialType + materialTypeOffset, material_, {texture}));

  ReadElements(reader, texture, tw, th);
  RebuildBuffers();
}

// Labels are children, so Update submits them with the interface tree, each with its own mesh.
CPGameObject *CPInterface::NewTextObject() {
  auto *object = new CPGameObject("text");
  object->SetKind(kMesh);
  object->SetVisual(new CPRenderObject(object));
  AddChild(object);
  return object;
}

// Windows added here never enter buttonList_, so menu stepping skips them.
void CPInterface::AddElement(std::unique_ptr<CPWindow> window) {
  batchStale_ = true;
  elements_[window->GetName()] = window.get();
  drawList_.push_back(window.get());
  allElements_.push_back(std::move(window));
}

// Keywords are compared in lower case; empty lines are skipped and unknown keywords logged.
void CPInterface::ReadElements(CPTextReader &reader, const std::string &texture, float tw, float th) {
  const CPScreenSize screen = CurrentScreenSize();
  std::string keyword;
  while (reader.ReadLine(keyword)) {
    ToLower(keyword);
    if (keyword == "window") {
      auto window = std::make_unique<CPWindow>(this);
      window->SetVisible(true);
      // A window cut short by the end of the file is logged but still added.
      if (!window->InitFromLine(reader, tw, th, screen))
        GetLog().Print(1, "Interface %s: the file ends inside a window\n", name_.c_str());
      // A window named "cursor" becomes a cursor object instead of an element; the window itself
      // is destroyed when the loop moves on, after AddCursor has copied its mesh.
      if (window->GetName() == "cursor") {
        AddCursor(*window, texture);
        continue;
      }
      AddElement(std::move(window));
    } else if (keyword == "button") {
      auto button = std::make_unique<CPButton>(this);
      button->SetVisible(true);
      if (!button->InitFromLine(reader, tw, th, screen))
        GetLog().Print(1, "Interface %s: the file ends inside a button\n", name_.c_str());
      // A repeated name overwrites the map entry, but both buttons stay in the draw and button
      // lists. File order in buttonList_ is the order SelectButton steps through.
      elements_[button->GetName()] = button.get();
      drawList_.push_back(button.get());
      buttonList_.push_back(button.get());
      allElements_.push_back(std::move(button));
    } else if (keyword == "textedit" || keyword == "text") {
      // Edit box: x, y, font, maxlength, anchor, initial. Text: font, x, y,
      // key, anchor.
      const bool edit = keyword == "textedit";
      std::string name;
      std::vector<std::string> p;
      bool read = false;
      SplitLine(reader, name, p, read);
      if (!read)
        GetLog().Print(1, "Interface %s: the file ends inside %s\n", name_.c_str(), edit ? "an edit box" : "a text");
      // Field layouts differ: "textedit" has x and y at 0 and 1 and the font at 2; "text" has the
      // font at 0 and x and y at 1 and 2. A read of x "100" gives 100.5.
      const std::size_t at = edit ? 0 : 1;
      float x = Number(Param(p, at)) + 0.5f, y = Number(Param(p, at + 1)) + 0.5f;
      // The anchor applies only when a fifth field exists.
      if (p.size() > 4)
        ApplyAnchor(p[4], screen, x, y);
      const std::string &font = Param(p, edit ? 2 : 0);
      CPGameObject *object = NewTextObject();
      // A repeated name replaces the entry; the earlier label object stays a child.
      TextElement &text = texts_[name];
      if (edit) {
        text = TextElement{object, font, x, y, std::string()};
        // A missing max length reads as 0 through atoi; the initial text is the sixth field when
        // present.
        editBoxes_[name] = std::make_unique<CPEditBox>(object, font, x, y, std::atoi(Param(p, 3).c_str()),
                                                       p.size() > 5 ? p[5] : std::string());
      } else {
        // Labels show the game-data text for their key; edit boxes store an empty text and are not
        // built here.
        text = TextElement{object, font, x, y, GameString(Param(p, 3))};
        BuildText(object, x, y, font, text.text);
      }
    } else if (!keyword.empty()) {
      GetLog().Print(1, "Interface %s: \"%s\" is no element; skipped\n", name_.c_str(), keyword.c_str());
    }
  }
}

// The cursor gets its own copy of the window's four vertices and six indices and a material type
// that the offset never shifts. Corners v[0] (0,0) and v[2] (32,32) give a box centred at (16,16)
// with half-size (16,16).
void CPInterface::AddCursor(const CPWindow &window, const std::string &texture) {
  auto *object = new CPGameObject("cursor");
  object->SetKind(kMesh);
  auto *visual = new CPRenderObject(object);
  const CPMeshVertex *v = window.GetVertices();
  visual->SetMesh(std::vector<CPMeshVertex>(v, v + 4),
                  std::vector<std::uint16_t>(window.GetIndices(), window.GetIndices() + 6));
  if (CPMaterialManager *materials = CPMaterialManager::Instance(); materials && !texture.empty())
    visual->SetMaterial(materials->GetMaterial(kCursorMaterialType, "interface.fx", {texture}));
  object->SetVisual(visual);
  const CPVector3 a(v[0].x, v[0].y, 0.0f), b(v[2].x, v[2].y, 0.0f);
  object->SetBoundingBox(CPBoundingBox((a + b) * 0.5f, glm::abs(b - a) * 0.5f));
  AddChild(object);
  // A second cursor takes the place of the first, which is not seen again.
  if (auto old = cursors_.find("cursor"); old != cursors_.end() && old->second)
    old->second->SetVisible(false);
  cursors_["cursor"] = object;
  // cursorName_ is cleared because this cursor was not picked by SetCursor.
  cursor_ = object;
  cursorName_.clear();
}

// ---- drawing -------------------------------------------------------------

void CPInterface::RebuildBuffers() {
  CPRenderObject *batch = GetBatch();
  if (!batch)
    return;
  // Written in place: the batch keeps its storage from one rebuild to the next.
  std::vector<CPMeshVertex> &vertices = batch->EditVertices();
  std::vector<std::uint16_t> &indices = batch->EditIndices();
  // 16-bit indices reach 16384 quads; the rest are not drawn.
  const std::size_t most = std::min<std::size_t>(drawList_.size(), 16384);
  vertices.resize(most * 4);
  indices.resize(most * 6);
  std::size_t quads = 0;
  for (CPWindow *w : drawList_) {
    // Every slot is reset first, so hidden elements and those past the limit are never patched by
    // RedrawElements.
    w->batchQuad_ = -1;
    if (!w->IsVisible() || quads == most)
      continue;
    w->batchQuad_ = static_cast<std::int32_t>(quads);
    WriteQuad(*w, vertices.data() + quads * 4);
    const std::uint16_t *ix = w->GetIndices();
    std::uint16_t *iout = indices.data() + quads * 6;
    // The window's own indices are shifted to its slot: quad 3 has base 12, so index 2 becomes 14.
    const auto base = static_cast<std::uint16_t>(quads * 4);
    for (int i = 0; i < 6; ++i)
      iout[i] = static_cast<std::uint16_t>(ix[i] + base);
    ++quads;
  }
  // Hidden elements took no slot, so the buffers shrink to the quads written.
  vertices.resize(quads * 4);
  indices.resize(quads * 6);
  batch->CommitMesh();
  batchQuads_ = quads;
  batchStale_ = false;
  // The interface stays where it is: the batch is already in screen space.
  SetMoved(false);
}

// Window vertices are relative to the window; a window at (100,40) moves vertex (0,0) to (100,40).
void CPInterface::WriteQuad(const CPWindow &window, CPMeshVertex *out) {
  const CPMeshVertex *v = window.GetVertices();
  const float x = window.GetX(), y = window.GetY();
  for (int i = 0; i < 4; ++i) {
    out[i] = v[i];
    out[i].x += x;
    out[i].y += y;
  }
}

void CPInterface::RedrawElements(const CPWindow *first, const CPWindow *second) {
  CPRenderObject *batch = GetBatch();
  // Patching needs no pending rebuild, no move, and a vertex count matching the last rebuild,
  // which shows the batch still has that rebuild's layout.
  bool patched = batch && !batchStale_ && !IsMoved() && batch->GetLocalVertices().size() == batchQuads_ * 4;
  for (const CPWindow *w : {first, second}) {
    if (!patched || !w)
      continue;
    CPMeshVertex quad[4];
    WriteQuad(*w, quad);
    // A window with no slot or a failed replace ends patching; the second window is skipped and
    // the batch is rebuilt.
    patched = w->batchQuad_ >= 0 && batch->ReplaceVertices(static_cast<std::size_t>(w->batchQuad_) * 4, quad, 4);
  }
  if (!patched)
    RebuildBuffers();
}

void CPInterface::BuildText(CPGameObject *object, float x, float y, const std::string &fontName,
                            const std::string &text) {
  auto *visual = object ? dynamic_cast<CPRenderObject *>(object->GetVisual()) : nullptr;
  if (!visual)
    return;
  CPFontManager *fonts = CPFontManager::Instance();
  // Without a manager the glyphs come from a local empty font, whose line height and advances are
  // zero.
  CPFont empty;
  CPFont &font = fonts ? fonts->GetFont(fontName) : empty;
  visual->SetMaterial(font.GetMaterial());
  std::vector<CPMeshVertex> &vertices = visual->EditVertices();
  std::vector<std::uint16_t> &indices = visual->EditIndices();
  vertices.clear();
  indices.clear();
  const float line = font.lineHeight;
  float px = x, py = y;
  std::uint32_t base = 0;
  for (unsigned char c : text) {
    // '^' drops one line height and returns to x without adding a quad.
    if (c == '^') {
      py += line;
      px = x;
      continue;
    }
    // Stops once another quad would pass 65536 vertices; the rest of the text is not drawn.
    if (base + 4 > 65536u)
      break;
    const CPGlyphRect &g = font.glyphs[c];
    const float a = font.advances[c];
    CPMeshVertex v{};
    v.diffuse = 0xFFFFFFFFu;
    // Corners go top-left, top-right, bottom-right, bottom-left, the same order windows use, so
    // CPWindow::kIndices fits.
    v.x = px, v.y = py, v.u0 = g.left, v.v0 = g.top;
    vertices.push_back(v);
    v.x = px + a, v.u0 = g.right;
    vertices.push_back(v);
    v.y = py + line, v.v0 = g.bottom;
    vertices.push_back(v);
    v.x = px, v.u0 = g.left;
    vertices.push_back(v);
    for (std::uint16_t i : CPWindow::kIndices)
      indices.push_back(static_cast<std::uint16_t>(base + i));
    base += 4;
    // Each glyph starts two pixels before the previous advance ends: advance 10 at x 0 puts the
    // next glyph at 8, using the margin in each atlas cell.
    px += a - 2.0f;
  }
  visual->CommitMesh();
}

void CPInterface::Update() {
  PRender *render = PRender::Instance();
  if (!render)
    return;
  // The light is added each frame while on and the renderer has room, even when the interface is
  // hidden.
  if (lightOn_ && render->GetLightCount() < PRender::kMaxLights)
    render->AddLight(light_);
  CPRenderList *list = render->GetRenderList();
  if (!list || !IsVisible())
    return;
  // The cursor goes last, over everything of its screen.
  CPGameObject *cursor = cursor_.Get();
  // Children are submitted in order with the cursor held back, so it goes after them all.
  list->Add(this);
  for (std::size_t c = 0; c < GetChildCount(); ++c)
    if (GetChild(c) != cursor)
      list->AddTree(GetChild(c));
  if (cursor)
    list->AddTree(cursor);
}

// ---- activation ----------------------------------------------------------

void CPInterface::Activate(int priority) {
  // Set before dispatch, so this interface's own OnMouseMove places its cursor and hover; every
  // other interface and the scripts get the move as well.
  interfaceActive_ = true;
  if (PInput *input = PInput::Instance())
    DispatchMouseMove(static_cast<float>(input->State().mouseX), static_cast<float>(input->State().mouseY));
  CPGameObject::Activate(priority);
}

// No mouse dispatch: hover and cursor stay as they were.
void CPInterface::SilentActivate(int priority) {
  interfaceActive_ = true;
  CPGameObject::Activate(priority);
}

void CPInterface::Deactivate() {
  interfaceActive_ = false;
  CPGameObject::Deactivate();
}

// ---- lookups and changes -------------------------------------------------

CPWindow *CPInterface::FindElement(const std::string &name) const {
  auto it = elements_.find(name);
  return it == elements_.end() ? nullptr : it->second;
}

CPEditBox *CPInterface::FindEditBox(const std::string &name) const {
  auto it = editBoxes_.find(name);
  return it == editBoxes_.end() ? nullptr : it->second.get();
}

// The pointer points into texts_ and lasts until Clear empties it.
TextElement *CPInterface::FindText(const std::string &name) {
  auto it = texts_.find(name);
  return it == texts_.end() ? nullptr : &it->second;
}

bool CPInterface::SetText(const std::string &name, const std::string &text) {
  TextElement *t = FindText(name);
  if (!t)
    return false;
  t->text = text;
  BuildText(t->object.Get(), t->x, t->y, t->font, t->text);
  return true;
}

bool CPInterface::SetTextPosition(const std::string &name, float x, float y) {
  TextElement *t = FindText(name);
  if (!t)
    return false;
  t->x = x;
  t->y = y;
  BuildText(t->object.Get(), x, y, t->font, t->text);
  return true;
}

// The stored font and text are untouched, so a later SetText or SetTextPosition draws with the
// stored font again.
bool CPInterface::SetFont(const std::string &name, const std::string &font, const std::string &text) {
  TextElement *t = FindText(name);
  if (!t)
    return false;
  BuildText(t->object.Get(), t->x, t->y, font, text);
  return true;
}

// operator[] enters an unknown name with a null pointer: no cursor is then shown, yet cursorName_
// still records it. A found cursor appears at the last mouse position.
void CPInterface::SetCursor(const std::string &name) {
  if (CPGameObject *current = cursor_.Get())
    current->SetVisible(false);
  CPSmartPointer<CPGameObject> &entry = cursors_[name];
  cursor_ = entry;
  cursorName_ = name;
  if (CPGameObject *current = cursor_.Get()) {
    current->SetVisible(true);
    current->SetPosition(mouseX_, mouseY_, 0.0f);
    current->UpdateTransform();
  }
}

// Any named element can be locked, not only buttons; a hovered one gets MouseOut at (0,0) and
// loses the hover.
void CPInterface::LockButton(const std::string &name) {
  CPWindow *element = FindElement(name);
  if (!element)
    return;
  element->SetEnabled(false);
  if (hovered_.Get() == element) {
    element->MouseOut(0.0f, 0.0f);
    hovered_.Reset();
  }
}

// Acts only when the hovered element is a button.
void CPInterface::DeselectCurrentButton() {
  CPWindow *hovered = hovered_.Get();
  if (!hovered || std::find(buttonList_.begin(), buttonList_.end(), hovered) == buttonList_.end())
    return;
  hovered->MouseOut(0.0f, 0.0f);
  hovered_.Reset();
}

// ---- the mouse -----------------------------------------------------------

bool CPInterface::HitHovered(float x, float y, bool keepUnchanged) {
  // The old hovered element is left when the point is outside it. The first usable element in draw
  // order under the point becomes hovered; if its MouseOver reports a change, it and the left
  // element are redrawn together.
  CPWindow *left = nullptr;
  if (CPWindow *hovered = hovered_.Get(); hovered && !hovered->HitTest(x, y)) {
    if (hovered->MouseOut(x, y))
      left = hovered;
    hovered_.Reset();
  }
  for (CPWindow *w : drawList_) {
    if (!Usable(w) || !w->HitTest(x, y))
      continue;
    hovered_ = w;
    if (w->MouseOver(x, y)) {
      RedrawElements(w, left);
      return true;
    }
    // OnMouseMove keeps an unchanged hover so later presses reach it; SelectAt drops it.
    if (!keepUnchanged)
      hovered_.Reset();
    break;
  }
  if (left)
    RedrawElements(left);
  return left != nullptr;
}

void CPInterface::OnMouseMove(float x, float y) {
  // Stored even while inactive, so SetCursor can place a cursor at the last position.
  mouseX_ = x;
  mouseY_ = y;
  CPGameObject *cursor = cursor_.Get();
  if (!interfaceActive_ || !cursor)
    return;
  cursor->SetPosition(x, y, 0.0f);
  cursor->UpdateTransform();
  HitHovered(x, y, true);
}

void CPInterface::SelectAt(float x, float y) { HitHovered(x, y, false); }

void CPInterface::SelectButton(int step) {
  if (!interfaceActive_ || buttonList_.empty())
    return;
  // With four buttons, stepping 1 from index 3 gives ((3+1)%4+4)%4 = 0 and stepping -1 from 0
  // gives 3. k reaches n, so the current button is tried last.
  const int n = static_cast<int>(buttonList_.size());
  const auto at = std::find(buttonList_.begin(), buttonList_.end(), hovered_.Get());
  CPButton *target = nullptr;
  if (at != buttonList_.end()) {
    const int from = static_cast<int>(at - buttonList_.begin());
    for (int k = 1; k <= n && !target; ++k) {
      CPButton *b = buttonList_[static_cast<std::size_t>(((from + step * k) % n + n) % n)];
      if (Usable(b))
        target = b;
    }
  } else {
    // With nothing hovered, the first usable button is taken from the front for a forward step,
    // from the back otherwise.
    for (int k = 0; k < n && !target; ++k) {
      CPButton *b = buttonList_[static_cast<std::size_t>(step > 0 ? k : n - 1 - k)];
      if (Usable(b))
        target = b;
    }
  }
  // Selection goes through hit testing one pixel inside the button's origin, so an element earlier
  // in the draw list covering that point is hovered instead.
  if (target)
    SelectAt(target->GetX() + 1.0f, target->GetY() + 1.0f);
}

void CPInterface::MenuNext() { SelectButton(1); }
void CPInterface::MenuPrevious() { SelectButton(-1); }

// Presses reach only the hovered element, redrawn when it reports a change.
void CPInterface::OnMouseDown(int button, float x, float y) {
  if (!interfaceActive_)
    return;
  if (CPWindow *hovered = hovered_.Get(); hovered && hovered->MouseDown(button, x, y))
    RedrawElements(hovered);
}

void CPInterface::OnMouseUp(int button, float x, float y) {
  if (!interfaceActive_)
    return;
  if (CPWindow *hovered = hovered_.Get(); hovered && hovered->MouseUp(button, x, y))
    RedrawElements(hovered);
}

// Scripts get the position as screen fractions: x 512 on a 1024-wide screen posts "0.50".
void CPInterface::DispatchMouseMove(float x, float y) {
  char params[64];
  const CPScreenSize screen = CurrentScreenSize();
  std::snprintf(params, sizeof params, "%.2f,%.2f", static_cast<double>(x / screen.width),
                static_cast<double>(y / screen.height));
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->PostToCategory("interface", "mouse_move", params);
  // An interface made or ended by a script while this runs is not walked.
  const std::vector<CPInterface *> list = Interfaces();
  for (CPInterface *i : list)
    if (CPManagedObject::IsLive(i))
      i->OnMouseMove(x, y);
}

void CPInterface::DispatchMouseDown(int button, float x, float y) {
  // A copy again, with IsLive skipping interfaces destroyed during the loop.
  const std::vector<CPInterface *> list = Interfaces();
  for (CPInterface *i : list)
    if (CPManagedObject::IsLive(i))
      i->OnMouseDown(button, x, y);
}

void CPInterface::DispatchMouseUp(int button, float x, float y) {
  const std::vector<CPInterface *> list = Interfaces();
  for (CPInterface *i : list)
    if (CPManagedObject::IsLive(i))
      i->OnMouseUp(button, x, y);
}

// Inactive interfaces ignore the step inside SelectButton.
void CPInterface::MenuNextAll() {
  const std::vector<CPInterface *> list = Interfaces();
  for (CPInterface *i : list)
    if (CPManagedObject::IsLive(i))
      i->MenuNext();
}

void CPInterface::MenuPreviousAll() {
  const std::vector<CPInterface *> list = Interfaces();
  for (CPInterface *i : list)
    if (CPManagedObject::IsLive(i))
      i->MenuPrevious();
}
