#pragma once

#include "Render/CPMeshVertex.h"
#include "core/CPManagedObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CPInterface;
class CPTextReader;

// The screen size a layout of the 1024 x 768 reference screen is adapted to.
struct CPScreenSize {
  float width = 1024.0f, height = 768.0f;
};
// The settings' screen size.
CPScreenSize CurrentScreenSize();

// Moves a position of the reference layout by an anchor code ("center",
// "lu", "ld", "ru", "rd", "cd", "cu"); other codes leave it.
void ApplyAnchor(const std::string &code, const CPScreenSize &screen, float &x, float &y);

// A textured quad of an interface. Its vertices are relative to its own
// position; the interface's batch adds x and y.
class CPWindow : public CPManagedObject {
public:
  explicit CPWindow(CPInterface *owner);
  ~CPWindow() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPWindow); }
  std::string GetTypeName() const override { return "CPWindow"; }

  virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
  virtual bool HitTest(float px, float py) const;
  void InitFromParams(const std::string &name, float textureWidth, float textureHeight, float x, float y, float w,
                      float h, float u, float v, float du, float dv);
  // Reads the next line of the reader as a window line. False (and a window
  // of zero size) when the reader had no line left.
  virtual bool InitFromLine(CPTextReader &reader, float textureWidth, float textureHeight,
                            const CPScreenSize &screen);
  virtual const CPMeshVertex *GetVertices() const { return quad_.data(); }
  virtual const std::uint16_t *GetIndices() const { return kIndices; }
  virtual void SetVisible(bool visible);

  // True when the element's look changed and the batch needs rebuilding.
  virtual bool MouseOver(float x, float y);
  virtual bool MouseOut(float x, float y);
  virtual bool MouseDown(int button, float x, float y);
  virtual bool MouseUp(int button, float x, float y);

  // Rewrites the quad's positions; the texture rectangle stays.
  void SetSize(float w, float h);

  CPInterface *GetOwner() const { return owner_; }
  const std::string &GetName() const { return name_; }
  bool IsVisible() const { return visible_; }
  bool IsEnabled() const { return enabled_; }
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  void SetPosition(float x, float y);
  std::uint32_t GetColour() const { return colour_; }
  // The lens flare tints its quads.
  void SetColour(std::uint32_t colour);

  static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

protected:
  friend class CPInterface;
  // The owner's batch no longer shows this element as it is.
  void Changed();

  CPInterface *owner_;
  std::array<CPMeshVertex, 4> quad_{};
  std::string name_;
  bool visible_ = true;
  bool enabled_ = true;
  float x_ = 0.0f, y_ = 0.0f;
  std::uint32_t colour_ = 0xFFFFFFFFu;
  // Where the owner's last rebuild put the quad; -1 when it was not drawn.
  std::int32_t batchQuad_ = -1;
};

// Three windows, normal, over and pressed; the state picks the one drawn.
class CPButton : public CPWindow {
public:
  enum State { kNormal = 0, kOver = 1, kPressed = 2 };

  explicit CPButton(CPInterface *owner);
  ~CPButton() override;

  std::string GetTypeName() const override { return "CPButton"; }

  void SetEnabled(bool enabled) override;
  bool HitTest(float px, float py) const override;
  bool InitFromLine(CPTextReader &reader, float textureWidth, float textureHeight,
                    const CPScreenSize &screen) override;
  const CPMeshVertex *GetVertices() const override;
  const std::uint16_t *GetIndices() const override;
  void SetVisible(bool visible) override;
  bool MouseOver(float x, float y) override;
  bool MouseOut(float x, float y) override;
  bool MouseDown(int button, float x, float y) override;
  bool MouseUp(int button, float x, float y) override;

  int GetState() const { return state_; }
  CPWindow *GetAppearance(int state) const { return looks_[state].get(); }

private:
  std::unique_ptr<CPWindow> looks_[3];
  int state_ = kNormal;
};
