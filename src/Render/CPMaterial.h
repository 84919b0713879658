#pragma once

#include "Render/CPEffect.h"
#include "Render/CPTextureBlock.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"

#include <cstdint>
#include <string>

class PRender;

// Materials from this type on draw in screen pixels over the frame, in the
// order their objects were submitted: interfaces, their texts and cursors.
constexpr int kScreenMaterialType = 200;

// An effect with a texture block and a material type: what a batch is drawn
// with.
class CPMaterial : public CPManagedObject {
public:
  CPMaterial(int type, CPEffect *effect, CPTextureBlock *block);
  ~CPMaterial() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPMaterial); }
  std::string GetTypeName() const override;

  int GetType() const { return type_; }
  CPEffect *GetEffect() const { return effect_.Get(); }
  CPTextureBlock *GetTextureBlock() const { return block_.Get(); }
  PRender *GetRender() const { return render_; }

private:
  PRender *render_;
  CPSmartPointer<CPEffect> effect_;
  CPSmartPointer<CPTextureBlock> block_;
  std::int32_t type_;
};
