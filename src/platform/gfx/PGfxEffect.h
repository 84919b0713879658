#pragma once

#include "core/CPResult.h"
#include "platform/gfx/PGfxTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PGfxDevice;
class PGfxTexture;
struct PGfxDeviceLink;
struct PGfxEffectFile;
struct PGfxEffectPass;

// Names a parameter or a technique of an effect; null when there is none.
using PGfxHandle = const void *;

enum class PGfxParameterType { Float, Vec2, Vec3, Vec4, Mat4, Int, Bool, Texture2D, TextureCube };

struct PGfxParameterDesc {
  std::string name;
  PGfxParameterType type = PGfxParameterType::Float;
  std::uint32_t elements = 1; // array length
};

// One value of a parameter: floats (ints and bools as floats) or a texture.
struct PGfxParameterValue {
  std::vector<float> floats;
  const PGfxTexture *texture = nullptr;
  std::uint64_t serial = 0; // changes with every write
};

// Parameters of the same name and declaration in effects of one pool share
// one value: setting it through any of them sets it for all.
class PGfxEffectPool {
public:
  PGfxEffectPool();
  ~PGfxEffectPool();
  PGfxEffectPool(const PGfxEffectPool &) = delete;
  PGfxEffectPool &operator=(const PGfxEffectPool &) = delete;

  // The shared value of that parameter, created on first use; null when a
  // parameter of that name was declared differently before.
  PGfxParameterValue *Share(const PGfxParameterDesc &desc);
  // Drops a texture that is going from every value that holds it.
  void ForgetTexture(const PGfxTexture *texture);

private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
};

enum : std::uint32_t {
  kPGfxEffectDontSaveState = 1, // End leaves the passes' device states as they are
};

// An effect file: techniques made of passes, each pass with its device
// states and a shader pair; the shaders' uniforms are the parameters.
class PGfxEffect {
public:
  virtual ~PGfxEffect();
  PGfxEffect(const PGfxEffect &) = delete;
  PGfxEffect &operator=(const PGfxEffect &) = delete;

  const std::string &Name() const { return name_; }

  PGfxHandle GetParameterByName(const std::string &name) const;
  std::uint32_t ParameterCount() const { return static_cast<std::uint32_t>(params_.size()); }
  PGfxHandle GetParameter(std::uint32_t index) const;
  const PGfxParameterDesc *GetParameterDesc(PGfxHandle parameter) const;

  // Matrices are D3DX matrices (row vectors); in GLSL `m * v` gives v · M.
  HRESULT SetFloat(PGfxHandle parameter, float value);
  HRESULT SetInt(PGfxHandle parameter, int value);
  HRESULT SetBool(PGfxHandle parameter, bool value);
  HRESULT SetVector(PGfxHandle parameter, const PGfxVector4 &value);
  HRESULT SetMatrix(PGfxHandle parameter, const PGfxMatrix &value);
  // Writes count floats from the start of the parameter (arrays included).
  HRESULT SetFloatArray(PGfxHandle parameter, const float *values, std::uint32_t count);
  HRESULT SetTexture(PGfxHandle parameter, const PGfxTexture *texture);
  // Reads up to count floats; fails for textures and unknown handles.
  HRESULT GetFloatArray(PGfxHandle parameter, float *values, std::uint32_t count) const;
  const PGfxTexture *GetTexture(PGfxHandle parameter) const;
  const PGfxParameterValue *GetValue(PGfxHandle parameter) const;

  std::uint32_t TechniqueCount() const;
  PGfxHandle GetTechnique(std::uint32_t index) const;
  PGfxHandle GetTechniqueByName(const std::string &name) const;
  std::string GetTechniqueName(PGfxHandle technique) const;
  // The first technique after `previous` (null: from the start); every
  // technique of a created effect has built. Null when there is none.
  PGfxHandle FindNextValidTechnique(PGfxHandle previous) const;
  HRESULT SetTechnique(PGfxHandle technique);
  PGfxHandle GetCurrentTechnique() const { return technique_; }

  // Begin reports the pass count of the current technique. Between
  // BeginPass and EndPass the device draws with that pass; CommitChanges
  // hands parameter changes made inside a pass to the device.
  HRESULT Begin(std::uint32_t *passes, std::uint32_t flags);
  HRESULT BeginPass(std::uint32_t pass);
  HRESULT CommitChanges();
  HRESULT EndPass();
  HRESULT End();

  // A lost device: the effect refuses to begin until reset.
  void OnLostDevice();
  void OnResetDevice();
  bool IsLost() const { return lost_; }

  // The pass being drawn, for the device. Null outside BeginPass/EndPass.
  const PGfxEffectPass *ActivePass() const;
  std::int32_t ActivePassIndex() const { return activePass_; }

  struct Parameter {
    PGfxParameterDesc desc;
    PGfxParameterValue *value = nullptr; // own or the pool's
    std::int32_t textureUnit = -1;       // texture parameters, in declaration order
  };
  const std::vector<Parameter> &Parameters() const { return params_; }
  const std::string &TechniqueName() const;

  // Called as a texture goes: effects and pools stop holding it.
  static void ForgetTexture(const PGfxTexture *texture);

protected:
  PGfxEffect(std::shared_ptr<PGfxDeviceLink> link, std::string name, std::shared_ptr<const PGfxEffectFile> file,
             PGfxEffectPool *pool);
  PGfxDevice *Device() const;
  const PGfxEffectFile &File() const { return *file_; }

private:
  const Parameter *Find(PGfxHandle parameter) const;
  Parameter *Find(PGfxHandle parameter);
  HRESULT Write(PGfxHandle parameter, const float *values, std::uint32_t count);
  void ApplyPassStates();

  std::shared_ptr<PGfxDeviceLink> link_;
  std::string name_;
  std::shared_ptr<const PGfxEffectFile> file_;
  std::vector<Parameter> params_;
  std::vector<std::unique_ptr<PGfxParameterValue>> ownValues_;
  PGfxHandle technique_ = nullptr;
  bool begun_ = false;
  bool saveState_ = true;
  bool lost_ = false;
  std::int32_t activePass_ = -1;
  struct SavedStates;
  std::unique_ptr<SavedStates> saved_;
};
