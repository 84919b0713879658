/*
 * Defines one global per setting and binds each to its name in a chained hash table of dators.
 * Load can then parse "name = value" lines into the variables, and Save can write them back. The
 * constructor registers every setting and publishes itself as the instance; the destructor drops
 * every reference before deleting the dators it owns.
 */
#include "core/CPSettings.h"

#include "core/CPFileWriter.h"
#include "core/CPTextFile.h"
#include "core/CPTokenizer.h"

#include <cstdio>

#define VELBROOK_DEFINE_SETTING(type, name, def) type g_##name = def;
VELBROOK_SETTINGS(VELBROOK_DEFINE_SETTING)
#undef VELBROOK_DEFINE_SETTING

namespace {

#define VELBROOK_SETTING_POINTER(type, name, def) CPSmartPointer<CPDator> sp_##name;
VELBROOK_SETTINGS(VELBROOK_SETTING_POINTER)
#undef VELBROOK_SETTING_POINTER

CPDator *MakeDator(int *variable) { return new CPIntDator(variable); }
CPDator *MakeDator(float *variable) { return new CPFloatDator(variable); }

} // namespace

CPSettings *CPSettings::instance_ = nullptr;

// Multiplies by 5 and adds each character as a signed value. For example, "ab" gives 5*97+98 =
// 583, which lands in bucket 583 % 193 = 4. Bytes above 127 add sign-extended negatives, wrapping
// mod 2^32.
std::uint32_t CPSettings::Hash(const std::string &name) {
  std::uint32_t h = 0;
  for (char c : name)
    h = 5u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  return h;
}

void CPSettings::RestoreDefaults() {
#define VELBROOK_RESTORE_SETTING(type, name, def) g_##name = def;
  VELBROOK_SETTINGS(VELBROOK_RESTORE_SETTING)
#undef VELBROOK_RESTORE_SETTING
}

// Each dator gets two references, one from its sp_ pointer and one from its table entry, and is
// also listed in owned_ for deletion.
CPSettings::CPSettings() : buckets_(kBuckets) {
  instance_ = this;
#define VELBROOK_REGISTER_SETTING(type, name, def)                                                 \
  {                                                                                                \
    CPDator *dator = MakeDator(&g_##name);                                                         \
    owned_.push_back(dator);                                                                       \
    sp_##name = dator;                                                                             \
    RegisterSetting(#name, dator);                                                                 \
  }
  VELBROOK_SETTINGS(VELBROOK_REGISTER_SETTING)
#undef VELBROOK_REGISTER_SETTING
}

CPSettings::~CPSettings() {
// References are dropped while the dators still exist, because Drop calls Release only on objects
// that IsLive accepts; deleting first would skip those releases.
#define VELBROOK_DROP_SETTING(type, name, def) sp_##name.Reset();
  VELBROOK_SETTINGS(VELBROOK_DROP_SETTING)
#undef VELBROOK_DROP_SETTING
  buckets_.clear();
  for (CPDator *dator : owned_)
    delete dator;
  if (instance_ == this)
    instance_ = nullptr;
}

void CPSettings::RegisterSetting(const std::string &name, CPDator *dator) {
  auto &chain = buckets_[Hash(name) % kBuckets];
  for (auto &entry : chain) {
    if (entry.name == name) {
      entry.dator = dator;
      return;
    }
  }
  // New names go to the front of their chain. Names and Save therefore list a bucket's later
  // registrations first, so the file follows hash order, not registration order.
  chain.push_front(Entry{name, CPSmartPointer<CPDator>(dator)});
}

CPDator *CPSettings::Find(const std::string &name) const {
  for (auto &entry : buckets_[Hash(name) % kBuckets])
    if (entry.name == name)
      return entry.dator.Get();
  return nullptr;
}

std::vector<std::string> CPSettings::Names() const {
  std::vector<std::string> names;
  for (auto &chain : buckets_)
    for (auto &entry : chain)
      names.push_back(entry.name);
  return names;
}

bool CPSettings::Save(const std::string &fileName) const {
  CPFileWriter writer(fileName, false);
  char line[256];
  for (auto &chain : buckets_) {
    for (auto &entry : chain) {
      // A line longer than the 256-byte buffer is cut to 255 bytes, which loses its ending \r\n. A
      // formatting error skips the entry.
      int n = std::snprintf(line, sizeof line, "%s = %s\r\n", entry.name.c_str(),
                            entry.dator->ToString().c_str());
      if (n < 0)
        continue;
      writer.Write(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
    }
  }
  return writer.Save() == S_OK;
}

bool CPSettings::Load(const std::string &fileName) {
  CPTextFile file(fileName);
  if (!file.Load())
    return false;
  std::string line;
  while (file.ReadValueLine(line)) {
    // Tokens are trimmed and only the first two count: "a = b = c" sets a to "b". A line with no
    // '=' has no second token and is skipped.
    CPTokenizer tokens(line, "=", false);
    std::string name, value;
    if (!tokens.NextToken(name) || !tokens.NextToken(value))
      continue;
    if (CPDator *dator = Find(name))
      dator->Assign(value);
  }
  return true;
}
