/*
 * Builds and animates a lens flare interface. Load reads the flare records from a file, scales
 * them to the screen and creates one window per record, all sharing the first record's texture.
 * Update fades a single shared alpha towards the source's visibility, then places and tints each
 * window along the line from the source through the screen centre. records_ and windows_ are
 * matched by index, so Load must run before Update. SetLensFlare is the script entry that loads
 * the level flare and hands it to the level.
 */
#include "interface/CPLensFlare.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRenderObject.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/PClock.h"
#include "race/CPLevel.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <algorithm>
#include <memory>

namespace {

// Computes source + factor * (screen / 2 - source) / 50 - half in 64 bits, then clamps the result
// back to 32 bits. For example, factor 100, screen 1024, source 112 and half 16 give 100 * 400 /
// 50 = 800, then 800 + 112 - 16 = 896, which is the mirror of the source minus the half size.
std::int32_t Along(std::int32_t factor, std::int32_t screen, std::int32_t source, std::int32_t half) {
  const std::int64_t v = static_cast<std::int64_t>(factor) * (static_cast<std::int64_t>(screen / 2) - source) / 50 +
                         source - half;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Replaces the top byte with the truncated alpha; FadeFlareAlpha keeps alpha within 0 to 255, so
// the shifted value fits.
std::uint32_t WithAlpha(std::uint32_t colour, float alpha) {
  return (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
}

} // namespace

CPFlarePlace PlaceFlareElement(const CPFlareRecord &record, std::int32_t sourceX, std::int32_t sourceY,
                               std::int32_t screenWidth, std::int32_t screenHeight) {
  return {Along(record.factor, screenWidth, sourceX, record.halfWidth),
          Along(record.factor, screenHeight, sourceY, record.halfHeight)};
}

float FadeFlareAlpha(float alpha, bool visible, float step) {
  return visible ? std::min(255.0f, alpha + step) : std::max(0.0f, alpha - step);
}

CPLensFlare::~CPLensFlare() = default;

// Old elements, records and window pointers are cleared first, so a reload leaves no stale windows
// behind.
void CPLensFlare::Load(const std::string &name, int materialTypeOffset) {
  SetInterfaceName(name);
  Clear();
  records_.clear();
  windows_.clear();
  const std::string path = FlareFilePath(name);
  CPFileReader file(path, false);
  if (FAILED(file.Load()))
    GetLog().Print(0, "Lens flare: \"%s\" does not read; the flare stays empty\n", path.c_str());
  else
    records_ = ReadFlareRecords(file.Data(), file.Size(), g_screenWidth, g_screenHeight);
  // With no records, the buffers are still rebuilt over the now empty element set.
  if (records_.empty()) {
    RebuildBuffers();
    return;
  }
  // One texture for every element: the first line's.
  CPMaterialManager *materials = CPMaterialManager::Instance();
  if (materials && GetBatch())
    GetBatch()->SetMaterial(
        materials->GetMaterial(kMaterialType + materialTypeOffset, kEffect, {records_.front().texture}));

  const float screenWidth = static_cast<float>(g_screenWidth), screenHeight = static_cast<float>(g_screenHeight);
  // Sizes and texture offsets are scaled again by the record's scale factors, and the halves are
  // kept for placement. windows_ keeps raw pointers while AddElement takes ownership, so those
  // pointers stay valid as long as the interface holds its elements.
  for (std::size_t i = 0; i < records_.size(); ++i) {
    CPFlareRecord &r = records_[i];
    const std::int32_t width = TruncateToInt(static_cast<double>(r.sizeWidth) * r.scaleX);
    const std::int32_t height = TruncateToInt(static_cast<double>(r.sizeHeight) * r.scaleY);
    r.halfWidth = width / 2;
    r.halfHeight = height / 2;
    const std::int32_t tx = TruncateToInt(static_cast<double>(r.textureX) * r.scaleX);
    const std::int32_t ty = TruncateToInt(static_cast<double>(r.textureY) * r.scaleY);
    auto window = std::make_unique<CPWindow>(this);
    window->InitFromParams(std::to_string(i), screenWidth * r.scaleX * 1.2f, screenHeight * r.scaleY * 1.6f, 0.0f,
                           0.0f, static_cast<float>(width), static_cast<float>(height), static_cast<float>(tx),
                           static_cast<float>(ty), static_cast<float>(width), static_cast<float>(height));
    window->SetColour(r.colour);
    // Starts at the origin; Update moves it every frame.
    window->SetPosition(0.0f, 0.0f);
    windows_.push_back(window.get());
    AddElement(std::move(window));
  }
  RebuildBuffers();
}

void CPLensFlare::Update() {
  // The multimedia timer's whole reading: in effect the flare snaps on and off.
  alpha_ = FadeFlareAlpha(alpha_, visible_, static_cast<float>(GetMilliseconds()) * 0.05f);
  // Index i pairs each window with the record Load built it from.
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    const CPFlarePlace at = PlaceFlareElement(records_[i], sourceX_, sourceY_, g_screenWidth, g_screenHeight);
    windows_[i]->SetPosition(static_cast<float>(at.x), static_cast<float>(at.y));
    windows_[i]->SetColour(WithAlpha(records_[i].colour, alpha_));
  }
  // Buffers are rebuilt after each repositioning, before the base interface update.
  RebuildBuffers();
  CPInterface::Update();
}

namespace {

// The three script numbers are scaled by 10 into the flare's world point, so (1, 2, 3) becomes
// (10, 20, 30). Each call loads a fresh flare and passes its ownership to the level.
int SetLensFlare(lua_State *L) {
  const CPVector3 point(10.0f * static_cast<float>(NumberArg(L, 1)), 10.0f * static_cast<float>(NumberArg(L, 2)),
                        10.0f * static_cast<float>(NumberArg(L, 3)));
  CPLevel *level = CPLevel::Instance();
  if (!level) {
    GetLog().Print(0, "SetLensFlare: there is no level to hold the flare\n");
    return 0;
  }
  auto flare = std::make_unique<CPLensFlare>();
  flare->Load(CPLensFlare::kLevelFlare, CPLensFlare::kLevelMaterialOffset);
  level->SetLensFlare(std::move(flare), point);
  return 0;
}

} // namespace

void RegisterLensFlareFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "rendering: lens flare", {{"SetLensFlare", SetLensFlare}});
}
