/*
 * Renders fixed batches of indexed, textured triangles offscreen through an EGL context and reads
 * each frame back as RGBA bytes. Create builds a Loop and runs Init once, which uploads every
 * batch, the shader program and the view-projection matrix. DrawFrame then redraws all batches in
 * list order into the same framebuffer each time it is called. The destructor frees the GL objects
 * in that context before the context itself goes.
 */
#include "platform/gfx/PGfxGlReference.h"

#include "platform/gfx/gl/PGfxGlContext.h"

#include <epoxy/gl.h>

namespace {

const char kVertex[] = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 a_diffuse;
layout(location = 4) in vec2 a_texcoord0;
uniform mat4 u_viewProjection;
out vec4 v_diffuse;
out vec2 v_uv;
void main() {
  v_diffuse = a_diffuse;
  v_uv = a_texcoord0;
  gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

const char kFragment[] = R"(#version 330 core
in vec4 v_diffuse;
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = texture(u_texture, v_uv) * v_diffuse; }
)";

// Compile status is not checked here; a failed shader shows up only as the link failure checked in
// Init.
GLuint Compile(GLenum kind, const char *source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

class Loop : public PGfxGlReferenceLoop {
public:
  // The GL names belong to context_, so it must be current to delete them; if Init failed before a
  // context existed there is nothing to free. Members are destroyed after this body, so the
  // context outlives these deletes.
  ~Loop() override {
    if (!context_ || !context_->MakeCurrent())
      return;
    for (const Batch &b : batches_) {
      glDeleteBuffers(2, b.buffers);
      glDeleteTextures(1, &b.texture);
    }
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(2, renderbuffers_);
  }

  bool Init(std::uint32_t width, std::uint32_t height, const PGfxMatrix &viewProjection,
            const std::vector<PGfxReferenceBatch> &batches, std::string *error) {
    context_ = PGfxCreateEglContext(error);
    if (!context_)
      return false;
    width_ = width;
    height_ = height;
    // Flips y in the window transform and maps depth to 0..1; because the flip reverses winding,
    // clockwise triangles become front faces.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    glGenRenderbuffers(2, renderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    // Colour and depth-stencil use the frame size; DrawFrame reads back exactly this area.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
    program_ = glCreateProgram();
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked)
      return *error = "the reference shaders do not link", false;
    glUseProgram(program_);
    // The matrix and sampler unit are set once here, since nothing else uses this program.
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_viewProjection"), 1, GL_FALSE, &viewProjection.m[0][0]);
    glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    for (const PGfxReferenceBatch &source : batches) {
      Batch b;
      b.count = GLsizei(source.indices.size());
      glGenBuffers(2, b.buffers);
      glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
      // The vertex array's size() is passed as the byte count.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(source.vertices.size()), source.vertices.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, b.buffers[1]);
      // Indices are 16-bit, so the byte count is twice the index count: 300 indices give 600
      // bytes.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(source.indices.size() * 2), source.indices.data(), GL_STATIC_DRAW);
      glGenTextures(1, &b.texture);
      glBindTexture(GL_TEXTURE_2D, b.texture);
      // Nearest filtering with no mipmaps; the default minification filter needs mipmaps, and
      // without them the texture would be incomplete and sample as black.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(source.textureWidth), GLsizei(source.textureHeight), 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, source.textureBgra.data());
      batches_.push_back(b);
    }
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    glEnableVertexAttribArray(4);
    // glGetError returns a flag raised by any earlier call in Init; when one is set, error is
    // filled and false is returned.
    return glGetError() == GL_NO_ERROR || (*error = "OpenGL reported an error while loading", false);
  }

  // The result of MakeCurrent is not checked here.
  void DrawFrame(PGfxImage *frame) override {
    context_->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, GLsizei(width_), GLsizei(height_));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    for (const Batch &b : batches_) {
      glBindTexture(GL_TEXTURE_2D, b.texture);
      glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
      // Each vertex is 48 bytes: position at offset 0, diffuse bytes at 24, texture coordinate at
      // 32.
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void *>(0));
      // Size GL_BGRA reads the four colour bytes in B, G, R, A order, normalised to 0..1.
      glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 48, reinterpret_cast<const void *>(24));
      glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<const void *>(32));
      // This binding is stored in the bound vertex array, so it stays in effect for
      // glDrawElements.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffers[1]);
      glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
    }
    frame->width = width_;
    frame->height = height_;
    // Four bytes per pixel: 640 by 480 gives 1,228,800 bytes.
    frame->rgba.resize(std::size_t(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(width_), GLsizei(height_), GL_RGBA, GL_UNSIGNED_BYTE, frame->rgba.data());
  }

private:
  // buffers[0] holds vertices, buffers[1] the 16-bit indices; count is the number of indices.
  struct Batch {
    GLuint buffers[2] = {};
    GLuint texture = 0;
    GLsizei count = 0;
  };
  std::unique_ptr<PGfxGlContext> context_;
  std::uint32_t width_ = 0, height_ = 0;
  GLuint framebuffer_ = 0, renderbuffers_[2] = {}, program_ = 0, vertexArray_ = 0;
  std::vector<Batch> batches_;
};

} // namespace

std::unique_ptr<PGfxGlReferenceLoop> PGfxGlReferenceLoop::Create(std::uint32_t width, std::uint32_t height,
                                                                 const PGfxMatrix &viewProjection,
                                                                 const std::vector<PGfxReferenceBatch> &batches,
                                                                 std::string *error) {
  auto loop = std::make_unique<Loop>();
  // On failure, error is set and the Loop is destroyed here, freeing whatever Init had already
  // made.
  if (!loop->Init(width, height, viewProjection, batches, error))
    return nullptr;
  return loop;
}
