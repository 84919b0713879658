/*
 * Parses a text effect file into a PGfxEffectFile. Lines that start with '@' are directives
 * (technique, pass, state, sampler, common, vertex, fragment), and all other lines are GLSL text
 * added to the block most recently opened. State values are read as table names or numbers and
 * then checked by PGfxValidRenderValue or PGfxValidSamplerValue. After the scan, each pass gets
 * vertex and fragment sources built from the common block plus its own or the default block. Their
 * uniforms are tokenized and merged into one parameter list for the whole file, and texture
 * parameters are then checked against the sampler limit and the @sampler lines.
 */
#include "platform/gfx/PGfxEffectFile.h"

#include "platform/gfx/PGfxStateValues.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace {

// A word accepted as a state value, and the number it is stored as.
struct NamedValue {
  const char *name;
  std::uint32_t value;
};

constexpr NamedValue kBlend[] = {{"Zero", PGfxBlendZero},          {"One", PGfxBlendOne},
                                 {"SrcColor", PGfxBlendSrcColor},  {"InvSrcColor", PGfxBlendInvSrcColor},
                                 {"SrcAlpha", PGfxBlendSrcAlpha},  {"InvSrcAlpha", PGfxBlendInvSrcAlpha},
                                 {"DestAlpha", PGfxBlendDestAlpha}, {"InvDestAlpha", PGfxBlendInvDestAlpha},
                                 {"DestColor", PGfxBlendDestColor}, {"InvDestColor", PGfxBlendInvDestColor}};
constexpr NamedValue kCmp[] = {{"Never", PGfxCmpNever},         {"Less", PGfxCmpLess},
                               {"Equal", PGfxCmpEqual},         {"LessEqual", PGfxCmpLessEqual},
                               {"Greater", PGfxCmpGreater},     {"NotEqual", PGfxCmpNotEqual},
                               {"GreaterEqual", PGfxCmpGreaterEqual}, {"Always", PGfxCmpAlways}};
constexpr NamedValue kCull[] = {{"None", PGfxCullNone}, {"CW", PGfxCullCW}, {"CCW", PGfxCullCCW}};
constexpr NamedValue kFog[] = {
    {"None", PGfxFogNone}, {"Exp", PGfxFogExp}, {"Exp2", PGfxFogExp2}, {"Linear", PGfxFogLinear}};
constexpr NamedValue kSource[] = {{"Material", PGfxMaterialSourceMaterial},
                                  {"Color1", PGfxMaterialSourceColor1},
                                  {"Color2", PGfxMaterialSourceColor2}};
constexpr NamedValue kAddress[] = {{"Wrap", PGfxAddressWrap}, {"Mirror", PGfxAddressMirror}, {"Clamp", PGfxAddressClamp}};
constexpr NamedValue kFilter[] = {{"None", PGfxFilterNone},
                                  {"Point", PGfxFilterPoint},
                                  {"Linear", PGfxFilterLinear},
                                  {"Anisotropic", PGfxFilterAnisotropic}};
constexpr NamedValue kBool[] = {{"false", 0}, {"true", 1}};

// The position in this table becomes the PGfxRenderState value in PGfxRenderStateByName, so the
// order must follow the enum; the static_assert checks only the count.
constexpr const char *kRenderStateNames[] = {
    "ZEnable",       "ZWriteEnable",          "ZFunc",
    "AlphaBlendEnable", "SrcBlend",           "DestBlend",
    "AlphaTestEnable",  "AlphaRef",           "AlphaFunc",
    "CullMode",      "Lighting",              "SpecularEnable",
    "Ambient",       "ColorVertex",           "DiffuseMaterialSource",
    "SpecularMaterialSource", "AmbientMaterialSource", "EmissiveMaterialSource",
    "NormalizeNormals", "FogEnable",          "FogColor",
    "FogVertexMode", "FogTableMode",          "FogStart",
    "FogEnd",        "FogDensity",            "DitherEnable",
    "Clipping",      "TextureFactor",         "ColorWriteEnable"};
static_assert(std::size(kRenderStateNames) == kPGfxRenderStateCount);

// The position becomes the PGfxSamplerState value, so the order must follow that enum.
constexpr const char *kSamplerStateNames[] = {"AddressU",  "AddressV",  "AddressW",     "MagFilter",
                                              "MinFilter", "MipFilter", "MaxAnisotropy"};
static_assert(std::size(kSamplerStateNames) == kPGfxSamplerStateCount);

// Exact, case-sensitive linear match. On a miss *value is left untouched, so callers can fall back
// to ParseNumber.
template <std::size_t N> bool Lookup(const NamedValue (&table)[N], const std::string &name, std::uint32_t *value) {
  for (const NamedValue &v : table)
    if (name == v.name) {
      *value = v.value;
      return true;
    }
  return false;
}

// Base 0 accepts decimal, "0x" hex and leading-zero octal ("0x10" and "020" both give 16). A
// leading '-' is rejected because strtoull would wrap it to a huge value, and values above 32 bits
// fail ("4294967296" is rejected).
bool ParseNumber(const std::string &text, std::uint32_t *value) {
  if (text.empty())
    return false;
  char *end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // end must reach the terminator, so trailing text such as "12px" is refused.
  if (*end != '\0' || text[0] == '-' || v > 0xFFFFFFFFull)
    return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

// Stores the bit pattern of the float, not an integer, so "0.5" becomes the 32-bit encoding of
// 0.5.
bool ParseFloat(const std::string &text, std::uint32_t *value) {
  if (text.empty())
    return false;
  char *end = nullptr;
  const float f = std::strtof(text.c_str(), &end);
  if (*end != '\0')
    return false;
  *value = PGfxFloatBits(f);
  return true;
}

// Named values are tried first, then a plain number. Every state not listed falls to the bool
// table, so "true" or "false" give 1 or 0. Either way the result must pass PGfxValidRenderValue.
bool ParseRenderValue(PGfxRenderState state, const std::string &text, std::uint32_t *value) {
  bool ok = false;
  switch (state) {
  case PGfxRenderState::ZFunc:
  case PGfxRenderState::AlphaFunc:
    ok = Lookup(kCmp, text, value);
    break;
  case PGfxRenderState::SrcBlend:
  case PGfxRenderState::DestBlend:
    ok = Lookup(kBlend, text, value);
    break;
  case PGfxRenderState::CullMode:
    ok = Lookup(kCull, text, value);
    break;
  case PGfxRenderState::FogVertexMode:
  case PGfxRenderState::FogTableMode:
    ok = Lookup(kFog, text, value);
    break;
  case PGfxRenderState::DiffuseMaterialSource:
  case PGfxRenderState::SpecularMaterialSource:
  case PGfxRenderState::AmbientMaterialSource:
  case PGfxRenderState::EmissiveMaterialSource:
    ok = Lookup(kSource, text, value);
    break;
  case PGfxRenderState::FogStart:
  case PGfxRenderState::FogEnd:
  case PGfxRenderState::FogDensity:
    // Float states return here, so neither the numeric fallback nor PGfxValidRenderValue applies
    // to them.
    return ParseFloat(text, value);
  default:
    ok = Lookup(kBool, text, value);
    break;
  }
  if (!ok)
    ok = ParseNumber(text, value);
  return ok && PGfxValidRenderValue(state, *value);
}

// MaxAnisotropy has no name table and takes only numbers.
bool ParseSamplerValue(PGfxSamplerState state, const std::string &text, std::uint32_t *value) {
  bool ok = false;
  switch (state) {
  case PGfxSamplerState::AddressU:
  case PGfxSamplerState::AddressV:
  case PGfxSamplerState::AddressW:
    ok = Lookup(kAddress, text, value);
    break;
  case PGfxSamplerState::MagFilter:
  case PGfxSamplerState::MinFilter:
  case PGfxSamplerState::MipFilter:
    ok = Lookup(kFilter, text, value);
    break;
  default:
    break;
  }
  if (!ok)
    ok = ParseNumber(text, value);
  return ok && PGfxValidSamplerValue(state, *value);
}

// Splits on any whitespace run and drops empty pieces, so "  state  ZEnable true " yields three
// words.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
      ++i;
    if (i > start)
      words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

} // namespace

// A small lexer used for finding uniforms. Comments and whole '#' lines are dropped, and runs of
// letters, digits and '_' form one token, so "1.5" becomes "1", ".", "5". Every other non-space
// character is its own token. An unterminated block comment swallows the rest of the source. Only
// the '#' line itself is skipped, so code inside #if branches is still tokenized.
std::vector<std::string> PGfxGlslTokens(const std::string &source) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  const std::size_t n = source.size();
  while (i < n) {
    const char c = source[i];
    if (c == '/' && i + 1 < n && source[i + 1] == '/') {
      while (i < n && source[i] != '\n')
        ++i;
    } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
      const std::size_t end = source.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '#') {
      while (i < n && source[i] != '\n')
        ++i;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_'))
        ++i;
      tokens.push_back(source.substr(start, i - start));
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      tokens.emplace_back(1, c);
      ++i;
    }
  }
  return tokens;
}

namespace {

// Only these GLSL types become parameters; anything else, such as mat3 or a uniform block name,
// makes CollectUniforms fail.
bool ParameterType(const std::string &type, PGfxParameterType *out) {
  static const std::pair<const char *, PGfxParameterType> kTypes[] = {
      {"float", PGfxParameterType::Float},         {"vec2", PGfxParameterType::Vec2},
      {"vec3", PGfxParameterType::Vec3},           {"vec4", PGfxParameterType::Vec4},
      {"mat4", PGfxParameterType::Mat4},           {"int", PGfxParameterType::Int},
      {"bool", PGfxParameterType::Bool},           {"sampler2D", PGfxParameterType::Texture2D},
      {"samplerCube", PGfxParameterType::TextureCube}};
  for (const auto &[name, t] : kTypes)
    if (type == name) {
      *out = t;
      return true;
    }
  return false;
}

// For each "uniform" token: skips precision qualifiers, reads the type, then one or more
// comma-separated names, each with an optional [N], and requires ';'. For example, "uniform vec4
// a, b[3];" adds a (Vec4, 1) and b (Vec4, 3). A name already in params must match in type and
// length and is not added again, so one list serves every shader of the file.
bool CollectUniforms(const std::string &source, std::vector<PGfxParameterDesc> *params, std::string *error) {
  const std::vector<std::string> t = PGfxGlslTokens(source);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != "uniform")
      continue;
    std::size_t j = i + 1;
    while (j < t.size() && (t[j] == "lowp" || t[j] == "mediump" || t[j] == "highp"))
      ++j;
    if (j >= t.size())
      return *error = "a uniform declaration is cut short", false;
    PGfxParameterType type;
    if (!ParameterType(t[j], &type))
      return *error = "uniform type \"" + t[j] + "\" is not a parameter type", false;
    ++j;
    for (;;) {
      // Tokens are never empty, so reading t[j][0] is in range once j < t.size().
      if (j >= t.size() || !(std::isalpha(static_cast<unsigned char>(t[j][0])) || t[j][0] == '_'))
        return *error = "a uniform declaration has no name", false;
      PGfxParameterDesc desc{t[j], type, 1};
      ++j;
      if (j < t.size() && t[j] == "[") {
        std::uint32_t count = 0;
        // Needs the three tokens "[", N and "]"; N must be 1 to 256 and may be hex, since
        // ParseNumber uses base 0.
        if (j + 2 >= t.size() || !ParseNumber(t[j + 1], &count) || t[j + 2] != "]" || count == 0 || count > 256)
          return *error = "uniform " + desc.name + " has a bad array size", false;
        desc.elements = count;
        j += 3;
      }
      bool known = false;
      for (const PGfxParameterDesc &p : *params)
        if (p.name == desc.name) {
          if (p.type != desc.type || p.elements != desc.elements)
            return *error = "uniform " + desc.name + " is declared twice differently", false;
          known = true;
        }
      if (!known)
        params->push_back(desc);
      if (j < t.size() && t[j] == ",") {
        ++j;
        continue;
      }
      if (j >= t.size() || t[j] != ";")
        return *error = "uniform " + desc.name + " does not end with ';'", false;
      break;
    }
    // The outer ++i then moves past the ';'.
    i = j;
  }
  return true;
}

struct Block {
  std::string text;
  // Used to emit #line, so compiler messages point at effect-file lines.
  int line = 0; // file line of the block's first text line
  bool present = false;
};

std::string Assemble(const Block &common, const Block &body) {
  std::string out = "#version 330 core\n";
  if (common.present)
    out += "#line " + std::to_string(common.line) + "\n" + common.text;
  out += "#line " + std::to_string(body.line) + "\n" + body.text;
  return out;
}

} // namespace

// Linear search over the names; the matching index is cast to the enum.
bool PGfxRenderStateByName(const std::string &name, PGfxRenderState *state) {
  for (int i = 0; i < kPGfxRenderStateCount; ++i)
    if (name == kRenderStateNames[i]) {
      *state = static_cast<PGfxRenderState>(i);
      return true;
    }
  return false;
}

bool PGfxSamplerStateByName(const std::string &name, PGfxSamplerState *state) {
  for (int i = 0; i < kPGfxSamplerStateCount; ++i)
    if (name == kSamplerStateNames[i]) {
      *state = static_cast<PGfxSamplerState>(i);
      return true;
    }
  return false;
}

// Builds everything in a local `out` and moves it into *file only on success, so *file is
// unchanged after any failure. error may be null.
bool PGfxParseEffectFile(const char *text, std::size_t size, PGfxEffectFile *file, std::string *error) {
  PGfxEffectFile out;
  std::string message;
  int lineNo = 0;
  // Prefixes the current line number and returns false, so every error path can be written as
  // `return fail(...)`.
  auto fail = [&](const std::string &what) {
    if (error)
      *error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };

  struct PassBlocks {
    Block vertex, fragment;
  };
  // Blocks written before the first technique; default vertex and fragment are used by passes
  // without their own.
  Block common, defaultVertex, defaultFragment;
  // Parallel to out.techniques[t].passes[p], with the same indices, holding each pass's own shader
  // blocks.
  std::vector<std::vector<PassBlocks>> blocks;
  // The block that receives plain text lines; every directive line resets it.
  Block *open = nullptr;

  // A null text is read as empty and ends in "no technique".
  std::string_view all(text ? text : "", text ? size : 0);
  if (all.find('\0') != std::string_view::npos)
    return fail("the file holds a NUL byte");
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find('\n', pos);
    if (end == std::string_view::npos)
      end = all.size();
    std::string_view line = all.substr(pos, end - pos);
    // On the last line without a newline, pos goes past the end and the loop stops; a trailing
    // newline adds no empty line.
    pos = end + 1;
    ++lineNo;
    // Strips the '\r' of CRLF files, both from directives and from shader text.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);

    // Inside a block every line, empty ones included, is kept verbatim. Outside a block, only
    // blank lines and lines starting with "//" are allowed.
    if (line.empty() || line[0] != '@') {
      if (open) {
        if (!open->present) {
          open->present = true;
          open->line = lineNo;
        }
        open->text.append(line);
        open->text += '\n';
        continue;
      }
      const std::vector<std::string> w = Words(line);
      if (w.empty() || w[0].rfind("//", 0) == 0)
        continue;
      return fail("text outside a shader block: " + w[0]);
    }

    // Any directive closes the open block, so directive lines never end up in shader text.
    open = nullptr;
    const std::vector<std::string> w = Words(line.substr(1));
    const std::string directive = w.empty() ? "" : w[0];
    // A slot takes only one block: a second @vertex in the same pass, or a second @common, fails.
    // Text starts on the next file line.
    auto newBlock = [&](Block *b) {
      if (b->present)
        return fail("a second @" + directive + " block here");
      open = b;
      b->present = true;
      b->line = lineNo + 1;
      return true;
    };
    // True once the latest technique has a pass; @state, @sampler and shader blocks then go to
    // that latest pass.
    const bool inPass = !out.techniques.empty() && !out.techniques.back().passes.empty();
    if (directive == "technique") {
      if (w.size() != 2)
        return fail("@technique takes one name");
      // A technique must have a pass before the next one starts; the last technique is checked
      // after the loop.
      if (!out.techniques.empty() && out.techniques.back().passes.empty())
        return fail("technique " + out.techniques.back().name + " has no pass");
      out.techniques.push_back({w[1], {}});
      blocks.emplace_back();
    } else if (directive == "pass") {
      if (w.size() != 2)
        return fail("@pass takes one name");
      if (out.techniques.empty())
        return fail("@pass outside a technique");
      // A new pass starts with no states or samplers and empty sources, which are filled after the
      // scan.
      out.techniques.back().passes.push_back({w[1], {}, {}, {}, {}});
      blocks.back().emplace_back();
    } else if (directive == "state") {
      PGfxRenderState state;
      std::uint32_t value = 0;
      if (!inPass)
        return fail("@state outside a pass");
      if (w.size() != 3)
        return fail("@state takes a state and a value");
      if (!PGfxRenderStateByName(w[1], &state))
        return fail("unknown render state " + w[1]);
      if (!ParseRenderValue(state, w[2], &value))
        return fail("bad value " + w[2] + " for " + w[1]);
      out.techniques.back().passes.back().states.push_back({state, value});
    } else if (directive == "sampler") {
      PGfxSamplerState state;
      std::uint32_t value = 0;
      if (!inPass)
        return fail("@sampler outside a pass");
      if (w.size() != 4)
        return fail("@sampler takes a texture, a state and a value");
      if (!PGfxSamplerStateByName(w[2], &state))
        return fail("unknown sampler state " + w[2]);
      if (!ParseSamplerValue(state, w[3], &value))
        return fail("bad value " + w[3] + " for " + w[2]);
      // The texture name is checked only after all uniforms are known, below.
      out.techniques.back().passes.back().samplers.push_back({w[1], state, value});
    } else if (directive == "common") {
      if (w.size() != 1 || !out.techniques.empty())
        return fail("@common stands alone, before the first technique");
      if (!newBlock(&common))
        return false;
    } else if (directive == "vertex" || directive == "fragment") {
      if (w.size() != 1)
        return fail("@" + directive + " stands alone");
      Block *b;
      // Before any technique, @vertex and @fragment set the defaults.
      if (out.techniques.empty())
        b = directive == "vertex" ? &defaultVertex : &defaultFragment;
      else if (inPass)
        b = directive == "vertex" ? &blocks.back().back().vertex : &blocks.back().back().fragment;
      else
        return fail("@" + directive + " between a technique and its first pass");
      if (!newBlock(b))
        return false;
    } else {
      return fail("unknown directive @" + directive);
    }
  }

  ++lineNo;
  if (out.techniques.empty())
    return fail("no technique");
  if (out.techniques.back().passes.empty())
    return fail("technique " + out.techniques.back().name + " has no pass");

  for (std::size_t t = 0; t < out.techniques.size(); ++t)
    for (std::size_t p = 0; p < out.techniques[t].passes.size(); ++p) {
      PGfxEffectPass &pass = out.techniques[t].passes[p];
      // A pass's own block wins over the default; with neither, the pass fails.
      const Block &vs = blocks[t][p].vertex.present ? blocks[t][p].vertex : defaultVertex;
      const Block &fs = blocks[t][p].fragment.present ? blocks[t][p].fragment : defaultFragment;
      if (!vs.present || !fs.present)
        return fail("pass " + pass.name + " of technique " + out.techniques[t].name +
                    " lacks a vertex or a fragment shader");
      pass.vertexSource = Assemble(common, vs);
      pass.fragmentSource = Assemble(common, fs);
      // Uniforms are read from the assembled source, so those in the common block are seen for
      // every pass but merge into one entry.
      if (!CollectUniforms(pass.vertexSource, &out.parameters, &message) ||
          !CollectUniforms(pass.fragmentSource, &out.parameters, &message))
        return fail(message);
    }

  // Each distinct texture parameter needs one sampler unit; arrays of textures are refused.
  int units = 0;
  for (const PGfxParameterDesc &p : out.parameters)
    if (p.type == PGfxParameterType::Texture2D || p.type == PGfxParameterType::TextureCube) {
      if (p.elements != 1)
        return fail("texture parameter " + p.name + " cannot be an array");
      if (++units > kPGfxSamplerCount)
        return fail("more than " + std::to_string(kPGfxSamplerCount) + " texture parameters");
    }
  // A @sampler may name any texture parameter of the file, even one that its own pass's shaders do
  // not declare.
  for (const PGfxEffectTechnique &t : out.techniques)
    for (const PGfxEffectPass &p : t.passes)
      for (const PGfxEffectSamplerSetting &s : p.samplers) {
        bool found = false;
        for (const PGfxParameterDesc &d : out.parameters)
          found |= d.name == s.texture &&
                   (d.type == PGfxParameterType::Texture2D || d.type == PGfxParameterType::TextureCube);
        if (!found)
          return fail("@sampler names " + s.texture + ", which is no texture parameter");
      }
  *file = std::move(out);
  return true;
}
