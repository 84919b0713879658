#pragma once

#include "world/CPMath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A scene to look at, one statement a line ("//" comments):
//   size W H                          frame size in pixels
//   camera EX EY EZ TX TY TZ FOV      eye, target, vertical field of view (degrees)
//   ambient R G B                     0 ... 1
//   sun DX DY DZ R G B                a directional light
//   fog START END 0xAARRGGBB          linear fog
//   floor EFFECT TEXTURE X Y Z W D    a quad lying flat, centred at X Y Z
//   wall EFFECT TEXTURE X Y Z W H     an upright quad facing −y, its foot at X Y Z
//   sprite EFFECT TEXTURE X Y Z SIZE 0xAARRGGBB
//   loading PERCENT                   the loading screen instead of the scene
struct CPSceneFile {
  struct Item {
    enum Kind { kFloor, kWall, kSprite } kind = kFloor;
    std::string effect, texture;
    CPVector3 at{0.0f};
    float width = 1.0f, height = 1.0f;
    std::uint32_t colour = 0xFFFFFFFFu;
  };
  struct Sun {
    CPVector3 direction{0.0f, 0.0f, -1.0f};
    CPVector3 colour{1.0f};
  };

  static constexpr std::uint32_t kMaxSize = 4096;
  static constexpr std::size_t kMaxItems = 10000;

  std::uint32_t width = 320, height = 240;
  CPVector3 eye{0.0f, -6.0f, 3.0f}, target{0.0f};
  float fov = 60.0f;
  CPVector3 ambient{0.25f};
  std::vector<Sun> suns;
  bool fog = false;
  float fogStart = 0.0f, fogEnd = 0.0f;
  std::uint32_t fogColour = 0xFF000000u;
  int loading = -1;
  std::vector<Item> items;
};

// False with "line N: why" for text that is not a scene.
bool ParseSceneFile(const void *data, std::size_t size, CPSceneFile &scene, std::string &error);
