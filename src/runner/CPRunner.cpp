/*
 * Runs the engine headless from the command line: ParseRunOptions turns arguments into RunOptions,
 * then RunEngine enters the game folder, starts the engine, looks up and starts the named scripts
 * and drives the task loop one pass per frame. Only when PNG or video output is asked does it open
 * an offscreen host, whose frame listener hands each drawn frame to a FrameRecorder; otherwise the
 * kernel's tasks run directly. Sound is mixed into a loopback device each pass, and the exit
 * status combines script failures with recording failures.
 */
#include "runner/CPRunner.h"

#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPStringUtils.h"
#include "host/CPHost.h"
#include "launcher/CPStartup.h"
#include "Sound/CNSoundManager.h"
#include "platform/audio/PAudioDevice.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxImage.h"
#include "platform/record/PVideoWriter.h"
#include "script/CPScriptManager.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

bool ParseCount(const std::string &text, long &value) {
  // A '-' anywhere is refused because strtol would accept a negative count; errno catches values
  // too large for long and the end check refuses trailing text.
  if (text.empty() || !IsInteger(text) || text.find('-') != std::string::npos)
    return false;
  errno = 0;
  char *end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseSeconds(const std::string &text, double &value) {
  if (text.empty())
    return false;
  errno = 0;
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Accepts any finite non-negative number strtod reads in full, including 0 and forms like
  // "1e-2"; inf, nan and negatives are refused.
  return errno == 0 && *end == '\0' && std::isfinite(value) && value >= 0;
}

// A started script is running while the kernel holds it and it has neither
// ended nor been asked to end.
bool IsRunning(const CPKernel &kernel, const CPLuaScript *script) {
  // A script still scheduled but asked to end counts as stopped, so the run loop does not wait on
  // it.
  return kernel.Contains(script) && !script->IsFinished() && !script->CanKill();
}

// Writes the frames the host draws: PNGs into a folder, a video.
class FrameRecorder {
public:
  // Must run before Take: it keeps the host, makes the PNG folder when missing and opens the video
  // at the back buffer's size.
  bool Open(const RunOptions &options, CPHost &host, std::string &why) {
    host_ = &host;
    folder_ = options.pngFolder;
    every_ = options.pngEvery;
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(folder_, ec);
      if (!std::filesystem::is_directory(folder_)) {
        why = "cannot make the folder " + folder_ + (ec ? ": " + ec.message() : "");
        return false;
      }
    }
    if (!options.videoFile.empty()) {
      const PGfxDevice *device = host.Device();
      // The rounded reciprocal of the frame time, 60 when that is 0, clamped to 1..240: dt 1/30
      // gives 30, dt 10 rounds to 0 and becomes 1.
      int fps = static_cast<int>(std::lround(options.frameSeconds > 0 ? 1.0 / options.frameSeconds : 60.0));
      video_ = PVideoWriter::Open(options.videoFile, static_cast<int>(device->BackBufferWidth()),
                                  static_cast<int>(device->BackBufferHeight()), std::clamp(fps, 1, 240), why);
      if (!video_) {
        why = "cannot record " + options.videoFile + ": " + why;
        return false;
      }
    }
    return true;
  }

  // False once a frame cannot be written (said on standard error).
  bool Take(std::uint64_t frame) {
    // Frames count from 1, so with every 3 the PNGs are frames 1, 4, 7 and so on.
    bool png = !folder_.empty() && (frame - 1) % static_cast<std::uint64_t>(every_) == 0;
    if (!png && !video_)
      return true;
    PGfxImage image;
    // Both outputs need the pixels, so a failed read stops all recording.
    if (FAILED(host_->Device()->ReadBackBuffer(&image)))
      return Fail("the graphics device has no pixels to read (VELBROOK_GFX=null?)");
    // The screen is opaque; what translucent screens leave in the target's
    // alpha would show as holes in the pictures.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
      image.rgba[i] = 255;
    if (png) {
      std::string path = (std::filesystem::path(folder_) / FramePngName(frame)).string();
      if (!PGfxWritePng(path, image))
        return Fail("cannot write " + path);
    }
    std::string why;
    if (video_ && !video_->AddFrame(image.rgba.data(), why))
      return Fail(why);
    return true;
  }

  // False after any earlier frame failure, even when the video itself closes.
  bool Close() {
    std::string why;
    if (video_ && !video_->Close(why))
      return Fail(why);
    return !failed_;
  }

  bool Failed() const { return failed_; }

private:
  // Only the first failure is printed; the flag is what the run loop polls through Failed.
  bool Fail(const std::string &why) {
    if (!failed_)
      std::fprintf(stderr, "velbrook-run: recording stopped: %s\n", why.c_str());
    failed_ = true;
    return false;
  }

  CPHost *host_ = nullptr;
  std::string folder_;
  long every_ = 1;
  std::unique_ptr<PVideoWriter> video_;
  bool failed_ = false;
};

} // namespace

std::string FramePngName(unsigned long long frame) {
  char name[32];
  // Six digits, zero-padded: frame 1 gives frame000001.png; larger numbers just grow wider.
  std::snprintf(name, sizeof name, "frame%06llu.png", frame);
  return name;
}

const char *RunUsage() {
  return "usage: velbrook-run [--game DIR] [--frames N] [--dt SECONDS] [--png DIR [--every N]]\n"
         "                    [--video FILE] SCRIPT...\n"
         "Runs the engine without a window in the game folder DIR (default: the current\n"
         "directory): loads Data\\Scripts\\list.dat, starts the named scripts (names as in\n"
         "list.dat) in the order given and runs the task loop, one pass per frame.\n"
         "\n"
         "  --game DIR      the game folder\n"
         "  --frames N      stop after N passes (default: when no started script runs,\n"
         "                  at most 100000 passes)\n"
         "  --dt SECONDS    the frame time GetDeltaTime reads (default 1/60)\n"
         "  --png DIR       draw each frame offscreen and write every Nth one to DIR as\n"
         "                  frame000001.png, ... (DIR is made when missing)\n"
         "  --every N       with --png: every Nth frame, from the first (default 1)\n"
         "  --video FILE    draw each frame offscreen into a video (.mp4, .mkv or .avi) at\n"
         "                  1/dt frames a second\n"
         "  --help          show this text\n"
         "\n"
         "Scripts print to standard output; script errors and log reports go to standard\n"
         "error. Exit status: 0 when every started script ended without an error, 1 when\n"
         "one failed, 2 on bad usage, an unknown script or a missing game folder.\n";
}

bool ParseRunOptions(const std::vector<std::string> &args, RunOptions &options, std::string &why) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    // An option written as --name=value is split at the first '=', and take then uses that value
    // instead of the next argument.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasValue = true;
    }
    auto take = [&](std::string &out) {
      if (hasValue) {
        out = value;
        return true;
      }
      if (i + 1 >= args.size()) {
        why = arg + " needs a value";
        return false;
      }
      // Otherwise the following argument is consumed whatever it looks like, so "--game --frames"
      // makes "--frames" the folder.
      out = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--game") {
      if (!take(options.gameFolder))
        return false;
    } else if (arg == "--frames") {
      std::string text;
      if (!take(text))
        return false;
      if (!ParseCount(text, options.frames)) {
        why = "--frames needs a whole number of passes, not \"" + text + "\"";
        return false;
      }
      options.framesGiven = true;
    } else if (arg == "--dt") {
      std::string text;
      if (!take(text))
        return false;
      if (!ParseSeconds(text, options.frameSeconds)) {
        why = "--dt needs a number of seconds, not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--png" || arg == "--video") {
      std::string &out = arg == "--png" ? options.pngFolder : options.videoFile;
      if (!take(out))
        return false;
      if (out.empty()) {
        why = arg + " needs a name";
        return false;
      }
    } else if (arg == "--every") {
      std::string text;
      if (!take(text))
        return false;
      // Zero is refused since every Nth frame needs N of at least 1.
      if (!ParseCount(text, options.pngEvery) || options.pngEvery < 1) {
        why = "--every needs a whole number of frames from 1, not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--") {
      // Every argument after "--" is a script name, even one starting with '-'.
      for (++i; i < args.size(); ++i)
        options.scripts.push_back(args[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      why = "unknown option " + arg;
      return false;
    } else {
      // Anything else, a lone "-" included, is a script name.
      options.scripts.push_back(arg);
    }
  }
  // --help alone is valid, so the missing-script check is skipped when help was asked.
  if (!options.help && options.scripts.empty()) {
    why = "no script to run";
    return false;
  }
  return true;
}

int RunEngine(const RunOptions &options) {
  // Later paths such as Data\Scripts\list.dat are relative to the game folder, so a failed change
  // is a usage error.
  if (::chdir(options.gameFolder.c_str()) != 0) {
    std::fprintf(stderr, "velbrook-run: cannot use the game folder %s: %s\n",
                 options.gameFolder.c_str(), std::strerror(errno));
    return kRunBadUsage;
  }

  StartEngine(stderr);
  // Drawing costs; the plain run opens no devices at all.
  std::unique_ptr<CPHost> host;
  FrameRecorder recorder;
  if (!options.pngFolder.empty() || !options.videoFile.empty()) {
    host = std::make_unique<CPHost>();
    CPHostOptions hostOptions;
    // With VELBROOK_GFX unset the host is asked for "gl"; when it is set the options keep their
    // defaults.
    if (!std::getenv("VELBROOK_GFX"))
      hostOptions.gfxBackend = "gl";
    std::string why;
    if (!host->Open(hostOptions, why)) {
      std::fprintf(stderr, "velbrook-run: cannot draw offscreen: %s\n", why.c_str());
      return kRunScriptFailed;
    }
    if (!recorder.Open(options, *host, why)) {
      std::fprintf(stderr, "velbrook-run: %s\n", why.c_str());
      return kRunBadUsage;
    }
    // Take's result is dropped here; the loop sees a failure through recorder.Failed.
    host->SetFrameListener([&recorder](std::uint64_t frame) { recorder.Take(frame); });
  }
  CPKernel *kernel = CPKernel::Instance();
  CPScriptManager *manager = CPScriptManager::Instance();
  if (!kernel || !manager) {
    std::fprintf(stderr, "velbrook-run: the engine could not be started\n");
    return kRunScriptFailed;
  }

  std::vector<CPLuaScript *> started;
  for (const std::string &name : options.scripts) {
    CPLuaScript *script = manager->FindScript(Lowered(name));
    if (!script) {
      std::fprintf(stderr, "velbrook-run: unknown script \"%s\" (not loaded from Data\\Scripts\\list.dat)\n",
                   name.c_str());
      return kRunBadUsage;
    }
    // Every name, duplicates included, is checked before any task is added, so a usage error
    // starts no script.
    for (CPLuaScript *s : started)
      if (s == script) {
        std::fprintf(stderr, "velbrook-run: script \"%s\" is named twice\n", name.c_str());
        return kRunBadUsage;
      }
    started.push_back(script);
  }
  for (CPLuaScript *script : started)
    kernel->AddTask(script);

  // Sound is mixed offline, one frame's worth per pass, so sounds and music
  // move through the same simulated time as the scripts.
  std::unique_ptr<PAudioDevice> audio = PAudioDevice::OpenLoopback();
  if (CNSoundManager *sound = CNSoundManager::Instance(); sound && audio)
    sound->SetDevice(audio.get());
  std::vector<float> mixed;
  double framesOwed = 0.0;
  auto mixFrame = [&] {
    if (!audio)
      return;
    // Owed sample frames accumulate fractionally: at 48000 Hz and dt 1/70 a pass owes about 685.7,
    // renders 685 and carries 0.7 until a pass renders 686.
    framesOwed += options.frameSeconds * audio->GetFrequency();
    auto frames = static_cast<std::size_t>(framesOwed);
    framesOwed -= static_cast<double>(frames);
    // Two floats per sample frame; the samples are overwritten each pass and not kept.
    mixed.resize(frames * 2);
    audio->Render(mixed.data(), frames);
  };

  // A given --frames replaces the default cap, but the loop still ends early once no started
  // script runs.
  const long limit = options.framesGiven ? options.frames : kMaxPasses;
  auto anyRunning = [&] {
    for (CPLuaScript *script : started)
      if (IsRunning(*kernel, script))
        return true;
    return false;
  };
  long passes = 0;
  // With a host each pass also draws and so feeds the recorder; without one only the tasks run.
  while (passes < limit && anyRunning() && !recorder.Failed()) {
    if (host)
      host->Frame(options.frameSeconds);
    else
      kernel->RunTasks(static_cast<float>(options.frameSeconds));
    mixFrame();
    ++passes;
  }
  bool recorded = recorder.Close();
  // Script output is flushed before the closing reports go to standard error.
  std::fflush(stdout);
  // Only hitting the default cap is reported, not reaching an explicit --frames count.
  if (!options.framesGiven && anyRunning())
    std::fprintf(stderr, "velbrook-run: stopped after %ld passes with scripts still running\n",
                 passes);

  int status = kRunOk;
  for (CPLuaScript *script : started)
    if (script->HasFailed()) {
      std::fprintf(stderr, "velbrook-run: script \"%s\" failed\n", script->GetName().c_str());
      status = kRunScriptFailed;
    }
  // A recording failure turns an otherwise successful run into kRunScriptFailed.
  return recorded ? status : kRunScriptFailed;
}
