/*
 * Parses the text of an object description into a header value, named sections of key/value pairs,
 * and lists of comma-split fields. Parse reads lines through CPTextReader: the first value line
 * gives the header, a non-value line opens a section, and each later value line goes either to a
 * list, to a single-key member, or to the current section. KeyValue and SplitFields also serve
 * other text readers, such as the particle type loader.
 */
#include "Render/CPObjectDescription.h"

#include "core/CPLog.h"
#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

CPObjectDescription::Fields CPObjectDescription::SplitFields(const std::string &value, const char *delimiter) {
  Fields fields;
  CPTokenizer tokens(value, delimiter, false);
  std::string field;
  // Each token the tokenizer yields becomes one field, in order.
  while (tokens.NextToken(field))
    fields.push_back(field);
  return fields;
}

void CPObjectDescription::KeyValue(const std::string &line, std::string &key, std::string &value, bool lower) {
  CPTokenizer tokens(line, "=", false);
  // Both outputs are cleared first, so a part the tokenizer does not yield stays empty instead of
  // keeping the previous line's text.
  key.clear();
  value.clear();
  tokens.NextToken(key);
  tokens.NextToken(value);
  if (lower) {
    ToLower(key);
    ToLower(value);
  }
}

const CPObjectDescription::Section *CPObjectDescription::FindSection(const std::string &name) const {
  auto it = sections.find(name);
  return it == sections.end() ? nullptr : &it->second;
}

const std::string *CPObjectDescription::Find(const Section *section, const std::string &key) {
  if (!section)
    return nullptr;
  auto it = section->find(key);
  return it == section->end() ? nullptr : &it->second;
}

bool CPObjectDescription::Parse(const void *data, std::size_t size, const std::string &path) {
  *this = CPObjectDescription();
  CPTextReader reader(data, size);
  std::string line, key, value;
  bool headerSeen = false;
  Section *current = nullptr;
  while (reader.ReadLine(line)) {
    if (!reader.IsValueLine()) {
      // A section line before the header fails the whole parse.
      if (!headerSeen) {
        GetLog().Print(0, "%s: the description starts with a section, not a header line\n", path.c_str());
        return false;
      }
      ToLower(line);
      current = &sections[line];
      continue;
    }
    // The header line is split without lower-casing, so the header value keeps its case; every
    // later line is lower-cased.
    KeyValue(line, key, value, headerSeen);
    if (!headerSeen) {
      headerSeen = true;
      header = value;
      if (header.empty())
        GetLog().Print(0, "%s: the header line names nothing\n", path.c_str());
      continue;
    }
    // List keys append one entry per line and single keys overwrite. Any other key goes to the
    // current section, and is dropped if it comes before the first section line.
    if (key == "sprite")
      sprites.push_back(SplitFields(value));
    else if (key == "lod")
      lods.push_back(SplitFields(value));
    else if (key == "light")
      lights.push_back(SplitFields(value));
    else if (key == "linekeypoint")
      lineKeyPoints.push_back(SplitFields(value));
    else if (key == "psystem")
      particleSystems.push_back(SplitFields(value));
    else if (key == "linecolor")
      lineColor = value;
    else if (key == "description")
      description = value;
    else if (key == "shadowtextures")
      shadowTextures = value;
    else if (current)
      (*current)[key] = value;
  }
  // For example, an empty file or one of blank lines reaches here with no header, logs and returns
  // false.
  if (!headerSeen)
    GetLog().Print(0, "%s: the description has no header line\n", path.c_str());
  return headerSeen;
}
