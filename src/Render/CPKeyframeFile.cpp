/*
 * Reads and writes keyframe tracks in one binary layout: a track count, then for each track a
 * length-prefixed name, a key count, and the keys as raw 52-byte records.
 */
#include "Render/CPKeyframeFile.h"

#include "Render/CPCheckedReader.h"
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPStringUtils.h"

bool CPKeyframeFile::Read(CPFileReader &file) {
  tracks.clear();
  CPCheckedReader in(file);
  // A track is at least its name length and its key count.
  std::int64_t count = in.Count(8, "tracks");
  if (count < 0)
    return false;
  tracks.reserve(static_cast<std::size_t>(count));
  for (std::int64_t t = 0; t < count; ++t) {
    CPKeyframeTrack track;
    if (!in.String(track.name, "track name"))
      return false;
    // Names are lower-cased before storing, so two names that differ only in case read as the same
    // name.
    ToLower(track.name);
    // Checked against sizeof(CPKeyframe), so 10 keys need 520 bytes left.
    std::int64_t keys = in.Count(sizeof(CPKeyframe), "keys");
    if (keys < 0)
      return false;
    track.keys.resize(static_cast<std::size_t>(keys));
    // A raw copy into the resized vector. Write emits the same bytes, so the two must keep the
    // same layout.
    if (!in.Read(track.keys.data(), track.keys.size() * sizeof(CPKeyframe), "keys"))
      return false;
    tracks.push_back(std::move(track));
  }
  return true;
}

void CPKeyframeFile::Write(CPFileWriter &out) const {
  out.WriteInt(static_cast<std::int32_t>(tracks.size()));
  for (const CPKeyframeTrack &track : tracks) {
    out.WriteString(track.name);
    out.WriteInt(static_cast<std::int32_t>(track.keys.size()));
    out.Write(track.keys.data(), track.keys.size() * sizeof(CPKeyframe));
  }
}
