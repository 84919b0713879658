/*
 * Implements the graphics device on OpenGL 3.3: the base device records state and requests, and
 * this backend turns each draw, clear, present or reset into GL calls. Execute rebinds the render
 * target, render states, textures and samplers every time. It then uses either the bound effect's
 * pass program or a built-in program, looked up by a string of #defines derived from the state and
 * cached per string, before pointing vertex attributes at a buffer and drawing. Buffers, textures
 * and effects are GL objects tied to the device through its link, and they make its context
 * current before GL calls. The device owns an offscreen back buffer, which Present copies to a
 * window when there is one.
 */
#include "platform/gfx/gl/PGfxGlDevice.h"

#include "core/CPLog.h"
#include "platform/gfx/PGfxDeviceLink.h"
#include "platform/gfx/PGfxEffectFile.h"
#include "platform/gfx/gl/PGfxGlBuiltin.h"
#include "platform/gfx/gl/PGfxGlContext.h"

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <map>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

class GlDevice;

// The downcast relies on every linked device being a GlDevice.
GlDevice *Owner(PGfxDevice *device);

// Resources reach GL only while their device lives.
bool MakeCurrent(PGfxDevice *device);

// Compiles and links a shader pair with the vertex inputs at their fixed
// places; 0 and the compiler's log when that fails.
// The info log of a shader or a program.
std::string InfoLog(GLuint object, void (*get)(GLuint, GLenum, GLint *),
                    void (*read)(GLuint, GLsizei, GLsizei *, GLchar *)) {
  // The reported length counts the terminating NUL; the buffer always has at least one byte, and
  // the resize cuts it to the text actually written.
  GLint length = 0;
  get(object, GL_INFO_LOG_LENGTH, &length);
  std::string message(std::max(length, 1), '\0');
  read(object, length, nullptr, message.data());
  message.resize(std::strlen(message.c_str()));
  return message;
}

GLuint BuildProgram(const std::string &vertex, const std::string &fragment, std::string *log) {
  // On a failed compile the log gets the shader kind as prefix and the shader is deleted, so the
  // caller receives either 0 or a compiled shader.
  auto compile = [log](GLenum kind, const std::string &source) -> GLuint {
    GLuint shader = glCreateShader(kind);
    const char *text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      *log = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
             InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  };
  GLuint vs = compile(GL_VERTEX_SHADER, vertex);
  if (!vs)
    return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Inputs are bound to locations 0..5 before linking, matching the attribute numbers
  // ApplyVertices sets and the built-in shader's layout qualifiers, so effect shaders that declare
  // these names get the same places.
  static const char *const kInputs[] = {"a_position", "a_normal",    "a_diffuse",
                                        "a_specular", "a_texcoord0", "a_texcoord1"};
  for (GLuint i = 0; i < 6; ++i)
    glBindAttribLocation(program, i, kInputs[i]);
  glLinkProgram(program);
  // Linked shaders can be deleted at once; GL keeps them until the program they are attached to is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    *log = "link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The device's alpha test applies to effect pixels as well: the pass's own
// main runs first, then the colour it wrote is tested. A shader without a
// vec4 output is left as it is.
std::string WithAlphaTest(const std::string &source) {
  // The first "out vec4 name" sequence of tokens names the output whose alpha is tested.
  const std::vector<std::string> t = PGfxGlslTokens(source);
  std::string output;
  for (std::size_t i = 0; i + 2 < t.size() && output.empty(); ++i)
    if (t[i] == "out" && t[i + 1] == "vec4")
      output = t[i + 2];
  const std::size_t firstLine = source.find('\n');
  // A source without such an output, or with no newline at all, comes back unchanged.
  if (output.empty() || firstLine == std::string::npos)
    return source;
  // The #define goes after the first line so that a #version line stays first. It renames the
  // pass's main to pgfx_pass_main, and the new main appended after #undef calls it, then discards
  // when the output's alpha fails. For "out vec4 colour;" the test reads colour.a.
  return source.substr(0, firstLine + 1) + "#define main pgfx_pass_main\n" + source.substr(firstLine + 1) +
         "\n#undef main\n" + kPGfxAlphaTestGlsl +
         "uniform bool pgfx_alphaTest;\nuniform int pgfx_alphaFunc;\nuniform float pgfx_alphaRef;\n"
         "void main() {\n  pgfx_pass_main();\n"
         "  if (pgfx_alphaTest && !PGfxPassesAlphaTest(" +
         output + ".a, pgfx_alphaFunc, pgfx_alphaRef))\n    discard;\n}\n";
}

// Both types hold 16 floats: PGfxMatrix is row-major with row vectors and glm is column-major with
// column vectors, so the same bytes describe the same transform.
glm::mat4 ToGlm(const PGfxMatrix &m) {
  glm::mat4 g;
  std::memcpy(&g[0][0], &m.m[0][0], 64);
  return g;
}

// Turns 0xAARRGGBB into r, g, b, a in 0..1: 0x80FF0000 gives (1, 0, 0, 128 / 255).
glm::vec4 Unpack(PGfxColor c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, ((c >> 24) & 0xFF) / 255.0f};
}

// What of the state shapes the built-in pipeline's shaders.
std::string BuiltinDefines(const PGfxDeviceState &s) {
  auto rs = [&s](PGfxRenderState r) { return s.Render(r); };
  const bool rhw = s.fvf & kPGfxFvfXyzRhw;
  // Lighting needs untransformed vertices with normals; RHW vertices, or a format without normals,
  // compile unlit.
  const bool lighting = !rhw && rs(PGfxRenderState::Lighting) && (s.fvf & kPGfxFvfNormal);
  const bool colourVertex = rs(PGfxRenderState::ColorVertex) != 0;
  std::uint32_t fogMode = 0;
  // The per-pixel (table) fog mode wins over the vertex mode when both are set; RHW vertices get
  // no fog.
  if (rs(PGfxRenderState::FogEnable) && !rhw)
    fogMode = rs(PGfxRenderState::FogTableMode) != PGfxFogNone ? rs(PGfxRenderState::FogTableMode)
                                                                 : rs(PGfxRenderState::FogVertexMode);
  std::string d;
  auto define = [&d](const char *name, const std::string &value) { d += "#define " + std::string(name) + " " + value + "\n"; };
  auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  auto stages = [&s](PGfxStageState st) {
    std::string v;
    for (int i = 0; i < kPGfxStageCount; ++i)
      v += (i ? "," : "") + std::to_string(s.Stage(i, st));
    return v;
  };
  define("RHW", flag(rhw));
  define("LIGHTING", flag(lighting));
  define("SPECULAR_ENABLE", flag(rs(PGfxRenderState::SpecularEnable)));
  define("NORMALIZE", flag(rs(PGfxRenderState::NormalizeNormals)));
  // Vertex colours reach the material sources only with ColorVertex on and the colour present in
  // the format; otherwise the shader's Source falls back to the material.
  define("HAS_DIFFUSE", flag(colourVertex && (s.fvf & kPGfxFvfDiffuse)));
  define("HAS_SPECULAR", flag(colourVertex && (s.fvf & kPGfxFvfSpecular)));
  define("SOURCES", std::to_string(rs(PGfxRenderState::DiffuseMaterialSource)) + "," +
                        std::to_string(rs(PGfxRenderState::SpecularMaterialSource)) + "," +
                        std::to_string(rs(PGfxRenderState::AmbientMaterialSource)) + "," +
                        std::to_string(rs(PGfxRenderState::EmissiveMaterialSource)));
  // A cube texture counts as no texture, since the built-in stages sample only 2D textures.
  std::string textures;
  for (int i = 0; i < kPGfxStageCount; ++i)
    textures += std::string(i ? "," : "") + flag(s.texture[i] && !s.texture[i]->IsCube());
  define("HAS_TEXTURE", textures);
  define("COLOR_OP", stages(PGfxStageState::ColorOp));
  define("COLOR_ARG1", stages(PGfxStageState::ColorArg1));
  define("COLOR_ARG2", stages(PGfxStageState::ColorArg2));
  define("ALPHA_OP", stages(PGfxStageState::AlphaOp));
  define("ALPHA_ARG1", stages(PGfxStageState::AlphaArg1));
  define("ALPHA_ARG2", stages(PGfxStageState::AlphaArg2));
  define("TEXCOORD_INDEX", stages(PGfxStageState::TexCoordIndex));
  // Specular is added after the stages exactly when SpecularEnable is on.
  define("SPECULAR_ADD", flag(rs(PGfxRenderState::SpecularEnable)));
  define("FOG_MODE", std::to_string(fogMode));
  define("ALPHA_TEST", flag(rs(PGfxRenderState::AlphaTestEnable)));
  define("ALPHA_FUNC", std::to_string(rs(PGfxRenderState::AlphaFunc)));
  // This string is the key of the program cache, so each new combination of these values builds
  // one more program the first time it is drawn.
  return d;
}

// Indexed by the PGfxCmp value: slot 0 is unused, 1..8 map in order, and anything above falls back
// to GL_ALWAYS.
GLenum GlCompare(std::uint32_t cmp) {
  static const GLenum kMap[] = {GL_NEVER, GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return cmp < 9 ? kMap[cmp] : GL_ALWAYS;
}

// Indexed by the PGfxBlend value with slot 0 unused; 1..10 map in order, and larger values give
// GL_ONE.
GLenum GlBlend(std::uint32_t blend) {
  static const GLenum kMap[] = {GL_ONE,       GL_ZERO,      GL_ONE,           GL_SRC_COLOR,
                                GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
  return blend < 11 ? kMap[blend] : GL_ONE;
}

GLenum GlPrimitive(PGfxPrimitive type) {
  switch (type) {
  case PGfxPrimitive::PointList:
    return GL_POINTS;
  case PGfxPrimitive::LineList:
    return GL_LINES;
  case PGfxPrimitive::LineStrip:
    return GL_LINE_STRIP;
  case PGfxPrimitive::TriangleList:
    return GL_TRIANGLES;
  case PGfxPrimitive::TriangleStrip:
    return GL_TRIANGLE_STRIP;
  case PGfxPrimitive::TriangleFan:
    return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// Called only for compressed formats, so the default case is DXT5.
GLenum GlCompressed(PGfxFormat format) {
  switch (format) {
  case PGfxFormat::DXT1:
    return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
  case PGfxFormat::DXT3:
    return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
  default:
    return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
  }
}

// A GL buffer object holding what the device's buffer holds.
template <class Base> class GlBuffer : public Base {
public:
  // The device makes its context current before constructing, because this constructor issues GL
  // calls without doing so itself. The initial contents go through GL_COPY_WRITE_BUFFER, so
  // creating a buffer leaves the vertex array's array and element bindings untouched.
  template <class... Extra>
  GlBuffer(std::shared_ptr<PGfxDeviceLink> link, std::uint32_t size, Extra... extra)
      : Base(std::move(link), size, extra...) {
    glGenBuffers(1, &name_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, size, this->Data(), GL_DYNAMIC_DRAW);
  }
  ~GlBuffer() override {
    if (MakeCurrent(this->Device()))
      glDeleteBuffers(1, &name_);
  }
  GLuint Name() const { return name_; }

protected:
  // A discard reallocates the whole store with the full contents. Otherwise only the bytes from
  // offset to offset + size are replaced, read from the same offset of the CPU copy.
  void Upload(std::uint32_t offset, std::uint32_t size, bool discard) override {
    if (!MakeCurrent(this->Device()))
      return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    if (discard)
      glBufferData(GL_COPY_WRITE_BUFFER, this->Size(), this->Data(), GL_DYNAMIC_DRAW);
    else
      glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, this->Data() + offset);
  }

private:
  GLuint name_ = 0;
};

using GlVertexBuffer = GlBuffer<PGfxVertexBuffer>;
using GlIndexBuffer = GlBuffer<PGfxIndexBuffer>;

class GlTexture : public PGfxTexture {
public:
  GlTexture(std::shared_ptr<PGfxDeviceLink> link, PGfxFormat format, std::uint32_t width, std::uint32_t height,
            std::uint32_t levels, std::uint32_t faces, std::uint32_t usage);
  ~GlTexture() override;
  GLuint Name() const { return name_; }
  GLenum Target() const { return IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
  GLuint Framebuffer() const { return framebuffer_; }

protected:
  void UploadLevel(std::uint32_t face, std::uint32_t level) override;
  void LodChanged() override;

private:
  // name_ is the texture; framebuffer_ and depth_ are made only for render targets.
  GLuint name_ = 0, framebuffer_ = 0, depth_ = 0;
};

// GL state of one effect pass: its program, and alpha-test uniform locations that stay -1 when the
// pass's shader has no vec4 output. It also holds, per parameter, the uniform location and the
// serial of the value last uploaded.
struct PassProgram {
  GLuint program = 0;
  GLint alphaTest = -1, alphaFunc = -1, alphaRef = -1;
  std::vector<GLint> locations; // per effect parameter
  // Filled with all ones, so the first Use uploads every parameter whose serial differs from that
  // value.
  std::vector<std::uint64_t> uploaded;
};

class GlEffect : public PGfxEffect {
public:
  GlEffect(std::shared_ptr<PGfxDeviceLink> link, std::string name, std::shared_ptr<const PGfxEffectFile> file,
           PGfxEffectPool *pool)
      : PGfxEffect(std::move(link), std::move(name), std::move(file), pool) {}
  ~GlEffect() override;
  bool Build(std::string *errors);
  // Makes the active pass's program current with the parameters' values.
  void Use(const PGfxDeviceState &state);

private:
  // One vector per technique, holding one program per pass, in the file's order, so technique and
  // pass indices address it directly.
  std::vector<std::vector<PassProgram>> programs_;
};

// The built-in pipeline for one state: its program and the locations of
// the values that change without a new program.
struct BuiltinProgram {
  GLuint program = 0;
  // A location is -1 for a uniform this set of defines leaves unused; GL ignores uploads to -1.
  GLint worldView, projection, normalMatrix, viewport, material, power, ambient, lightCount, lightDiffuse,
      lightSpecular, lightAmbient, lightPosition, lightDirection, lightFactors, lightCone, textureFactor, fogColor,
      fog, alphaRef;
};

class GlDevice : public PGfxDevice {
public:
  GlDevice(std::unique_ptr<PGfxGlContext> context, std::uint32_t width, std::uint32_t height)
      : PGfxDevice(width, height), context_(std::move(context)) {}
  ~GlDevice() override;

  bool Init(std::string *error);
  bool Activate() { return context_->MakeCurrent(); }

  const char *BackendName() const override { return "gl"; }
  std::uint32_t MaxAnisotropy() const override { return maxAnisotropy_; }
  HRESULT ReadBackBuffer(PGfxImage *image) override;

protected:
  // Each New* makes the context current first, because the resource constructors call GL directly.
  HRESULT NewVertexBuffer(std::uint32_t length, std::uint32_t fvf,
                          std::unique_ptr<PGfxVertexBuffer> *buffer) override {
    Activate();
    *buffer = std::make_unique<GlVertexBuffer>(Link(), length, fvf);
    return S_OK;
  }
  HRESULT NewIndexBuffer(std::uint32_t length, std::unique_ptr<PGfxIndexBuffer> *buffer) override {
    Activate();
    *buffer = std::make_unique<GlIndexBuffer>(Link(), length);
    return S_OK;
  }
  HRESULT NewTexture(PGfxFormat format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                     std::uint32_t faces, std::uint32_t usage, std::unique_ptr<PGfxTexture> *texture) override {
    Activate();
    *texture = std::make_unique<GlTexture>(Link(), format, width, height, levels, faces, usage);
    return S_OK;
  }
  HRESULT NewEffect(const std::string &name, std::shared_ptr<const PGfxEffectFile> file, PGfxEffectPool *pool,
                    std::unique_ptr<PGfxEffect> *effect, std::string *errors) override;
  void Execute(const Draw &draw) override;
  void ExecuteClear(std::uint32_t flags, PGfxColor color, float z, std::uint32_t stencil) override;
  HRESULT ExecutePresent() override;
  void ExecuteSetRenderTarget(const PGfxTexture *) override {}
  HRESULT ExecuteReset(std::uint32_t width, std::uint32_t height) override;

private:
  bool MakeBackBuffer(std::uint32_t width, std::uint32_t height);
  void BindTarget();
  void ApplyRenderStates();
  void ApplyTextures();
  void ApplyBuiltin(const Draw &draw);
  void ApplyVertices(const Draw &draw);

  std::unique_ptr<PGfxGlContext> context_;
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  GLuint vertexArray_ = 0, streamVertices_ = 0, streamIndices_ = 0;
  // One sampler object per texture slot, bound to the same unit in ApplyTextures.
  GLuint samplers_[kPGfxSamplerCount] = {};
  const BuiltinProgram *Builtin(const std::string &defines, std::string *log);
  // Built-in programs keyed by their defines string; std::map keeps the returned pointers valid as
  // entries are added.
  std::map<std::string, BuiltinProgram> builtins_;
  // Stays 1 when anisotropic filtering is unsupported; otherwise it is the GL limit clamped to
  // 1..16.
  std::uint32_t maxAnisotropy_ = 1;
};

GlDevice *Owner(PGfxDevice *device) { return static_cast<GlDevice *>(device); }

// False when the resource has outlived its device, or when the context cannot be made current.
bool MakeCurrent(PGfxDevice *device) { return device && Owner(device)->Activate(); }

GlTexture::GlTexture(std::shared_ptr<PGfxDeviceLink> link, PGfxFormat format, std::uint32_t width,
                     std::uint32_t height, std::uint32_t levels, std::uint32_t faces, std::uint32_t usage)
    : PGfxTexture(std::move(link), format, width, height, levels, faces, usage) {
  glGenTextures(1, &name_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(Target(), name_);
  // Limits sampling to the levels that exist: one level gives a maximum level of 0.
  glTexParameteri(Target(), GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
  // X8R8G8B8 keeps an unused byte in the alpha place, so the swizzle reads alpha as 1 whatever it
  // holds.
  if (format == PGfxFormat::X8R8G8B8)
    glTexParameteri(Target(), GL_TEXTURE_SWIZZLE_A, GL_ONE);
  // A render target gets level-0 storage, its own depth-stencil renderbuffer, and a framebuffer
  // with both attached; it has no data to upload.
  if (usage & kPGfxUsageRenderTarget) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    return;
  }
  // Other textures upload every face and level from the CPU copy held by the base.
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t l = 0; l < levels; ++l)
      UploadLevel(f, l);
}

GlTexture::~GlTexture() {
  if (!MakeCurrent(Device()))
    return;
  glDeleteTextures(1, &name_);
  if (framebuffer_) {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
  }
}

void GlTexture::UploadLevel(std::uint32_t face, std::uint32_t level) {
  if (!MakeCurrent(Device()))
    return;
  const std::vector<std::uint8_t> &data = LevelData(static_cast<PGfxCubeFace>(face), level);
  // Face numbers follow GL's cube order +X, -X, +Y, -Y, +Z, -Z, so face 3 becomes
  // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
  const GLenum target = IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  const auto w = GLsizei(PGfxLevelSize(Width(), level)), h = GLsizei(PGfxLevelSize(Height(), level));
  // Unit 0 is used only for binding here; ApplyTextures rebinds every unit before each draw.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(Target(), name_);
  // R5G6B5 words match GL_UNSIGNED_SHORT_5_6_5, red in the top bits. The 8-bit formats are B, G,
  // R, A bytes, hence GL_BGRA.
  if (PGfxIsCompressed(Format()))
    glCompressedTexImage2D(target, GLint(level), GlCompressed(Format()), w, h, 0, GLsizei(data.size()), data.data());
  else if (Format() == PGfxFormat::R5G6B5)
    glTexImage2D(target, GLint(level), GL_RGB565, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data.data());
  else
    glTexImage2D(target, GLint(level), GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, data.data());
}

void GlTexture::LodChanged() {
  if (!MakeCurrent(Device()))
    return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(Target(), name_);
  // The base level skips finer levels: LOD 2 on a 256-pixel texture samples from the 64-pixel
  // level down.
  glTexParameteri(Target(), GL_TEXTURE_BASE_LEVEL, GLint(GetLod()));
}

GlEffect::~GlEffect() {
  if (!MakeCurrent(Device()))
    return;
  for (auto &technique : programs_)
    for (PassProgram &pass : technique)
      glDeleteProgram(pass.program);
}

bool GlEffect::Build(std::string *errors) {
  const PGfxEffectFile &file = File();
  for (const PGfxEffectTechnique &technique : file.techniques) {
    programs_.emplace_back();
    for (const PGfxEffectPass &pass : technique.passes) {
      std::string log;
      PassProgram p;
      p.program = BuildProgram(pass.vertexSource, WithAlphaTest(pass.fragmentSource), &log);
      if (!p.program) {
        *errors = "technique " + technique.name + ", pass " + pass.name + ", " + log;
        // Programs built before the failure stay in programs_, and the destructor deletes them.
        return false;
      }
      // glUniform1i needs the program current. Texture units are fixed per parameter, so they are
      // set once here, and Use skips texture parameters.
      glUseProgram(p.program);
      p.alphaTest = glGetUniformLocation(p.program, "pgfx_alphaTest");
      p.alphaFunc = glGetUniformLocation(p.program, "pgfx_alphaFunc");
      p.alphaRef = glGetUniformLocation(p.program, "pgfx_alphaRef");
      for (const Parameter &param : Parameters()) {
        const GLint location = glGetUniformLocation(p.program, param.desc.name.c_str());
        p.locations.push_back(location);
        if (param.textureUnit >= 0 && location >= 0)
          glUniform1i(location, param.textureUnit);
      }
      p.uploaded.assign(Parameters().size(), ~std::uint64_t(0));
      programs_.back().push_back(std::move(p));
    }
  }
  return true;
}

void GlEffect::Use(const PGfxDeviceState &state) {
  std::uint32_t technique = 0;
  // programs_ is indexed by position, so the current technique's index is found by comparing each
  // technique in turn.
  while (technique < TechniqueCount() && GetTechnique(technique) != GetCurrentTechnique())
    ++technique;
  // Without a matching technique or an active pass, nothing is bound and the previous program
  // stays in use.
  if (technique == TechniqueCount() || ActivePassIndex() < 0)
    return;
  PassProgram &p = programs_[technique][ActivePassIndex()];
  glUseProgram(p.program);
  // The device's alpha-test state changes independently of the effect, so these three uniforms are
  // set on every use.
  glUniform1i(p.alphaTest, state.Render(PGfxRenderState::AlphaTestEnable) != 0);
  glUniform1i(p.alphaFunc, GLint(state.Render(PGfxRenderState::AlphaFunc)));
  glUniform1f(p.alphaRef, float(state.Render(PGfxRenderState::AlphaRef)));
  const auto &params = Parameters();
  std::vector<GLint> ints;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Parameter &param = params[i];
    const GLint location = p.locations[i];
    // Skips parameters this pass does not use, textures, and values whose serial equals the one
    // last uploaded to this pass. Serials are kept per pass because uniform values belong to a
    // program.
    if (location < 0 || param.textureUnit >= 0 || p.uploaded[i] == param.value->serial)
      continue;
    p.uploaded[i] = param.value->serial;
    const float *v = param.value->floats.data();
    const auto n = GLsizei(param.desc.elements);
    switch (param.desc.type) {
    case PGfxParameterType::Float:
      glUniform1fv(location, n, v);
      break;
    case PGfxParameterType::Vec2:
      glUniform2fv(location, n, v);
      break;
    case PGfxParameterType::Vec3:
      glUniform3fv(location, n, v);
      break;
    case PGfxParameterType::Vec4:
      glUniform4fv(location, n, v);
      break;
    case PGfxParameterType::Mat4:
      glUniformMatrix4fv(location, n, GL_FALSE, v);
      break;
    case PGfxParameterType::Int:
    case PGfxParameterType::Bool:
      // Int and bool values are held as floats and converted to ints for the upload.
      ints.assign(param.value->floats.begin(), param.value->floats.end());
      glUniform1iv(location, n, ints.data());
      break;
    default:
      break;
    }
  }
}

GlDevice::~GlDevice() {
  // Without a current context the GL names are left alone.
  if (!Activate())
    return;
  for (auto &[defines, builtin] : builtins_)
    glDeleteProgram(builtin.program);
  glDeleteSamplers(kPGfxSamplerCount, samplers_);
  glDeleteBuffers(1, &streamVertices_);
  glDeleteBuffers(1, &streamIndices_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteRenderbuffers(1, &colour_);
  glDeleteRenderbuffers(1, &depth_);
}

bool GlDevice::Init(std::string *error) {
  // epoxy reports the version times ten, so 3.3 is 33.
  if (epoxy_gl_version() < 33)
    return *error = "OpenGL " + std::to_string(epoxy_gl_version()) + " is older than 3.3", false;
  if (!epoxy_has_gl_extension("GL_ARB_clip_control"))
    return *error = "OpenGL lacks GL_ARB_clip_control", false;
  if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
    return *error = "OpenGL lacks GL_EXT_texture_compression_s3tc", false;
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
      epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
    GLfloat most = 1;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &most);
    // A reported 16.0 gives 16; values below 1 or above 16 are clamped.
    maxAnisotropy_ = std::clamp<std::uint32_t>(std::uint32_t(most), 1, 16);
  }
  // Rows are stored top-down and depth runs 0..1, as the engine's matrices
  // and texture coordinates expect; clockwise on screen is the front.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glFrontFace(GL_CW);
  // Uploads and reads use tightly packed rows, so odd widths such as a 3-pixel R5G6B5 row of 6
  // bytes are not padded to 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGenVertexArrays(1, &vertexArray_);
  // One vertex array stays bound for the device's lifetime; ApplyVertices re-specifies its
  // attributes on each draw.
  glBindVertexArray(vertexArray_);
  glGenBuffers(1, &streamVertices_);
  glGenBuffers(1, &streamIndices_);
  glGenSamplers(kPGfxSamplerCount, samplers_);
  if (!MakeBackBuffer(BackBufferWidth(), BackBufferHeight()))
    return *error = "the back buffer's framebuffer is incomplete", false;
  std::string log;
  // Building the program for the initial state here makes a pipeline that cannot compile fail
  // device creation instead of the first draw.
  if (!Builtin(BuiltinDefines(State()), &log))
    return *error = "the built-in pipeline does not build: " + log, false;
  // Any GL error raised during the steps above fails Init.
  return glGetError() == GL_NO_ERROR || (*error = "OpenGL reported an error while starting", false);
}

const BuiltinProgram *GlDevice::Builtin(const std::string &defines, std::string *log) {
  auto found = builtins_.find(defines);
  if (found != builtins_.end())
    return &found->second;
  // #version must come first, so the defines follow it, and both shaders get the same ones.
  const std::string head = "#version 330 core\n" + defines;
  BuiltinProgram b;
  b.program = BuildProgram(head + kPGfxBuiltinVertex, head + PGfxBuiltinFragment(), log);
  if (!b.program)
    return nullptr;
  auto at = [&b](const char *name) { return glGetUniformLocation(b.program, name); };
  b.worldView = at("u_worldView");
  b.projection = at("u_projection");
  b.normalMatrix = at("u_normalMatrix");
  b.viewport = at("u_viewport");
  b.material = at("u_material");
  b.power = at("u_power");
  b.ambient = at("u_ambient");
  b.lightCount = at("u_lightCount");
  b.lightDiffuse = at("u_lightDiffuse");
  b.lightSpecular = at("u_lightSpecular");
  b.lightAmbient = at("u_lightAmbient");
  b.lightPosition = at("u_lightPosition");
  b.lightDirection = at("u_lightDirection");
  b.lightFactors = at("u_lightFactors");
  b.lightCone = at("u_lightCone");
  b.textureFactor = at("u_textureFactor");
  b.fogColor = at("u_fogColor");
  b.fog = at("u_fog");
  b.alphaRef = at("u_alphaRef");
  glUseProgram(b.program);
  // Unit i is sampled through u_texture i, matching stage i.
  for (int i = 0; i < 3; ++i)
    glUniform1i(glGetUniformLocation(b.program, ("u_texture" + std::to_string(i)).c_str()), i);
  // Map nodes do not move, so the returned pointer stays valid as more programs are cached.
  return &builtins_.emplace(defines, b).first->second;
}

bool GlDevice::MakeBackBuffer(std::uint32_t width, std::uint32_t height) {
  // Names are created once; a reset only reallocates their storage at the new size.
  if (!framebuffer_) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlDevice::BindTarget() {
  // The target is treated as a GlTexture; a null target selects the back buffer.
  const auto *target = static_cast<const GlTexture *>(State().renderTarget);
  glBindFramebuffer(GL_FRAMEBUFFER, target ? target->Framebuffer() : framebuffer_);
  const PGfxViewport &v = State().viewport;
  // Under the clip control set in Init, row 0 holds the top of the image, so v.y counts rows from
  // the top.
  glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
  glDepthRange(v.minZ, v.maxZ);
}

HRESULT GlDevice::NewEffect(const std::string &name, std::shared_ptr<const PGfxEffectFile> file,
                            PGfxEffectPool *pool, std::unique_ptr<PGfxEffect> *effect, std::string *errors) {
  // A context that cannot be made current is reported as a lost device. A build failure returns
  // E_FAIL with the log in errors and leaves effect unset.
  if (!Activate())
    return D3DERR_DEVICELOST;
  auto created = std::make_unique<GlEffect>(Link(), name, std::move(file), pool);
  if (!created->Build(errors))
    return E_FAIL;
  *effect = std::move(created);
  return S_OK;
}

void GlDevice::ApplyRenderStates() {
  const PGfxDeviceState &s = State();
  auto rs = [&s](PGfxRenderState r) { return s.Render(r); };
  if (rs(PGfxRenderState::ZEnable))
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  glDepthMask(rs(PGfxRenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  glDepthFunc(GlCompare(rs(PGfxRenderState::ZFunc)));
  if (rs(PGfxRenderState::AlphaBlendEnable)) {
    glEnable(GL_BLEND);
    glBlendFunc(GlBlend(rs(PGfxRenderState::SrcBlend)), GlBlend(rs(PGfxRenderState::DestBlend)));
  } else {
    glDisable(GL_BLEND);
  }
  // Init made clockwise the front, so culling counter-clockwise triangles is GL_BACK and culling
  // clockwise ones is GL_FRONT.
  const std::uint32_t cull = rs(PGfxRenderState::CullMode);
  if (cull == PGfxCullNone) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(cull == PGfxCullCCW ? GL_BACK : GL_FRONT);
  }
  const std::uint32_t mask = rs(PGfxRenderState::ColorWriteEnable);
  // With bits 1 red, 2 green, 4 blue and 8 alpha, a mask of 0x7 writes colour but keeps the stored
  // alpha.
  glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
}

void GlDevice::ApplyTextures() {
  const PGfxDeviceState &s = State();
  // Every slot is rebound on each draw, empty ones to 0. Both targets are set, so a unit never
  // keeps a texture of the other kind from an earlier draw.
  for (int i = 0; i < kPGfxSamplerCount; ++i) {
    const auto *texture = static_cast<const GlTexture *>(s.texture[i]);
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, texture && !texture->IsCube() ? texture->Name() : 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture && texture->IsCube() ? texture->Name() : 0);
    if (!texture)
      continue;
    auto ss = [&s, i](PGfxSamplerState st) { return s.Sampler(i, st); };
    auto wrap = [](std::uint32_t a) {
      return a == PGfxAddressClamp ? GL_CLAMP_TO_EDGE : a == PGfxAddressMirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
    };
    // Sampler objects override each texture's own filter and wrap parameters, so the device state
    // alone decides them.
    const GLuint sampler = samplers_[i];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(ss(PGfxSamplerState::AddressU)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(ss(PGfxSamplerState::AddressV)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap(ss(PGfxSamplerState::AddressW)));
    const std::uint32_t mag = ss(PGfxSamplerState::MagFilter), min = ss(PGfxSamplerState::MinFilter);
    const std::uint32_t mip = ss(PGfxSamplerState::MipFilter);
    // Linear and anisotropic magnification both give GL_LINEAR.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag >= PGfxFilterLinear ? GL_LINEAR : GL_NEAREST);
    const bool linear = min >= PGfxFilterLinear;
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    // With no mip filter, minification ignores mip levels. Min Linear with mip Point gives
    // GL_LINEAR_MIPMAP_NEAREST, and mip Linear picks the _MIPMAP_LINEAR variant.
    if (mip == PGfxFilterPoint)
      minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip >= PGfxFilterLinear)
      minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    // Set only when GL reported a limit above 1. When either filter is anisotropic, the amount is
    // the state's MaxAnisotropy capped by that limit (state 16 on a limit of 8 gives 8); otherwise
    // it is 1, which turns it off.
    if (maxAnisotropy_ > 1) {
      const bool anisotropic = min == PGfxFilterAnisotropic || mag == PGfxFilterAnisotropic;
      const float amount = anisotropic ? float(std::min(ss(PGfxSamplerState::MaxAnisotropy), maxAnisotropy_)) : 1.0f;
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, amount);
    }
    glBindSampler(GLuint(i), sampler);
  }
}

void GlDevice::ApplyBuiltin(const Draw &) {
  const PGfxDeviceState &s = State();
  auto rs = [&s](PGfxRenderState r) { return s.Render(r); };
  std::string log;
  const BuiltinProgram *b = Builtin(BuiltinDefines(s), &log);
  // When the shaders for this state do not build, the reason is logged and no built-in uniforms
  // are set.
  if (!b) {
    GetLog().Print(1, "Graphics device: the built-in pipeline does not build for this state: %s\n", log.c_str());
    return;
  }
  glUseProgram(b->program);
  const glm::mat4 view = ToGlm(s.Transform(PGfxTransform::View));
  // World then View in row-vector terms is glm's view * world; lighting and fog depth are computed
  // in this view space.
  const glm::mat4 worldView = view * ToGlm(s.Transform(PGfxTransform::World));
  // The inverse transpose keeps normals perpendicular to their surfaces under non-uniform scale.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(worldView)));
  glUniformMatrix4fv(b->worldView, 1, GL_FALSE, &worldView[0][0]);
  // The projection is uploaded as its bytes, which already have glm's layout.
  glUniformMatrix4fv(b->projection, 1, GL_FALSE, &s.Transform(PGfxTransform::Projection).m[0][0]);
  glUniformMatrix3fv(b->normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
  glUniform4f(b->viewport, float(s.viewport.x), float(s.viewport.y), float(s.viewport.width),
              float(s.viewport.height));
  const PGfxMaterial &m = s.material;
  // The order matches u_material: diffuse, ambient, specular, emissive.
  const PGfxColorValue material[4] = {m.diffuse, m.ambient, m.specular, m.emissive};
  glUniform4fv(b->material, 4, &material[0].r);
  glUniform1f(b->power, m.power);
  const glm::vec4 ambient = Unpack(rs(PGfxRenderState::Ambient));
  glUniform4fv(b->ambient, 1, &ambient[0]);
  // lightCount is -1 when this program does not use the uniform, as when lighting is compiled out;
  // then no light arrays are built.
  if (b->lightCount >= 0) {
    std::vector<glm::vec4> diffuse, specular, ambientLight, position, direction, factors;
    std::vector<glm::vec2> cone;
    for (int i = 0; i < kPGfxMaxLights; ++i) {
      // Only enabled lights are packed, in slot order, so shader index i is the i-th enabled
      // light, not slot i.
      if (!s.lightEnabled[i])
        continue;
      const PGfxLight &l = s.light[i];
      diffuse.emplace_back(l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a);
      specular.emplace_back(l.specular.r, l.specular.g, l.specular.b, l.specular.a);
      ambientLight.emplace_back(l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a);
      // Positions (w 1) take the view's translation and directions (w 0) do not, giving the
      // view-space values the shader works in.
      const glm::vec4 p = view * glm::vec4(l.position.x, l.position.y, l.position.z, 1);
      const glm::vec4 d = view * glm::vec4(l.direction.x, l.direction.y, l.direction.z, 0);
      // The type rides in position.w and the range in direction.w, fitting the shader's vec4
      // arrays.
      position.emplace_back(glm::vec3(p), float(l.type));
      direction.emplace_back(glm::vec3(d), l.range);
      factors.emplace_back(l.attenuation0, l.attenuation1, l.attenuation2, l.falloff);
      // Half-angle cosines: theta = pi / 3 gives cos(pi / 6) ≈ 0.866, the inner edge the shader
      // compares against.
      cone.emplace_back(std::cos(l.theta / 2), std::cos(l.phi / 2));
    }
    const auto n = GLsizei(diffuse.size());
    glUniform1i(b->lightCount, n);
    // With no enabled lights the arrays stay empty and are not uploaded; the shader's loop then
    // runs zero times.
    if (n) {
      glUniform4fv(b->lightDiffuse, n, &diffuse[0][0]);
      glUniform4fv(b->lightSpecular, n, &specular[0][0]);
      glUniform4fv(b->lightAmbient, n, &ambientLight[0][0]);
      glUniform4fv(b->lightPosition, n, &position[0][0]);
      glUniform4fv(b->lightDirection, n, &direction[0][0]);
      glUniform4fv(b->lightFactors, n, &factors[0][0]);
      glUniform2fv(b->lightCone, n, &cone[0][0]);
    }
  }
  const glm::vec4 factor = Unpack(rs(PGfxRenderState::TextureFactor));
  glUniform4fv(b->textureFactor, 1, &factor[0]);
  const glm::vec4 fogColour = Unpack(rs(PGfxRenderState::FogColor));
  glUniform3fv(b->fogColor, 1, &fogColour[0]);
  glUniform3f(b->fog, s.RenderFloat(PGfxRenderState::FogStart), s.RenderFloat(PGfxRenderState::FogEnd),
              s.RenderFloat(PGfxRenderState::FogDensity));
  // AlphaRef stays on the 0..255 scale that PGfxPassesAlphaTest compares against.
  glUniform1f(b->alphaRef, float(rs(PGfxRenderState::AlphaRef)));
}

void GlDevice::ApplyVertices(const Draw &draw) {
  const std::uint32_t fvf = State().fvf;
  std::uintptr_t base = 0;
  // A bound vertex buffer is read from draw.bufferOffset. Vertices in user memory are copied into
  // the stream buffer on every draw, vertexSpan times stride bytes.
  if (draw.buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<const GlVertexBuffer *>(draw.buffer)->Name());
    base = draw.bufferOffset;
  } else {
    glBindBuffer(GL_ARRAY_BUFFER, streamVertices_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(draw.vertexSpan) * draw.stride, draw.vertices, GL_STREAM_DRAW);
  }
  const auto stride = GLsizei(draw.stride);
  std::uintptr_t at = base;
  // Each present member takes the next bytes in FVF order. For kPGfxFvfMesh the offsets are 0, 12,
  // 24, 28, 32 and 40 within a 48-byte stride.
  auto attribute = [&](GLuint location, bool present, GLint size, GLenum type, GLboolean normalised,
                       std::uintptr_t bytes) {
    if (present) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, size, type, normalised, stride, reinterpret_cast<const void *>(at));
      at += bytes;
    } else {
      glDisableVertexAttribArray(location);
    }
  };
  const bool rhw = fvf & kPGfxFvfXyzRhw;
  attribute(0, true, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, rhw ? 16 : 12);
  attribute(1, fvf & kPGfxFvfNormal, 3, GL_FLOAT, GL_FALSE, 12);
  // GL_BGRA as the size reads the B, G, R, A bytes of a little-endian 0xAARRGGBB colour into r, g,
  // b, a, normalised to 0..1.
  attribute(2, fvf & kPGfxFvfDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  attribute(3, fvf & kPGfxFvfSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
  // Tex1 or Tex2 supplies the first pair; only Tex2 supplies the second.
  attribute(4, fvf & (kPGfxFvfTex1 | kPGfxFvfTex2), 2, GL_FLOAT, GL_FALSE, 8);
  attribute(5, fvf & kPGfxFvfTex2, 2, GL_FLOAT, GL_FALSE, 8);
  // These are the constant values that disabled arrays supply: no normal, white diffuse, black
  // specular and zero coordinates. Enabled arrays ignore them.
  glVertexAttrib3f(1, 0, 0, 0);
  glVertexAttrib4f(2, 1, 1, 1, 1);
  glVertexAttrib4f(3, 0, 0, 0, 0);
  glVertexAttrib2f(4, 0, 0);
  glVertexAttrib2f(5, 0, 0);
}

void GlDevice::Execute(const Draw &draw) {
  if (!Activate())
    return;
  BindTarget();
  ApplyRenderStates();
  ApplyTextures();
  // A bound effect replaces the built-in program; the render states and textures set above apply
  // to both.
  if (const PGfxEffect *effect = BoundEffect())
    static_cast<GlEffect *>(const_cast<PGfxEffect *>(effect))->Use(State());
  else
    ApplyBuiltin(draw);
  ApplyVertices(draw);
  const GLenum mode = GlPrimitive(draw.type);
  if (!draw.indices) {
    // Non-indexed draws start at draw.first in the bound vertices.
    glDrawArrays(mode, GLint(draw.first), GLsizei(draw.count));
    return;
  }
  if (draw.buffer) {
    // Indices are 16-bit, so the first index becomes a byte offset of first * 2, and baseVertex is
    // added to every index read.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<const GlIndexBuffer *>(State().indices)->Name());
    glDrawElementsBaseVertex(mode, GLsizei(draw.count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void *>(std::uintptr_t(draw.first) * 2), draw.baseVertex);
  } else {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
    // Indices in user memory are uploaded on each draw, 2 bytes apiece, and drawn from offset 0.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(draw.count) * 2, draw.indices, GL_STREAM_DRAW);
    glDrawElements(mode, GLsizei(draw.count), GL_UNSIGNED_SHORT, nullptr);
  }
}

void GlDevice::ExecuteClear(std::uint32_t flags, PGfxColor color, float z, std::uint32_t stencil) {
  if (!Activate())
    return;
  BindTarget();
  const PGfxViewport &v = State().viewport;
  // The scissor confines the clear to the viewport; without it glClear would cover the whole
  // target.
  glEnable(GL_SCISSOR_TEST);
  glScissor(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
  GLbitfield bits = 0;
  if (flags & kPGfxClearTarget) {
    const glm::vec4 c = Unpack(color);
    // glClear honours the write masks, so the masks of the cleared buffers are opened here; the
    // next draw's ApplyRenderStates sets the colour and depth masks again.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c.r, c.g, c.b, c.a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kPGfxClearZBuffer) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & kPGfxClearStencil) {
    glStencilMask(0xFF);
    glClearStencil(GLint(stencil));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  glClear(bits);
  glDisable(GL_SCISSOR_TEST);
}

HRESULT GlDevice::ExecutePresent() {
  if (!Activate())
    return D3DERR_DEVICELOST;
  if (!context_->HasWindow()) {
    // Offscreen there is nothing to show; the flush submits the queued work.
    glFlush();
    return S_OK;
  }
  const auto w = GLint(BackBufferWidth()), h = GLint(BackBufferHeight());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Destination y runs from h to 0, flipping rows, because the back buffer holds the image's top
  // at row 0 while the window's framebuffer shows row 0 at the bottom.
  glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  context_->Swap();
  // Rebinds the back buffer so later GL calls do not land in the window's framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return S_OK;
}

HRESULT GlDevice::ExecuteReset(std::uint32_t width, std::uint32_t height) {
  if (!Activate())
    return D3DERR_DEVICELOST;
  if (!MakeBackBuffer(width, height))
    return D3DERR_OUTOFVIDEOMEMORY;
  // The window is resized only after the back buffer has been reallocated.
  context_->Resize(width, height);
  return S_OK;
}

HRESULT GlDevice::ReadBackBuffer(PGfxImage *image) {
  if (!image)
    return D3DERR_INVALIDCALL;
  if (!Activate())
    return D3DERR_DEVICELOST;
  const PGfxTexture *target = State().renderTarget;
  // Reads whichever target is current, at its full size rather than the viewport.
  const std::uint32_t w = target ? target->Width() : BackBufferWidth();
  const std::uint32_t h = target ? target->Height() : BackBufferHeight();
  glBindFramebuffer(GL_FRAMEBUFFER, target ? static_cast<const GlTexture *>(target)->Framebuffer() : framebuffer_);
  image->width = w;
  image->height = h;
  // Four bytes per pixel: 640 x 480 needs 1,228,800 bytes, with the image's top row first.
  image->rgba.resize(std::size_t(w) * h * 4);
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, image->rgba.data());
  // glGetError also returns errors raised before the read, and any of them gives E_FAIL.
  return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

} // namespace

std::unique_ptr<PGfxDevice> PGfxCreateGlDevice(const PGfxDeviceOptions &options, std::string *error) {
  // options.window selects an SDL window; otherwise the device is offscreen on EGL. On any failure
  // the reason is left in error and null is returned.
  std::unique_ptr<PGfxGlContext> context = options.window
                                                ? PGfxCreateSdlContext(options.width, options.height, options.title, error)
                                                : PGfxCreateEglContext(error);
  if (!context)
    return nullptr;
  auto device = std::make_unique<GlDevice>(std::move(context), options.width, options.height);
  if (!device->Init(error))
    return nullptr;
  return device;
}
