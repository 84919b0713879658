/*
 * Keeps one line of typed text within maxLength_ and, after each change, rebuilds its shown text
 * on the target object. ProcessKey applies one key, SetText trims, and Redraw sends the text plus
 * caret to CPInterface::BuildText.
 */
#include "interface/CPEditBox.h"

#include "interface/CPInterface.h"

namespace {

// Letters and digits of the Latin-1 code page the input layer delivers.
bool IsAlphaNumeric(int c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
    return true;
  return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

} // namespace

CPEditBox::CPEditBox(CPGameObject *object, std::string font, float x, float y, int maxLength, std::string initial)
    : object_(object), font_(std::move(font)), x_(x), y_(y), maxLength_(maxLength < 0 ? 0 : maxLength) {
  SetText(initial);
}

void CPEditBox::ProcessKey(int c) {
  // For example, with a maximum of 8 and 8 characters typed, room is 0. Letters and spaces are
  // then dropped, but backspace still works.
  const int room = maxLength_ - Length();
  if (IsAlphaNumeric(c) && room > 0) {
    text_ += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  } else if (c == ' ' && room > 0) {
    text_ += ' ';
  } else if (c == 8) {
    if (!text_.empty())
      text_.pop_back();
  } else {
    return;
  }
  Redraw();
}

void CPEditBox::SetText(const std::string &text) {
  text_ = text.substr(0, static_cast<std::size_t>(maxLength_));
  Redraw();
}

void CPEditBox::Redraw() const {
  if (CPGameObject *object = object_.Get(); object && CPManagedObject::IsLive(object))
    CPInterface::BuildText(object, x_, y_, font_, text_ + kCaret);
}
