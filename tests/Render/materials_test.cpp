/*
 * Gtest cases for the effect, material and texture managers. Names are cache keys, options after a
 * comma included, and a missing or broken file falls back to simple.fx, error.fx or error.tga
 * while staying filed under the requested name. The ",shared" option places an effect in a
 * parameter pool whose first member sets the shared handles. Textures are checked for size, mip
 * levels, the texlod setting, the jpg lookup for an absent tga and cube loading, with
 * RenderFixture supplying the device, the log and a temporary game folder.
 */
#include "RenderFixture.h"

#include "Render/CPDeviceListener.h"

namespace {

using MaterialsTest = RenderFixture;

// Both managers are process-wide instances reached through Instance().
CPEffectManager &Effects() { return *CPEffectManager::Instance(); }
CPTextureManager &Textures() { return *CPTextureManager::Instance(); }

// Effect source split into @vertex, @fragment, @technique and @pass sections; the fragment stage
// samples tex0, tex1 and tex3, leaving tex2 out, and reads time.
const char *const kTexturedEffect = R"(@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 g_mWorldViewProjection;
void main() { gl_Position = g_mWorldViewProjection * vec4(a_position, 1.0); }
@fragment
uniform sampler2D tex0, tex1, tex3;
uniform float time;
out vec4 c;
void main() { c = texture(tex0, vec2(time)) + texture(tex1, vec2(0)) + texture(tex3, vec2(0)); }
@technique Main
@pass P0
)";

} // namespace

TEST_F(MaterialsTest, EffectsAreSharedByTheirWholeName) {
  CPEffect *a = Effects().GetEffect("simple.fx");
  EXPECT_EQ(Effects().GetEffect("simple.fx"), a);
  // The option is part of the key, so the shared variant is a separate effect.
  CPEffect *shared = Effects().GetEffect("simple.fx,shared");
  EXPECT_NE(shared, a);
  ASSERT_TRUE(a->GetEffect());
  EXPECT_EQ(a->GetTypeName(), "CPEffect - simple.fx");
  EXPECT_EQ(shared->GetTypeName(), "CPEffect - simple.fx,shared");
}

TEST_F(MaterialsTest, AMissingEffectFileIsSimpleFxUnderTheRequestedName) {
  // No nowhere.fx exists; the effect compiles simple.fx but keeps the requested name, and the log
  // stays free of DXError.
  CPMaterial *m = materials->GetMaterial(0, "nowhere.fx", {"error.tga"});
  CPEffect *e = m->GetEffect();
  ASSERT_TRUE(e->GetEffect());
  EXPECT_EQ(e->GetName(), "nowhere.fx");
  EXPECT_EQ(e->GetEffect()->Name(), "Data\\Effects\\simple.fx");
  EXPECT_EQ(m->GetTypeName(), "CPMaterial - nowhere.fx");
  EXPECT_EQ(log.find("DXError"), std::string::npos) << log;
}

TEST_F(MaterialsTest, ABrokenEffectIsErrorFxAndIsNotCompiledTwice) {
  // One file whose GLSL does not compile and one with an unknown @state.
  Write("Data/Effects/broken.fx", "@technique Main\n@pass P0\n@vertex\nvoid main() { this is not glsl\n");
  Write("Data/Effects/badstate.fx", "@technique Main\n@pass P0\n@state Fogginess on\n");
  for (const char *name : {"broken.fx", "badstate.fx"}) {
    log.clear();
    CPEffect *e = Effects().GetEffect(name);
    EXPECT_EQ(e->GetName(), "error.fx") << name;
    EXPECT_NE(log.find("DXError"), std::string::npos) << name;
    EXPECT_NE(log.find(name), std::string::npos) << log;
    log.clear();
    // The second request hits the cache: the same effect, with nothing logged.
    EXPECT_EQ(Effects().GetEffect(name), e);
    EXPECT_TRUE(log.empty()) << log;
  }
}

TEST_F(MaterialsTest, TextureHandlesStopAtTheFirstMissingNumber) {
  Write("Data/Effects/tex013.fx", kTexturedEffect);
  CPEffect *e = Effects().GetEffect("tex013.fx");
  ASSERT_TRUE(e->GetEffect()) << log;
  // tex0 and tex1 are found, tex2 is absent, so the walk stops and tex3 is never taken.
  ASSERT_EQ(e->GetTextureHandles().size(), 2u);
  EXPECT_EQ(e->GetTextureHandles()[0], e->GetEffect()->GetParameterByName("tex0"));
  EXPECT_EQ(e->GetTextureHandles()[1], e->GetEffect()->GetParameterByName("tex1"));
  EXPECT_EQ(e->GetTimeHandle(), e->GetEffect()->GetParameterByName("time"));
  // simple.fx has no time uniform, so its handle is null.
  EXPECT_EQ(Effects().GetEffect("simple.fx")->GetTimeHandle(), nullptr);
}

TEST_F(MaterialsTest, TheFirstSharedEffectFixesTheSharedParameters) {
  // No shared effect exists until the first ",shared" request; a plain effect does not make one.
  EXPECT_EQ(Effects().GetSharedEffect(), nullptr);
  Effects().GetEffect("simple.fx");
  EXPECT_EQ(Effects().GetSharedEffect(), nullptr);
  CPEffect *first = Effects().GetEffect("simple.fx,shared");
  ASSERT_EQ(Effects().GetSharedEffect(), first->GetEffect());
  const PGfxHandle wvp = Effects().GetSharedHandle(kWorldViewProjection);
  EXPECT_EQ(wvp, first->GetEffect()->GetParameterByName("g_mWorldViewProjection"));
  EXPECT_EQ(Effects().GetSharedHandle(kCameraPos), nullptr); // simple.fx has none
  // A later shared effect joins the pool without changing the shared effect or its handles.
  CPEffect *second = Effects().GetEffect("holey.fx,shared");
  EXPECT_EQ(Effects().GetSharedEffect(), first->GetEffect());
  EXPECT_EQ(Effects().GetSharedHandle(kWorldViewProjection), wvp);

  // One value through the pool reaches every pooled effect.
  PGfxMatrix m;
  // Row 3, column 0 is flat element 12 of the 16 floats read back below.
  m.m[3][0] = 7.0f;
  ASSERT_TRUE(SUCCEEDED(first->GetEffect()->SetMatrix(wvp, m)));
  float read[16] = {};
  PGfxEffect *other = second->GetEffect();
  ASSERT_TRUE(SUCCEEDED(other->GetFloatArray(other->GetParameterByName("g_mWorldViewProjection"), read, 16)));
  EXPECT_EQ(read[12], 7.0f);
}

TEST_F(MaterialsTest, MaterialsAreSharedByTypeEffectAndTextures) {
  // The first argument is the material type; equal type, effect and texture list give the same
  // material.
  CPMaterial *a = materials->GetMaterial(3, "simple.fx", {"error.tga", "load.tga"});
  EXPECT_EQ(materials->GetMaterial(3, "simple.fx", {"error.tga", "load.tga"}), a);
  CPMaterial *b = materials->GetMaterial(4, "simple.fx", {"error.tga", "load.tga"});
  EXPECT_NE(b, a);
  EXPECT_EQ(b->GetEffect(), a->GetEffect());
  // The texture block is shared across types when the textures match in order.
  EXPECT_EQ(b->GetTextureBlock(), a->GetTextureBlock());
  // The same textures in the other order make a new block.
  CPMaterial *c = materials->GetMaterial(3, "simple.fx", {"load.tga", "error.tga"});
  EXPECT_NE(c->GetTextureBlock(), a->GetTextureBlock());
  // a, b and c are three materials over two texture blocks.
  EXPECT_EQ(materials->Materials().size(), 3u);
  EXPECT_EQ(Textures().BlockCount(), 2u);
  EXPECT_EQ(a->GetRender(), render.get());
}

TEST_F(MaterialsTest, TexturesAreSharedByNameWithTheirOptions) {
  CPTexture *t = Textures().GetTexture("load.tga");
  EXPECT_EQ(Textures().GetTexture("load.tga"), t);
  EXPECT_EQ(t->GetTypeName(), "CPTexture - load.tga");
  EXPECT_EQ(t->GetWidth(), 4u);
  EXPECT_EQ(t->GetHeight(), 16u);
  ASSERT_TRUE(t->GetTexture());
  // load.tga is 4 x 16, so the chain halves 16 down to 1: 16, 8, 4, 2, 1 makes 5 levels.
  EXPECT_EQ(t->GetTexture()->Levels(), 5u);
  // ",nomip" loads a second texture with a single level.
  CPTexture *single = Textures().GetTexture("load.tga,nomip");
  EXPECT_NE(single, t);
  EXPECT_EQ(single->GetTexture()->Levels(), 1u);
  EXPECT_TRUE(Textures().FindTexture("video"));
  EXPECT_TRUE(Textures().FindTexture("video1"));
}

TEST_F(MaterialsTest, AnAbsentTgaIsLookedForAsJpg) {
  // Only sky.jpg exists, a copy of the 256-wide back2.jpg.
  std::filesystem::copy_file(dir.Path() / "Data/Textures/back2.jpg", dir.Path() / "Data/Textures/sky.jpg");
  CPTexture *t = Textures().GetTexture("sky.tga");
  // The texture keeps its requested .tga name.
  EXPECT_EQ(t->GetName(), "sky.tga");
  EXPECT_EQ(t->GetWidth(), 256u);
}

TEST_F(MaterialsTest, MissingOrDamagedImagesAreErrorTgaUnderTheirName) {
  Write("Data/Textures/noise.png", std::string(100, 'x'));
  std::string dds = "DDS ";
  dds.resize(128, '\0');
  dds[4] = 124;
  dds[12] = 0x10; // height 4096 with no pixel data behind it
  dds[16] = 0x10;
  Write("Data/Textures/huge.dds", dds);
  // A real picture cut short: its decoder would fill the rest with zeros.
  const std::string load = TempDir::Read(dir.Path() / "Data/Textures/load.tga");
  ASSERT_GT(load.size(), 40u);
  // The first half of load.tga's bytes.
  Write("Data/Textures/cut.tga", load.substr(0, load.size() / 2));
  for (const char *name : {"absent.tga", "noise.png", "huge.dds", "cut.tga"}) {
    CPTexture *t = Textures().GetTexture(name);
    EXPECT_EQ(t->GetName(), "error.tga") << name;
    EXPECT_EQ(t->GetWidth(), 8u) << name;
    // The fallback is filed under the requested name, so FindTexture finds it there.
    EXPECT_EQ(Textures().FindTexture(name), t) << name;
  }
}

TEST_F(MaterialsTest, TheTexlodSettingChoosesTheMostDetailedLevel) {
  // With g_texlod 2 a mipped texture starts at level 2, while a ",nomip" one only has level 0.
  g_texlod = 2;
  EXPECT_EQ(Textures().GetTexture("back2.jpg")->GetTexture()->GetLod(), 2u);
  EXPECT_EQ(Textures().GetTexture("back2.jpg,nomip")->GetTexture()->GetLod(), 0u);
}

TEST_F(MaterialsTest, ACubeNameMakesASecondSeparateCubeTexture) {
  // A DXT1 cube map of 4 x 4 faces, one level.
  std::string dds = "DDS ";
  auto u32 = [&](std::uint32_t v) { dds.append(reinterpret_cast<const char *>(&v), 4); };
  u32(124);
  u32(0x1 | 0x2 | 0x4 | 0x1000);
  u32(4);
  u32(4);
  u32(8);
  u32(0);
  u32(1);
  for (int i = 0; i < 11; ++i)
    u32(0);
  u32(32);
  u32(0x4);
  dds += "DXT1";
  for (int i = 0; i < 5; ++i)
    u32(0);
  u32(0x1000 | 0x8);
  u32(0x200 | 0xFC00);
  u32(0);
  u32(0);
  u32(0);
  dds += std::string(6 * 8, '\x55');
  Write("Data/Textures/room.dds", dds);
  // The ",cube" option asks for a cube texture, and the name with the option is its key.
  CPTexture *cube = Textures().GetTexture("room.dds,cube");
  ASSERT_EQ(cube->GetName(), "room.dds,cube") << log;
  EXPECT_TRUE(cube->IsCube());
  ASSERT_TRUE(cube->GetTexture());
  EXPECT_TRUE(cube->GetTexture()->IsCube());
  // A cube texture offers no 2D view.
  EXPECT_EQ(cube->Get2D(), nullptr);
  // Without the option the same file makes a separate texture.
  CPTexture *flat = Textures().GetTexture("room.dds");
  EXPECT_NE(flat, cube);
}

TEST_F(MaterialsTest, ALostDeviceReachesEffectsAndTheyComeBackOnReset) {
  CPEffect *e = Effects().GetEffect("simple.fx");
  ASSERT_TRUE(e->GetEffect());
  device->LoseDevice();
  // The device is lost first and the listeners told after; the effect reports lost until the reset
  // is passed on.
  CPDeviceListener::NotifyLostDevice();
  EXPECT_TRUE(e->GetEffect()->IsLost());
  ASSERT_TRUE(SUCCEEDED(device->Reset()));
  CPDeviceListener::NotifyResetDevice();
  EXPECT_FALSE(e->GetEffect()->IsLost());
}

TEST_F(MaterialsTest, WithoutEffectFilesTheEffectHasNothingCompiled) {
  // With simple.fx and error.fx both removed, no fallback can compile.
  for (const char *f : {"Data/Effects/simple.fx", "Data/Effects/error.fx"})
    Remove(f);
  CPEffect *e = Effects().GetEffect("gone.fx");
  EXPECT_EQ(e->GetEffect(), nullptr);
  // Even the empty effect is cached under its name.
  EXPECT_EQ(Effects().GetEffect("gone.fx"), e);
}
