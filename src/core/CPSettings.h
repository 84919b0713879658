#pragma once

#include "core/CPDator.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// The tunable settings: type, name and built-in default, in registration order.
#define VELBROOK_SETTINGS(X)                                                                       \
  X(float, aniso, 0.0f)                                                                            \
  X(int, screenWidth, 640)                                                                         \
  X(int, screenHeight, 480)                                                                        \
  X(int, screenBPP, 16)                                                                            \
  X(int, fullScreen, 0)                                                                            \
  X(int, weight_div, 0)                                                                            \
  X(int, static, 0)                                                                                \
  X(int, rolling, 0)                                                                               \
  X(int, texlod, -1)                                                                               \
  X(int, quadlevels, 0)                                                                            \
  X(int, bboxes, 0)                                                                                \
  X(int, channels, 2)                                                                              \
  X(int, frequency, 22050)                                                                         \
  X(int, bitrate, 8)                                                                               \
  X(float, soundVolume, 0.5f)                                                                      \
  X(float, musicVolume, 0.5f)                                                                      \
  X(float, mouse, 0.0f)                                                                            \
  X(float, plane, 0.5f)                                                                            \
  X(int, cam_speed, 0)                                                                             \
  X(int, distance, 200)                                                                            \
  X(int, startmenu, 1)                                                                             \
  X(float, friction, 0.2f)                                                                         \
  X(float, restitution, 0.0f)                                                                      \
  X(int, shadows, 1)                                                                               \
  X(int, bloom, 1)                                                                                 \
  X(int, lensflare, 1)                                                                             \
  X(int, dust, 1)                                                                                  \
  X(int, wheel, 1)                                                                                 \
  X(int, psystems, 25)                                                                             \
  X(int, weather, 1)                                                                               \
  X(int, blur, 1)                                                                                  \
  X(int, contrast, 1)

// The process-wide variables, read directly by the code that uses them.
#define VELBROOK_DECLARE_SETTING(type, name, def) extern type g_##name;
VELBROOK_SETTINGS(VELBROOK_DECLARE_SETTING)
#undef VELBROOK_DECLARE_SETTING

// Binds every setting to its name for config.cfg.
class CPSettings : public CPManagedObject {
public:
  static constexpr std::uint32_t kBuckets = 193;

  CPSettings();
  ~CPSettings() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPSettings); }
  std::string GetTypeName() const override { return "CPSettings"; }

  static CPSettings *Instance() { return instance_; }
  static std::uint32_t Hash(const std::string &name);
  // Puts every variable back to its built-in default.
  static void RestoreDefaults();

  // A name registered again replaces the map's dator.
  void RegisterSetting(const std::string &name, CPDator *dator);
  CPDator *Find(const std::string &name) const;
  // Names in the order Save writes them.
  std::vector<std::string> Names() const;

  // Writes "name = value\r\n" for every setting, bucket by bucket.
  bool Save(const std::string &fileName) const;
  // Applies each line "name = value" whose name is registered. Values that do
  // not parse leave the variable alone; unknown names are ignored. Returns
  // false when the file cannot be read.
  bool Load(const std::string &fileName);

private:
  struct Entry {
    std::string name;
    CPSmartPointer<CPDator> dator;
  };
  static CPSettings *instance_;
  std::vector<std::list<Entry>> buckets_;
  std::vector<CPDator *> owned_;
};
