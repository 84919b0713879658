/*
 * Adapts a CPInterface to the CPHudTarget operations, so the race HUD rules can drive a real
 * interface. The visibility and position operations find the window by name and skip names that
 * are not found. Text, cursor and buffer calls pass straight to the interface. The adapter keeps
 * only a reference, so the interface must outlive it.
 */
#include "interface/CPInterfaceHud.h"

#include "interface/CPInterface.h"
#include "script/CPScriptArgs.h"

namespace {

class CPInterfaceHud : public CPHudTarget {
public:
  explicit CPInterfaceHud(CPInterface &ui) : ui_(ui) {}

  void SetVisible(const std::string &name, bool visible) override {
    if (CPWindow *w = ui_.FindElement(name))
      w->SetVisible(visible);
  }
  bool GetPosition(const std::string &name, float &x, float &y) const override {
    const CPWindow *w = ui_.FindElement(name);
    if (!w)
      return false;
    x = w->GetX(), y = w->GetY();
    return true;
  }
  void SetPosition(const std::string &name, float x, float y) override {
    if (CPWindow *w = ui_.FindElement(name))
      w->SetPosition(x, y);
  }
  void SetText(const std::string &name, const std::string &text) override { ui_.SetText(name, text); }
  void SetCursor(const std::string &name) override { ui_.SetCursor(name); }
  void RebuildBuffers() override { ui_.RebuildBuffers(); }

private:
  CPInterface &ui_;
};

} // namespace

std::unique_ptr<CPHudTarget> MakeHudTarget(CPInterface &ui) { return std::make_unique<CPInterfaceHud>(ui); }

// A null or stale handle gives a null pointer, which callers must check before using it.
std::unique_ptr<CPHudTarget> HudTargetArg(lua_State *L, int index) {
  CPInterface *ui = ObjectArg<CPInterface>(L, index);
  return ui ? MakeHudTarget(*ui) : nullptr;
}
