/*
 * Loads the script list, creating and owning one CPLuaScript per line and indexing each by
 * lowercased name and by category, so that commands from scripts can be routed. The constructor
 * makes this the instance script functions reach. The destructor posts "release_all" to named
 * scripts, moves scripts the kernel still holds to a static list freed at exit, and frees the rest
 * at once.
 */
#include "script/CPScriptManager.h"

#include "core/CPKernel.h"
#include "core/CPStringUtils.h"
#include "core/CPTextFile.h"
#include "core/CPTokenizer.h"

CPScriptManager *CPScriptManager::instance_ = nullptr;

namespace {
// Scripts moved here are never destroyed before process exit.
std::vector<std::unique_ptr<CPLuaScript>> &Orphans() {
  static std::vector<std::unique_ptr<CPLuaScript>> orphans;
  return orphans;
}
} // namespace

CPScriptManager::CPScriptManager() {
  byName_.reserve(100);
  byCategory_.reserve(100);
  // The newest manager becomes the instance; the destructor clears it only if it still refers to
  // this one.
  instance_ = this;
}

CPScriptManager::~CPScriptManager() {
  // Posted before the maps are cleared; only running scripts queue it.
  for (auto &entry : byName_)
    entry.second->PostCommand("release_all", {});
  byName_.clear();
  byCategory_.clear();
  // Scripts the kernel still runs must live on to see "release_all"; they
  // are freed at exit. The rest go now.
  CPKernel *kernel = CPKernel::Instance();
  for (auto &script : owned_)
    if (kernel && kernel->Contains(script.get()))
      Orphans().push_back(std::move(script));
  owned_.clear();
  if (instance_ == this)
    instance_ = nullptr;
}

bool CPScriptManager::LoadScriptList(const std::string &listPath) {
  CPTextFile file(listPath);
  if (!file.Load())
    return false;
  std::string line;
  while (file.ReadValueLine(line)) {
    // Fields are split at spaces: "Intro t_level menu hud" gives the name "intro", type kLevel and
    // categories "menu" and "hud". The type word is compared as written, so "T_LEVEL" leaves
    // kUnset.
    CPTokenizer fields(line, " ", true);
    std::string name, typeWord, field;
    fields.NextToken(name);
    Trim(name);
    ToLower(name);
    fields.NextToken(typeWord);
    std::vector<std::string> categories;
    while (fields.NextToken(field)) {
      Trim(field);
      ToLower(field);
      categories.push_back(field);
    }

    auto script = std::make_unique<CPLuaScript>();
    if (typeWord == "t_system")
      script->SetType(CPLuaScript::kSystem);
    else if (typeWord == "t_level")
      script->SetType(CPLuaScript::kLevel);
    else if (typeWord == "t_interface")
      script->SetType(CPLuaScript::kInterface);
    // A negative result (a missing file or a rejected name) stops the whole list with false, while
    // scripts from earlier lines stay owned and indexed; a script that only fails to compile
    // returns 0 and is kept.
    if (script->Load(name) < 0)
      return false;

    CPLuaScript *loaded = script.get();
    owned_.push_back(std::move(script));
    // For a repeated name the later script takes over the name lookup; the earlier one stays owned
    // and stays in its categories.
    byName_[name] = loaded;
    for (const std::string &category : categories)
      byCategory_[category].emplace_back(loaded);
  }
  return true;
}

void CPScriptManager::PostToScript(const std::string &name, const std::string &command,
                                   const std::string &parameters) {
  auto it = byName_.find(name);
  if (it == byName_.end() || !it->second->IsRunning())
    return;
  it->second->PostCommand(command, SplitParameters(parameters));
}

void CPScriptManager::PostToCategory(const std::string &category, const std::string &command,
                                     const std::string &parameters) {
  auto it = byCategory_.find(category);
  if (it == byCategory_.end())
    return;
  // The parameters are split once and copied into each script's command.
  std::vector<std::string> params = SplitParameters(parameters);
  for (auto &script : it->second)
    script->PostCommand(command, params);
}

void CPScriptManager::PostToObject(CPLuaScript *script, const std::string &command,
                                   const std::string &parameters) {
  if (!script || !script->IsRunning())
    return;
  script->PostCommand(command, SplitParameters(parameters));
}

CPLuaScript *CPScriptManager::FindScript(const std::string &name) const {
  auto it = byName_.find(name);
  // Names are stored lowercased, so a lookup of "Intro" finds nothing; an unknown name gives null.
  return it == byName_.end() ? nullptr : it->second.Get();
}

std::vector<CPLuaScript *> CPScriptManager::GetCategory(const std::string &category) const {
  std::vector<CPLuaScript *> scripts;
  // An unknown category gives an empty list.
  auto it = byCategory_.find(category);
  if (it != byCategory_.end())
    for (auto &script : it->second)
      scripts.push_back(script.Get());
  return scripts;
}
