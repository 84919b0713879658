// The real window under a virtual X server: the portal page comes from a
// local server, the screen is captured and "Start Game" is clicked.
#include "launcher_process.h"

#include "Capture.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Serves the portal page on 127.0.0.1 and records the paths asked for.
class PortalServer {
public:
  // The address is zeroed, so sin_port is 0 and bind takes any free loopback port. Each fixture
  // therefore gets its own server, and getsockname reads back the port the kernel picked.
  PortalServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, once fd_ and port_ hold their final values, because Serve reads fd_
    // from the new thread.
    thread_ = std::thread([this] { Serve(); });
  }
  // stop_ is set before the join. Each wait in Serve is at most 100 ms, or 50 ms in the delay
  // loop, before it checks stop_ again, so the join returns without sitting out a long Delay; fd_
  // is closed only after the thread has stopped using it.
  ~PortalServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  // Holds back the page's answer, as a slow portal would.
  void Delay(int ms) { delayMs_ = ms; }
  // Host has the "host:port" form with no scheme, as the launcher's VELBROOK_PORTAL_HOST takes it.
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Returns a copy taken under the lock, since Serve appends to paths_ from its own thread.
  std::vector<std::string> Paths() {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }

private:
  // Handles one connection at a time, in arrival order, and answers each with one reply before
  // closing it.
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0)
        continue;
      // SOCK_CLOEXEC keeps the accepted socket out of any process started from this test.
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0)
        continue;
      std::string request;
      char buf[2048];
      // Reads only up to the end of the headers and ignores any body. Each read waits up to 2 s;
      // on a timeout, end of stream or error the loop gives up, and the path is still recorded.
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0)
          break;
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0)
          break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      // The path is the text between "GET " and the next space, so "GET /a?b HTTP/1.1" gives
      // "/a?b". Any other method records an empty path, which later gets the 404.
      std::string path;
      if (request.rfind("GET ", 0) == 0)
        path = request.substr(4, request.find(' ', 4) - 4);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(path);
      }
      // The delay runs in 50 ms steps and checks stop_ each time. For example, Delay(20000) means
      // up to 400 steps, cut short when the fixture is torn down.
      for (int waited = 0; waited < delayMs_ && !stop_; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::string body, status = "200 OK";
      // Only this path gets the page. Its green background is what Screen::IsPage looks for, and
      // every other path gets an empty 404.
      if (path == "/splash/velbrookrally/pads.php")
        body = "<html><body style='background:#00c000;margin:0'><p style='margin:0;padding:250px 0 0 120px;color:white'>Velbrook Rally portal (test page)</p></body></html>";
      else
        status = "404 Not Found";
      // Content-Length together with Connection: close tells the client where the reply ends.
      std::string reply = "HTTP/1.1 " + status +
                          "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
      (void)!::write(c, reply.data(), reply.size());
      ::close(c);
    }
  }

  // The listening socket, owned by the server and closed in the destructor.
  int fd_ = -1;
  int port_ = 0;
  // Shared with the serving thread: set only by the destructor.
  std::atomic<bool> stop_{false};
  std::atomic<int> delayMs_{0};
  std::thread thread_;
  // Guards paths_ only.
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

struct Screen : CapturedScreen {
  // True when the pixel at these screen coordinates is near the portal page's background: red and
  // blue below 30 and green between 160 and 220.
  bool IsPage(int x, int y) const {
    auto *p = At(x, y);
    return p[0] < 30 && p[1] > 160 && p[1] < 220 && p[2] < 30;
  }
};

// The window's position and size in screen pixels, as xdotool reports them.
struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

class LauncherWindowTest : public ::testing::Test {
protected:
  // Tests skip rather than fail without an X server. The game and the opener are installed first
  // so that their marker files can show which one the launcher ran.
  void SetUp() override {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    folder.InstallGame();
    folder.InstallOpener();
  }

  // Starts the launcher's window and finds it and its geometry.
  void Open(const std::string &host = "") {
    // The GTK interface is chosen, and the portal host defaults to this fixture's local server.
    run = StartLauncher(folder, "",
                        {{"VELBROOK_UI", "gtk"}, {"VELBROOK_PORTAL_HOST", host.empty() ? portal.Host() : host}});
    // Polls up to 200 times, 100 ms apart (about 20 s), for a window owned by the launcher's pid
    // whose title is exactly "Velbrook Rally".
    for (int i = 0; i < 200 && window.empty(); ++i) {
      window = Capture("xdotool search --all --pid " + std::to_string(run.pid) +
                       " --name '^Velbrook Rally$' 2>/dev/null | head -1");
      if (window.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << ReadFile(run.err);
    // Strips the trailing newline from xdotool's output so that the id can be pasted into later
    // commands.
    window.erase(window.find_last_not_of("\n") + 1);
    std::string geo = Capture("xdotool getwindowgeometry --shell " + window);
    // Reads X, Y, WIDTH and HEIGHT from the --shell output; the WINDOW value is skipped.
    std::sscanf(geo.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
    ASSERT_GT(g.w, 443) << geo;
    ASSERT_GT(g.h, 331) << geo;
  }

  // Dialog units to screen pixels by the window's own scale (443 x 331 units).
  int px(double du) const { return g.x + static_cast<int>(du * g.w / 443.0); }
  int py(double du) const { return g.y + static_cast<int>(du * g.h / 331.0); }

  // Moves the pointer and clicks in a single xdotool call, at dialog-unit coordinates.
  void ClickAt(double x, double y) {
    Capture("xdotool mousemove " + std::to_string(px(x)) + " " + std::to_string(py(y)) + " click 1");
  }

  // WNOHANG makes waitpid return 0 at once while the child is alive.
  bool StillRunning() { return ::waitpid(run.pid, nullptr, WNOHANG) == 0; }

  // Captures the screen until `shows` holds for it; pages paint asynchronously.
  bool CaptureUntil(Screen &screen, const std::function<bool(const Screen &)> &shows) {
    // Up to 60 screen grabs 250 ms apart, about 15 s in all, each one after a sleep. On failure,
    // screen keeps the last capture that loaded, which is what the failure messages print.
    const fs::path shot = folder.root / "screen.ppm";
    for (int i = 0; i < 60; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      Capture("import -window root -depth 8 ppm:" + shot.string());
      if (screen.Load(shot) && shows(screen))
        return true;
    }
    return false;
  }

  // Declared first, so the server is built before the launcher starts and destroyed after all the
  // other members.
  PortalServer portal;
  GameFolder folder;
  LauncherRun run;
  std::string window;
  Geometry g;
};

TEST_F(LauncherWindowTest, ShowsThePortalAndStartsTheGame) {
  ASSERT_NO_FATAL_FAILURE(Open());

  // Centred on the screen.
  std::string dims = Capture("xdpyinfo | grep dimensions");
  int sw = 0, sh = 0;
  std::sscanf(dims.c_str(), " dimensions: %dx%d", &sw, &sh);
  // Integer centring: the window's left edge must be half the leftover screen width, rounded down.
  EXPECT_EQ(g.x, (sw - g.w) / 2) << dims;
  EXPECT_EQ(g.y, (sh - g.h) / 2) << dims;

  // The page is painted asynchronously; wait for it inside the black area.
  Screen screen;
  // 221 by 156 units is near the middle of the 443 by 331 dialog.
  bool painted = CaptureUntil(screen, [&](const Screen &s) { return s.IsPage(px(221), py(156)); });
  std::vector<std::string> paths = portal.Paths();
  ASSERT_TRUE(painted) << "the portal page never showed in the web area; pages asked for: "
                       << testing::PrintToString(paths) << "; pixel "
                       << testing::PrintToString(std::vector<int>(screen.At(px(221), py(156)),
                                                                  screen.At(px(221), py(156)) + 3));
  // The page must have been fetched from the server, not merely painted in some colour.
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/splash/velbrookrally/pads.php"), paths.end());

  // The page fills the black area, and only that area.
  for (auto [x, y] : {std::pair{12.0, 12.0}, {430.0, 12.0}, {12.0, 300.0}, {430.0, 300.0}})
    EXPECT_TRUE(screen.IsPage(px(x), py(y))) << x << "," << y;
  // Probes just outside the page's area, at the dialog's edges and above and below it.
  for (auto [x, y] : {std::pair{3.0, 150.0}, {440.0, 150.0}, {221.0, 3.0}, {221.0, 308.0}})
    EXPECT_FALSE(screen.IsPage(px(x), py(y))) << x << "," << y;
  // The buttons below it: not the page and not the empty dialog background.
  auto *background = screen.At(px(221), py(317));
  int differing = 0;
  for (int x = px(10); x < px(95); ++x) {
    auto *p = screen.At(x, py(317));
    differing += std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) > 40;
  }
  EXPECT_GT(differing, 3) << "no \"Start Game\" text in the button row";
  EXPECT_FALSE(screen.IsPage(px(52), py(317)));
  EXPECT_FALSE(screen.IsPage(px(404), py(317)));
  if (const char *keep = std::getenv("VELBROOK_KEEP_SCREENSHOT"))
    Capture("import -window " + window + " " + std::string(keep));

  // Start Game: the launcher exits with 0, the game's marker appears and the opener never runs.
  ClickAt(52, 317);
  EXPECT_EQ(run.Wait(), 0) << ReadFile(run.err);
  ASSERT_TRUE(WaitForFile(folder.Marker("game"))) << ReadFile(run.err);
  EXPECT_FALSE(fs::exists(folder.Marker("opener")));
}

TEST_F(LauncherWindowTest, EscapeIsIgnoredAndExitWhileLoadingOpensTheStatistics) {
  // A 20 s hold keeps the page loading for the whole test.
  portal.Delay(20000);
  ASSERT_NO_FATAL_FAILURE(Open());
  // The click lands between the buttons, on the dialog background, and Escape then goes to the
  // window.
  Capture("xdotool mousemove " + std::to_string(px(221)) + " " + std::to_string(py(317)) +
          " click 1 key Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(StillRunning()) << "Escape ended the launcher window";

  // The page is still loading: its answer is held back.
  ClickAt(404, 317);
  EXPECT_EQ(run.Wait(10000), 0) << ReadFile(run.err);
  ASSERT_TRUE(WaitForFile(folder.Marker("opener")));
  // The opener gets the statistics page on the same portal host.
  EXPECT_EQ(ReadFile(folder.Marker("opener")),
            "opener http://" + portal.Host() + "/stats/velbrookrally.html\n");
  EXPECT_FALSE(fs::exists(folder.Marker("game")));
}

// A port on this machine that nothing listens on.
std::string ClosedPortHost() {
  // Binding to port 0 makes the kernel pick a free port. The socket is closed without ever
  // listening, so connections to that port are refused.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  ::close(fd);
  return "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

// Offline, the web area shows the game folder's own page (the sample game's:
// a dark blue page with the name in yellow), not the engine's error text, and
// the buttons work as before.
TEST_F(LauncherWindowTest, OfflineTheGamesOwnPageShowsAndTheGameStarts) {
  ASSERT_NO_FATAL_FAILURE(Open(ClosedPortHost()));
  auto isBlue = [](const unsigned char *p) {
    // Each channel must be within 8 of the offline page's blue.
    return std::abs(p[0] - 0x1b) < 8 && std::abs(p[1] - 0x2d) < 8 && std::abs(p[2] - 0x4f) < 8;
  };
  auto isYellow = [](const unsigned char *p) { return p[0] > 200 && p[1] > 150 && p[2] < 120; };
  Screen screen;
  bool painted = CaptureUntil(screen, [&](const Screen &s) { return isBlue(s.At(px(12), py(12))); });
  ASSERT_TRUE(painted) << "the offline page never showed; pixel "
                       << testing::PrintToString(
                              std::vector<int>(screen.At(px(12), py(12)), screen.At(px(12), py(12)) + 3));
  for (auto [x, y] : {std::pair{430.0, 12.0}, {12.0, 300.0}, {430.0, 300.0}, {221.0, 60.0}})
    EXPECT_TRUE(isBlue(screen.At(px(x), py(y)))) << x << "," << y;
  // The game's name in yellow across the middle of the page.
  int yellow = 0;
  // Counts yellow pixels in the band from 120 to 320 units across and 130 to 160 down.
  for (int y = py(130); y < py(160); ++y)
    for (int x = px(120); x < px(320); ++x)
      yellow += isYellow(screen.At(x, y));
  EXPECT_GT(yellow, 200) << "no title on the page";
  EXPECT_FALSE(isBlue(screen.At(px(52), py(317))));
  if (const char *keep = std::getenv("VELBROOK_KEEP_SCREENSHOT"))
    Capture("import -window " + window + " " + std::string(keep));

  ClickAt(52, 317);
  EXPECT_EQ(run.Wait(), 0) << ReadFile(run.err);
  ASSERT_TRUE(WaitForFile(folder.Marker("game"))) << ReadFile(run.err);
  // The launcher was pointed at the closed port, so the local server saw no request.
  EXPECT_TRUE(portal.Paths().empty());
}

}  // namespace
