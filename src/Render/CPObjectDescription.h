#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// An object description (".rdf" in "Data\Meshes") as written: the header
// value, the per-node sections and the lists. Keys and values are lower case,
// the header value is kept as written. What the lists build is the resource
// manager's business.
class CPObjectDescription {
public:
  using Fields = std::vector<std::string>;
  using Section = std::map<std::string, std::string>;

  std::string header;
  std::map<std::string, Section> sections;
  std::vector<Fields> sprites;
  std::vector<Fields> lods;
  std::vector<Fields> lights;
  std::vector<Fields> lineKeyPoints;
  std::vector<Fields> particleSystems;
  // Single keys: the last line wins.
  std::string lineColor;
  std::string description;
  std::string shadowTextures;

  // Parses a file image; the path only names the file in the log. False when
  // there is no header line.
  bool Parse(const void *data, std::size_t size, const std::string &path);

  // The section of that name, or null.
  const Section *FindSection(const std::string &name) const;
  // The value of a key of a section, or null when absent.
  static const std::string *Find(const Section *section, const std::string &key);

  // A list value split at the delimiter into trimmed fields.
  static Fields SplitFields(const std::string &value, const char *delimiter = ",");
  // A line "key = value" of a text data file, both lower-cased unless asked
  // not to; a part that is missing is empty.
  static void KeyValue(const std::string &line, std::string &key, std::string &value, bool lower = true);
};
