/*
 * Maps keyboard scan codes to names and back, and keeps the action bindings. LoadActions reads
 * lines of name, caption, key and flag into bindings_ by action name, actionList_ in file order
 * and slots_ by key code. SaveActions writes them back in actionList_ order with the quoting the
 * tokenizer reads. SetAction edits only bindings_, so slots_ reflect the last load. SetKeyDown
 * records key state, which IsActionDown combines with the binding and the two mode flags.
 */
#include "gamedata/CPInputManager.h"

#include "core/CPFileWriter.h"
#include "core/CPTextFile.h"
#include "core/CPTokenizer.h"
#include "gamedata/CPGameData.h"

#include <cstdio>

namespace {

// Indexed by scan code; many codes share the "undefined key" text, so KeyCode maps that text to
// code 0, its first entry.
const char *const kNames[kKeyNames] = {
    "undefined key",
    "Esc",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "0",
    "-",
    "=",
    "Backspace",
    "Tab",
    "Q",
    "W",
    "E",
    "R",
    "T",
    "Y",
    "U",
    "I",
    "O",
    "P",
    "[",
    "]",
    "Enter",
    "LCtrl",
    "A",
    "S",
    "D",
    "F",
    "G",
    "H",
    "J",
    "K",
    "L",
    ";",
    "'",
    "`",
    "LShift",
    "\\",
    "Z",
    "X",
    "C",
    "V",
    "B",
    "N",
    "M",
    ",",
    ".",
    "/",
    "RShift",
    "*",
    "LAlt",
    "Space",
    "CapsLock",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "NumLock",
    "ScrollLock",
    "NumPad 7",
    "NumPad 8",
    "NumPad 9",
    "NumPad -",
    "NumPad 4",
    "NumPad 5",
    "NumPad 6",
    "NumPad +",
    "NumPad 1",
    "NumPad 2",
    "NumPad 3",
    "NumPad 0",
    "NumPad .",
    "undefined key",
    "undefined key",
    "undefined key",
    "F11",
    "F12",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "F13",
    "F14",
    "F15",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "Kana",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "Convert",
    "undefined key",
    "NoConvert",
    "undefined key",
    "Yen",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "Numpad =",
    "undefined key",
    "undefined key",
    "CircumFlex",
    "@",
    ":",
    "_",
    "Kanji",
    "Stop",
    "Ax",
    "Unlabeled",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "NumPad Enter",
    "RCtrl",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "Numpad ,",
    "undefined key",
    "Numpad /",
    "undefined key",
    "SysRq",
    "RAlt",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "undefined key",
    "Pause",
    "undefined key",
    "Home",
    "Up",
    "PgUp",
    "undefined key",
    "Left",
    "undefined key",
    "Right",
    "undefined key",
    "End",
    "Down",
    "PgDn",
    "Ins",
    "Del",};

} // namespace

// Codes outside the table also get the "undefined key" text.
const char *KeyName(int code) {
  return code >= 0 && code < kKeyNames ? kNames[code] : "undefined key";
}

// Matching is exact and case-sensitive.
int KeyCode(const std::string &name) {
  for (int code = 0; code < kKeyNames; ++code)
    if (name == kNames[code])
      return code;
  return -1;
}

CPInputManager *CPInputManager::instance_ = nullptr;

// The newest instance becomes Instance(); the destructor clears it only if it still points at this
// object.
CPInputManager::CPInputManager() {
  bindings_.reserve(100);
  instance_ = this;
}

CPInputManager::~CPInputManager() {
  if (instance_ == this)
    instance_ = nullptr;
}

const CPBinding *CPInputManager::Binding(const std::string &action) const {
  auto it = bindings_.find(action);
  return it == bindings_.end() ? nullptr : &it->second;
}

bool CPInputManager::LoadActions(const std::string &path) {
  CPTextFile file(path);
  if (!file.Load())
    return false;
  for (int i = 0; i < 256; ++i)
    slots_[i] = CPKeySlot{};
  bindings_.clear();
  actionList_.clear();

  std::string line;
  // Each value line is split on ';' into name, caption, key and flag, the same form SaveActions
  // writes.
  while (file.ReadValueLine(line)) {
    CPTokenizer tokens(line, ";", true);
    std::string name, caption, key, flag;
    tokens.NextToken(name);
    tokens.NextToken(caption);
    tokens.NextToken(key);
    tokens.NextToken(flag);

    CPBinding binding;
    binding.keyText = key;
    binding.caption = caption;
    binding.active = true;
    // With flag "true" the key field is a scan code number and its slot lies in the upper half of
    // slots_: key "57" gives code 57 and slot 313.
    if (flag == "true") {
      binding.code = LeadingInt(key);
      binding.byCode = true;
      // Codes that do not fit a slot keep their binding but trigger nothing.
      if (binding.code >= 0 && binding.code < 256)
        slots_[256 + binding.code] = CPKeySlot{binding.code, "", name, true, true};
    } else {
      // A key name the table does not know falls on the unnamed code 0.
      int code = KeyCode(key);
      binding.code = code < 0 ? 0 : code;
      // A later line with the same key overwrites this slot.
      slots_[binding.code] = CPKeySlot{binding.code, key, name, true, false};
    }
    // The action list keeps the order of first appearance; a repeated name replaces the binding
    // but keeps its place.
    if (bindings_.find(name) == bindings_.end())
      actionList_.push_back(name);
    bindings_[name] = binding;
  }
  return true;
}

namespace {

// A field as the tokenizer will read it back: quoted, quotes doubled, only
// when it holds the delimiter or a quote.
std::string Field(const std::string &text) {
  // E.g. a;b becomes "a;b" in quotes, and a quote inside the text is written twice.
  if (text.find_first_of(";\"") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"')
      quoted += '"';
  }
  return quoted + "\"";
}

} // namespace

// Always writes kActionsFile, whatever path was loaded; a code binding writes its number so
// LoadActions reads it back by code.
bool CPInputManager::SaveActions() const {
  CPFileWriter writer(kActionsFile, false);
  for (const std::string &name : actionList_) {
    const CPBinding &b = bindings_.at(name);
    std::string key = b.byCode ? std::to_string(b.code) : b.keyText;
    std::string line = Field(name) + ";" + Field(b.caption) + ";" + Field(key) + ";" +
                       (b.byCode ? "true" : "false") + "\r\n";
    writer.Write(line.data(), line.size());
  }
  return SUCCEEDED(writer.Save());
}

// Other actions holding this key text lose it first, even when the key name or action turns out
// unknown and the call returns. Only bindings_ changes; slots_ stay as the last LoadActions left
// them.
void CPInputManager::SetAction(const std::string &action, const std::string &keyName, bool byCode) {
  for (auto &[name, binding] : bindings_) {
    if (name == action || binding.keyText != keyName)
      continue;
    binding.code = 0;
    binding.keyText = "undefined key";
    binding.active = true;
    binding.byCode = false;
  }
  // The code always comes from the key name, even when byCode is set.
  int code = KeyCode(keyName);
  auto it = bindings_.find(action);
  if (code < 0 || it == bindings_.end())
    return;
  it->second.code = code;
  it->second.keyText = keyName;
  it->second.byCode = byCode;
}

// Code 0 is never stored, so bindings left on code 0 never report down.
void CPInputManager::SetKeyDown(int code, bool down) {
  if (code > 0 && code < 256)
    keys_[code] = down;
}

// An unknown action reports up.
bool CPInputManager::IsActionDown(const std::string &action) const {
  if (!actionsEnabled || assignKeyMode)
    return false;
  const CPBinding *binding = Binding(action);
  return binding && binding->active && IsKeyDown(binding->code);
}
