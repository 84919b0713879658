#pragma once

#include "core/CPSmartPointer.h"
#include "interface/CPEditBox.h"
#include "interface/CPWindow.h"
#include "platform/gfx/PGfxTypes.h"
#include "world/CPGameObject.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPLuaScript;
class CPRenderObject;

// A label of an interface: a child game object whose mesh holds the glyphs.
struct TextElement {
  CPSmartPointer<CPGameObject> object;
  std::string font;
  float x = 0.0f, y = 0.0f;
  std::string text;
};

// One screen of windows, buttons, labels and edit boxes, read from
// "Data\Interface\<name>1024.int" and drawn as one batch of quads.
//
// A specialised interface (the race HUD, the lens flare) derives from it:
//
//   class CPLensFlare : public CPInterface {
//   public:
//     void Update() override {            // runs once a frame
//       ...move windows with SetPosition, tint them with SetColour...
//       RebuildBuffers();                 // the batch follows the windows
//       CPInterface::Update();            // submits it to the renderer
//     }
//   };
//
// Load it with Load(name, offset), reach its parts with FindElement,
// FindText and SetText, and keep it alive as long as it is shown.
class CPInterface : public CPGameObject {
public:
  static constexpr int kTaskPriority = 450;
  static constexpr int kMaterialType = 200;
  static constexpr int kCursorMaterialType = 205;

  CPInterface();
  ~CPInterface() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPInterface); }
  std::string GetTypeName() const override { return "CPInterface - " + name_; }

  // Reads the mouse and dispatches it, then activates the game object (the
  // interface script runs as a task at that priority).
  void Activate(int priority) override;
  void Deactivate() override;
  virtual void Load(const std::string &name, int materialTypeOffset);
  // Builds the interface from a file image; Load's work after reading.
  void LoadImage(const std::string &image, int materialTypeOffset);
  // Submits the light and the interface to the renderer for this frame.
  virtual void Update();
  void SilentActivate(int priority);

  void RebuildBuffers();
  void OnMouseMove(float x, float y);
  void SelectAt(float x, float y);
  void MenuNext();
  void MenuPrevious();
  // Button presses and releases go to the hovered element.
  void OnMouseDown(int button, float x, float y);
  void OnMouseUp(int button, float x, float y);

  CPWindow *FindElement(const std::string &name) const;
  CPEditBox *FindEditBox(const std::string &name) const;
  TextElement *FindText(const std::string &name);
  // The text element's stored text becomes this, and it is drawn again.
  bool SetText(const std::string &name, const std::string &text);
  bool SetTextPosition(const std::string &name, float x, float y);
  // Drawn with that font and text; what is stored stays.
  bool SetFont(const std::string &name, const std::string &font, const std::string &text);
  // Hides the current cursor and shows the named one, if the file made it.
  void SetCursor(const std::string &name);
  // Lock: disabled, and no longer hovered.
  void LockButton(const std::string &name);
  void DeselectCurrentButton();

  const std::string &GetInterfaceName() const { return name_; }
  const std::string &GetCursorName() const { return cursorName_; }
  CPGameObject *GetCurrentCursor() const { return cursor_.Get(); }
  CPWindow *GetHovered() const { return hovered_.Get(); }
  bool IsInterfaceActive() const { return interfaceActive_; }
  bool IsLightOn() const { return lightOn_; }
  const PGfxLight &GetLight() const { return light_; }
  CPLuaScript *GetInterfaceScript() const { return GetAttachedScript(); }
  CPRenderObject *GetBatch() const;
  const std::vector<CPWindow *> &DrawList() const { return drawList_; }
  const std::vector<CPButton *> &ButtonList() const { return buttonList_; }
  float GetLastMouseX() const { return mouseX_; }
  float GetLastMouseY() const { return mouseY_; }

  // The interfaces in order of construction.
  static const std::vector<CPInterface *> &All();
  static void DispatchMouseMove(float x, float y);
  static void DispatchMouseDown(int button, float x, float y);
  static void DispatchMouseUp(int button, float x, float y);
  static void MenuNextAll();
  static void MenuPreviousAll();
  // Fills the text object's mesh with the glyph quads of the text; '^'
  // starts a new line.
  static void BuildText(CPGameObject *object, float x, float y, const std::string &font, const std::string &text);

  // Interfaces made by scripts live until the engine ends; this ends them.
  static CPInterface *Create(const std::string &name, int materialTypeOffset);
  static void DestroyCreated();

protected:
  // Posts a command to the interface script, when there is one.
  void PostToInterfaceScript(const std::string &command, const std::string &parameters) const;
  friend class CPWindow;
  friend class CPButton;

  // For interfaces that read their elements from a file of their own (the
  // lens flare): the name, emptying, and a window entered in the name map,
  // the all-elements list and the draw list.
  void SetInterfaceName(const std::string &name) { name_ = name; }
  void Clear();
  void AddElement(std::unique_ptr<CPWindow> window);

private:
  void ReadElements(CPTextReader &reader, const std::string &texture, float tw, float th);
  void AddCursor(const CPWindow &window, const std::string &texture);
  CPGameObject *NewTextObject();
  // Hover processing at a point; true when the batch was rebuilt.
  bool HitHovered(float x, float y, bool keepUnchanged);
  // The batch follows a change of these elements' looks (a button's state):
  // their quads are rewritten in place when nothing else changed since the
  // last rebuild, else the batch is rebuilt.
  void RedrawElements(const CPWindow *first, const CPWindow *second = nullptr);
  static void WriteQuad(const CPWindow &window, CPMeshVertex *out);
  bool Usable(const CPWindow *w) const { return w->IsEnabled() && w->IsVisible(); }
  void SelectButton(int step);

  std::string name_;
  std::unordered_map<std::string, CPWindow *> elements_;
  std::vector<std::unique_ptr<CPWindow>> allElements_;
  std::vector<CPWindow *> drawList_;
  std::vector<CPButton *> buttonList_;
  std::unordered_map<std::string, std::unique_ptr<CPEditBox>> editBoxes_;
  CPSmartPointer<CPWindow> hovered_;
  std::unordered_map<std::string, TextElement> texts_;
  PGfxLight light_{};
  bool lightOn_ = false;
  CPSmartPointer<CPGameObject> cursor_;
  std::unordered_map<std::string, CPSmartPointer<CPGameObject>> cursors_;
  std::string cursorName_;
  bool interfaceActive_ = false;
  float mouseX_ = 0.0f, mouseY_ = 0.0f;
  std::string material_;
  // Set by any change of an element that a rebuild would show.
  bool batchStale_ = true;
  std::size_t batchQuads_ = 0;
};
