/*
 * Opens a gl device on a window, draws an orange quad over a dark blue clear, reads pixels back,
 * then presents and resizes.
 */
#include "GfxScene.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The gl device on an SDL2 window draws with the same code as offscreen.
TEST(GlWindow, DrawsPresentsAndReadsBack) {
  ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 1);
  PGfxDeviceOptions options;
  options.backend = "gl";
  // Asks for an on-screen window and forces the gl backend.
  options.window = true;
  options.width = 64;
  options.height = 48;
  auto device = PGfxCreateDevice(options);
  ASSERT_TRUE(device) << "no OpenGL window";
  device->SetRenderState(PGfxRenderState::Lighting, 0);
  device->SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpSelectArg1);
  device->SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgDiffuse);
  ASSERT_EQ(S_OK, device->Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFF000040u, 1.0f, 0));
  ASSERT_EQ(S_OK, DrawScreenQuad(*device, ScreenQuad(0, 0, 32, 24, 0xFFFF8000u)));
  PGfxImage frame;
  ASSERT_EQ(S_OK, device->ReadBackBuffer(&frame));
  // (4,4) lies inside the orange quad, and (40,40) lies outside it in the clear.
  EXPECT_EQ(255, frame.Pixel(4, 4)[0]);
  EXPECT_EQ(128, frame.Pixel(4, 4)[1]);
  EXPECT_EQ(64, frame.Pixel(40, 40)[2]);
  EXPECT_EQ(S_OK, device->Present());
  // A Reset after Present must resize the back buffer to 80 by 60.
  ASSERT_EQ(S_OK, device->Reset(80, 60));
  ASSERT_EQ(S_OK, device->ReadBackBuffer(&frame));
  EXPECT_EQ(80u, frame.width);
}
