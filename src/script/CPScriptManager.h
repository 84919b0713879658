#pragma once

#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "script/CPLuaScript.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Loads the game's scripts from the script list, keeps them by name and by
// category, and delivers commands to them.
class CPScriptManager : public CPManagedObject {
public:
  static constexpr const char *kDefaultList = "Data\\Scripts\\list.dat";

  CPScriptManager();
  // Posts "release_all" to every script by name, then empties both maps.
  ~CPScriptManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPScriptManager); }
  std::string GetTypeName() const override { return "CPScriptManager"; }

  static CPScriptManager *Instance() { return instance_; }

  // Reads the list and loads every script it names. Loading stops at the first
  // script whose file is missing (earlier ones stay). True when the list and
  // all its scripts loaded.
  bool LoadScriptList(const std::string &listPath = kDefaultList);

  void PostToScript(const std::string &name, const std::string &command,
                    const std::string &parameters);
  void PostToCategory(const std::string &category, const std::string &command,
                      const std::string &parameters);
  // Posts to one script; needs no manager.
  static void PostToObject(CPLuaScript *script, const std::string &command,
                           const std::string &parameters);

  CPLuaScript *FindScript(const std::string &name) const;
  // The scripts of a category in list order; empty when unknown.
  std::vector<CPLuaScript *> GetCategory(const std::string &category) const;
  std::size_t ScriptCount() const { return byName_.size(); }

private:
  static CPScriptManager *instance_;
  std::unordered_map<std::string, CPSmartPointer<CPLuaScript>> byName_;
  std::unordered_map<std::string, std::vector<CPSmartPointer<CPLuaScript>>> byCategory_;
  // Every script this manager created, including ones a later line replaced.
  std::vector<std::unique_ptr<CPLuaScript>> owned_;
};
