#pragma once

#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "world/CPGameObject.h"

#include <string>

// A line the player types into, shown as its text and a "_" caret.
class CPEditBox : public CPManagedObject {
public:
  static constexpr const char *kCaret = "_";

  CPEditBox(CPGameObject *object, std::string font, float x, float y, int maxLength, std::string initial);

  std::uint32_t GetMemorySize() const override { return sizeof(CPEditBox); }
  std::string GetTypeName() const override { return "CPEditBox"; }

  // Letters and digits (upper-cased) and spaces while there is room,
  // backspace; anything else is ignored.
  void ProcessKey(int c);
  // Keeps at most the maximum length of the text.
  void SetText(const std::string &text);
  const std::string &GetText() const { return text_; }
  int Length() const { return static_cast<int>(text_.size()); }
  int MaxLength() const { return maxLength_; }
  void Redraw() const;

private:
  CPSmartPointer<CPGameObject> object_;
  std::string font_;
  float x_, y_;
  std::string text_;
  int maxLength_;
};
