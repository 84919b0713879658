#pragma once

#include "core/CPManagedObject.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Names of the keyboard scan codes 0-211; "undefined key" where a code has none.
constexpr int kKeyNames = 212;
const char *KeyName(int code);
// The first code with that name, or -1.
int KeyCode(const std::string &name);

struct CPBinding {
  // Scan code; bindings given by code keep what the file said so it is
  // written back unchanged.
  int code = 0;
  std::string keyText;
  std::string caption;
  bool active = false;
  bool byCode = false;
};

struct CPKeySlot {
  int code = 0;
  std::string keyText;
  std::string action;
  bool active = false;
  bool byCode = false;
};

// The named actions of the game's controls and the keys bound to them.
class CPInputManager : public CPManagedObject {
public:
  static constexpr int kSlots = 512;
  static constexpr const char *kActionsFile = "Actions.cfg";

  CPInputManager();
  ~CPInputManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPInputManager); }
  std::string GetTypeName() const override { return "CPInputManager"; }

  static CPInputManager *Instance() { return instance_; }

  // False, with nothing changed, when the file does not load.
  bool LoadActions(const std::string &path);
  bool SaveActions() const;
  // Binds the action to the named key; the key leaves any other action.
  void SetAction(const std::string &action, const std::string &keyName, bool byCode);

  const std::vector<std::string> &ActionList() const { return actionList_; }
  const CPBinding *Binding(const std::string &action) const;
  const CPKeySlot &Slot(int index) const { return slots_[index]; }

  // The keyboard as the host last read it, by scan code.
  void SetKeyDown(int code, bool down);
  bool IsKeyDown(int code) const { return code > 0 && code < 256 && keys_[code]; }
  // Whether the key bound to the action is held; never while actions are
  // off or the controls menu waits for a key to assign.
  bool IsActionDown(const std::string &action) const;

  bool actionsEnabled = true;
  bool assignKeyMode = false;

private:
  static CPInputManager *instance_;
  std::unordered_map<std::string, CPBinding> bindings_;
  std::vector<std::string> actionList_;
  std::array<CPKeySlot, kSlots> slots_;
  std::array<bool, 256> keys_{};
};
