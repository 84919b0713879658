#pragma once

// Runs the built launcher in a temporary copy of the sample game folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits until `p` exists and is not empty.
inline bool WaitForFile(const fs::path &p, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 50) {
    std::error_code ec;
    if (fs::exists(p, ec) && fs::file_size(p, ec) > 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class GameFolder {
public:
  GameFolder() {
    char tmpl[] = "/tmp/velbrook-e2e-XXXXXX";
    if (!::mkdtemp(tmpl))
      throw std::runtime_error("mkdtemp");
    root = tmpl;
    game = root / "game";
    bin = root / "bin";
    fs::copy(GAME_DIR, game, fs::copy_options::recursive);
    fs::create_directories(bin);
    fs::create_directories(game / "objects");
  }
  ~GameFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // A stand-in program that writes "<name> <args>" to root/<name>.txt.
  void StandIn(const fs::path &path, const std::string &name) const {
    std::ofstream(path) << "#!/bin/sh\necho " << name << " \"$@\" > '" << (root / (name + ".txt")).string()
                        << "'\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  void InstallGame() const { StandIn(game / "objects" / "vbrally.exe", "game"); }
  void InstallOpener() const { StandIn(bin / "xdg-open", "opener"); }

  fs::path Marker(const std::string &name) const { return root / (name + ".txt"); }

  fs::path root, game, bin;
};

struct LauncherRun {
  pid_t pid = -1;
  fs::path out, err;

  // Waits for the exit status; -1 on a signal or timeout.
  int Wait(int ms = 30000) {
    for (int waited = 0; waited < ms; waited += 20) {
      int status = 0;
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
};

// A copy of the launcher in a folder of its own, with no game beside it.
inline fs::path LoneLauncher(const GameFolder &folder) {
  fs::path alone = folder.root / "alone";
  fs::create_directories(alone);
  fs::copy_file(LAUNCHER_PATH, alone / "launcher", fs::copy_options::overwrite_existing);
  return alone / "launcher";
}

// Starts the launcher in the folder's game directory with `input` as its
// standard input and `env` overriding (or, with an empty value, removing)
// environment variables. PATH is only the folder's bin, so the stand-ins are
// the only programs it can find.
inline LauncherRun StartLauncher(const GameFolder &folder, const std::string &input,
                                 std::map<std::string, std::string> env,
                                 const std::string &program = LAUNCHER_PATH) {
  env["PATH"] = folder.bin.string();
  std::vector<std::string> vars;
  for (char **e = environ; *e; ++e) {
    std::string var = *e;
    std::string key = var.substr(0, var.find('='));
    if (!env.count(key))
      vars.push_back(var);
  }
  for (auto &[k, v] : env)
    if (!v.empty())
      vars.push_back(k + "=" + v);

  fs::path in = folder.root / "stdin.txt";
  std::ofstream(in) << input;
  LauncherRun run;
  run.out = folder.root / "stdout.txt";
  run.err = folder.root / "stderr.txt";

  run.pid = ::fork();
  if (run.pid == 0) {
    std::vector<char *> envp;
    for (auto &v : vars)
      envp.push_back(v.data());
    envp.push_back(nullptr);
    if (::chdir(folder.game.c_str()) != 0)
      ::_exit(126);
    int fin = ::open(in.c_str(), O_RDONLY);
    int fout = ::open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int ferr = ::open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fin, 0);
    ::dup2(fout, 1);
    ::dup2(ferr, 2);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  return run;
}
