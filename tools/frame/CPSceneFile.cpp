/*
 * Parses scene text line by line into a CPSceneFile. Each line is split into space-separated
 * words; the first word picks the statement, and the rest are checked for count, number form and
 * range before being stored. Everything is built in a local copy that replaces the caller's scene
 * only after every line passes, so on failure scene is untouched and error carries the line
 * number. Later size, camera, ambient, fog and loading statements overwrite earlier ones, while
 * sun and item statements accumulate.
 */
#include "CPSceneFile.h"

#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The empty check is needed because strtof on "" stops at the terminator and would pass as 0.
// Trailing text such as "1.5x" fails the end test, and "inf" and "nan" fail isfinite.
bool Float(const std::string &text, float &out) {
  if (text.empty())
    return false;
  char *end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

// Base 0 accepts "0xFF000000" as hex and a leading 0 as octal. A leading '-' is rejected because
// strtoull would wrap it to a huge value.
bool Unsigned(const std::string &text, std::uint32_t &out) {
  if (text.empty() || text[0] == '-')
    return false;
  char *end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull)
    return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

} // namespace

bool ParseSceneFile(const void *data, std::size_t size, CPSceneFile &scene, std::string &error) {
  CPSceneFile out;
  CPTextReader reader(data, size);
  std::string line;
  while (reader.ReadLine(line)) {
    // The line number is taken here so that fail reports the line just read.
    const std::size_t lineNo = reader.LineCount();
    auto fail = [&](const std::string &why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    std::vector<std::string> w;
    {
      // Empty tokens are dropped, so runs of spaces are harmless.
      CPTokenizer tokens(line, " ", false);
      std::string t;
      while (tokens.NextToken(t))
        if (!t.empty())
          w.push_back(t);
    }
    if (w.empty())
      continue;
    const std::string &what = w[0];
    std::vector<float> f;
    // Numbers from word `first` on, `count` of them.
    auto numbers = [&](std::size_t first, std::size_t count) {
      f.assign(count, 0.0f);
      for (std::size_t i = 0; i < count; ++i)
        if (!Float(w[first + i], f[i]))
          return false;
      return true;
    };
    auto expect = [&](std::size_t words) { return w.size() == words; };
    if (what == "size") {
      std::uint32_t width = 0, height = 0;
      if (!expect(3) || !Unsigned(w[1], width) || !Unsigned(w[2], height) || width == 0 || height == 0 ||
          width > CPSceneFile::kMaxSize || height > CPSceneFile::kMaxSize)
        return fail("size takes a width and a height of 1 to 4096 pixels");
      out.width = width;
      out.height = height;
    } else if (what == "camera") {
      // The field of view must lie strictly between 0 and 180 degrees.
      if (!expect(8) || !numbers(1, 7) || f[6] <= 0.0f || f[6] >= 180.0f)
        return fail("camera takes an eye, a target and a field of view below 180 degrees");
      out.eye = CPVector3(f[0], f[1], f[2]);
      out.target = CPVector3(f[3], f[4], f[5]);
      out.fov = f[6];
      if (out.eye == out.target)
        return fail("the camera's eye is its target");
    } else if (what == "ambient") {
      if (!expect(4) || !numbers(1, 3))
        return fail("ambient takes three numbers");
      out.ambient = CPVector3(f[0], f[1], f[2]);
    } else if (what == "sun") {
      if (!expect(7) || !numbers(1, 6))
        return fail("sun takes a direction and a colour");
      out.suns.push_back({CPVector3(f[0], f[1], f[2]), CPVector3(f[3], f[4], f[5])});
    } else if (what == "fog") {
      // The end must be strictly farther than the start.
      if (!expect(4) || !numbers(1, 2) || !Unsigned(w[3], out.fogColour) || f[1] <= f[0])
        return fail("fog takes a start, a farther end and a colour");
      out.fog = true;
      out.fogStart = f[0];
      out.fogEnd = f[1];
    } else if (what == "floor" || what == "wall" || what == "sprite") {
      CPSceneFile::Item item;
      item.kind = what == "floor" ? CPSceneFile::Item::kFloor
                  : what == "wall" ? CPSceneFile::Item::kWall
                                   : CPSceneFile::Item::kSprite;
      const bool sprite = item.kind == CPSceneFile::Item::kSprite;
      // Both forms take eight words: sprites have four numbers and then a colour in word 7, while
      // floors and walls have five numbers.
      if (!expect(8) || !numbers(3, sprite ? 4 : 5) ||
          (sprite && !Unsigned(w[7], item.colour)))
        return fail(what + (sprite ? " takes an effect, a texture, a position, a size and a colour"
                                   : " takes an effect, a texture, a position and two sizes"));
      // The limit is tested before the push, so at most kMaxItems items are kept.
      if (out.items.size() >= CPSceneFile::kMaxItems)
        return fail("more than 10000 things in the scene");
      item.effect = w[1];
      item.texture = w[2];
      item.at = CPVector3(f[0], f[1], f[2]);
      item.width = f[3];
      item.height = sprite ? f[3] : f[4];
      out.items.push_back(std::move(item));
    } else if (what == "loading") {
      std::uint32_t percent = 0;
      if (!expect(2) || !Unsigned(w[1], percent) || percent > 100)
        return fail("loading takes a percentage of 0 to 100");
      out.loading = static_cast<int>(percent);
    } else {
      return fail("unknown statement \"" + what + "\"");
    }
  }
  scene = std::move(out);
  return true;
}
