// What the client costs while the player waits: the built program started
// on the sample world and left alone on the real clock, at the login screen
// and standing in the world logged in to scripted shards, headless and, when
// an X server is at hand (Xvfb is started when installed), in a window. The
// counters are the process's CPU time over wall time ("cores"), its main
// thread's ("main_cores"), the main thread's wake-ups a second (voluntary
// context switches) and the resident memory ("rss_mb"), all read from /proc.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/xvfb.h"
#include "net/cipher.h"
#include "platform/display.h"
#include "tests/support/client_process.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_world.h"
#include "tests/support/scripted_shard.h"

namespace {

using shard::Bytes;
using testsupport::ClientProcess;
using Clock = std::chrono::steady_clock;

// How long each place is measured on the real clock.
double MeasureSeconds() {
  if (const char* s = std::getenv("VL_IDLE_SECONDS")) {
    const double v = std::atof(s);
    if (v >= 1 && v <= 600) return v;
  }
  return 5;
}

// ---- /proc ----

// On-CPU nanoseconds of one task, from its schedstat (finer than the
// clock ticks of stat).
uint64_t TaskCpuNs(const std::string& taskDir) {
  std::ifstream f(taskDir + "/schedstat");
  uint64_t ns = 0;
  f >> ns;
  return ns;
}

uint64_t StatusField(const std::string& path, const std::string& field) {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return 0;
}

struct Usage {
  uint64_t processNs = 0;  // all live threads
  uint64_t mainNs = 0;
  uint64_t mainSwitches = 0;
  uint64_t rssKb = 0;
};

Usage ReadUsage(pid_t pid) {
  Usage u;
  const std::string base = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(base + "/task", ec))
    u.processNs += TaskCpuNs(task.path().string());
  const std::string main = base + "/task/" + std::to_string(pid);
  u.mainNs = TaskCpuNs(main);
  u.mainSwitches = StatusField(main + "/status", "voluntary_ctxt_switches");
  u.rssKb = StatusField(base + "/status", "VmRSS");
  return u;
}

// ---- the scripted shards and the login ----

void PutU16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, uint16_t(v >> 16));
  PutU16(b, uint16_t(v));
}
void PutText(Bytes& b, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}
void FinishVariable(Bytes& p) {
  p[1] = uint8_t(p.size() >> 8);
  p[2] = uint8_t(p.size());
}

Bytes ServerList() {
  Bytes p{0xA8, 0, 0, 0x5D};
  PutU16(p, 2);
  for (auto [id, name] : {std::pair<uint16_t, const char*>{3, "First Shard"}, {9, "Second Shard"}}) {
    PutU16(p, id);
    PutText(p, name, 32);
    p.insert(p.end(), {10, 0, 1, 0, 0, 127});  // 127.0.0.1, low octet first
  }
  FinishVariable(p);
  return p;
}

Bytes Relay(uint32_t ip, uint16_t port) {
  Bytes p{0x8C};
  PutU32(p, ip);
  PutU16(p, port);
  PutU32(p, 0x0BADF00D);
  return p;
}

Bytes CharacterList() {
  Bytes p{0xA9, 0, 0, 5};
  for (size_t i = 0; i < 5; ++i) {
    PutText(p, i == 0 ? "Alpha" : i == 1 ? "Beta" : "", 30);
    PutText(p, "", 30);
  }
  p.insert(p.end(), {1, 3});
  PutText(p, "Harbour", 31);
  PutText(p, "The Inn", 31);
  PutU32(p, 0);
  FinishVariable(p);
  return p;
}

// The player placed at 60,60 facing south-east, then the login's end.
Bytes LoginConfirm() {
  Bytes p{0x1B};
  PutU32(p, 0x1234);
  PutU32(p, 0);
  PutU16(p, 0x190);
  PutU16(p, 60);
  PutU16(p, 60);
  PutU16(p, 0);
  p.push_back(3);
  p.push_back(0);
  PutU32(p, 0);
  PutU16(p, 0);
  PutU16(p, 0);
  PutU16(p, 4096);
  PutU16(p, 4096);
  PutU32(p, 0);
  PutU16(p, 0);
  return p;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", unsigned(v));
  return buf;
}

constexpr uint32_t kGameIp = 0x7F000005;

class IdleClient {
 public:
  // `display` empty: headless and driven through the control channel until
  // it is let run free; otherwise a window on that display, driven on the
  // real clock from the start (input is posted through the control channel,
// which runs free with a window).
  IdleClient(const std::string& display, bool inWorld) : display_(display) {
    data_ = work_.Path() + "/data";
    if (!testsupport::WriteSampleWorld(data_)) return;
    const CipherSettings c = shard::TestCipherSettings();
    shard::ScriptedShard::Options o;
    o.constants = c;
    login_ = std::make_unique<shard::ScriptedShard>(o);
    shard::ScriptedShard::Options g = o;
    g.rawSeed = true;
    g.gamePhase = true;
    g.listenIp = kGameIp;
    game_ = std::make_unique<shard::ScriptedShard>(g);
    std::string cfg = "LoginServer=127.0.0.1," + std::to_string(login_->Port()) + "\r\n";
    cfg += "CipherD1=" + Hex(c.d1.value_or(0)) + "\r\nCipherD2=" + Hex(c.d2.value_or(0)) +
           "\r\nCipherD3=" + Hex(c.d3.value_or(0)) + "\r\nCipherD4=" + Hex(c.d4.value_or(0)) +
           "\r\nCipherE=" + Hex(c.e.value_or(0)) + "\r\nCipherF=" + Hex(c.f.value_or(0)) +
           "\r\nCipherG=" + Hex(c.g.value_or(0)) + "\r\nCipherH=" + Hex(c.h.value_or(0)) + "\r\n";
    if (!testsupport::WriteText(data_ + "/login.cfg", cfg)) return;
    if (!testsupport::WriteText(data_ + "/vl.cfg",
                                "ClientFirstLaunch=no\r\nMouseThread=off\r\nCollectMetrics=off\r\n"))
      return;
    login_->After(0x80, {ServerList()});
    login_->After(0xA0, {Relay(kGameIp, game_->Port())});
    game_->After(0x91, {CharacterList()});
    game_->After(0x5D, {LoginConfirm(), Bytes{0x55}});
    ClientProcess::Options co;
    co.executable = testsupport::BuiltClientExecutable();
    co.dataDir = data_;
    co.workDir = work_.Path();
    co.display = display;
    client_ = std::make_unique<ClientProcess>(co);
    if (!client_->Running()) return;
    ok_ = display.empty() ? ReachHeadless(inWorld) : ReachInWindow(inWorld);
  }

  bool Ok() const { return ok_; }
  pid_t Pid() const { return client_->Pid(); }
  std::string Why() const { return why_; }

  // The shards are served while the client rests, as a server would.
  void ServeFor(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      PollShards();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  void PollShards() {
    login_->Poll(0);
    game_->Poll(0);
  }
  size_t Count(const shard::ScriptedShard& s, uint8_t id) const {
    size_t n = 0;
    for (const Bytes& p : s.Received())
      if (!p.empty() && p[0] == id) ++n;
    return n;
  }
  bool Until(const std::function<bool()>& done) {
    return client_->StepUntil(done, [this] { PollShards(); }, 600);
  }
  void Frames(int n) { Until([n, i = 0]() mutable { return ++i > n; }); }
  void Click(int32_t x, int32_t y) {
    client_->Move(x, y);
    Frames(3);
    client_->Press(x, y);
    Frames(3);
    client_->Release(x, y);
    Frames(3);
  }
  bool Fail(const char* why) {
    why_ = why;
    return false;
  }

  bool ReachHeadless(bool inWorld) {
    for (int i = 0; i < 70; ++i) client_->Step(100);  // the splash's five seconds
    Frames(5);
    if (inWorld) {
      Click(340, 355);
      client_->Type(u"walker\tQx7-unseen-pw\r");
      if (!Until([&] { return Count(*login_, 0x80) == 1; })) return Fail("no login request");
      Frames(20);
      Click(250, 112);  // the second shard's row
      if (!Until([&] { return Count(*game_, 0x91) == 1; })) return Fail("no game login");
      Frames(10);
      Click(300, 205);  // the second character's row
      Click(620, 445);  // the play arrow
      if (!Until([&] { return Count(*game_, 0x5D) == 1; })) return Fail("no play request");
      Frames(40);
    }
    return client_->RunFree() ? true : Fail("the control channel broke");
  }

  // Real time throughout: waits are for what the shards receive.
  bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      PollShards();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // A hand's pace on the real clock.
  void Pause() { ServeFor(0.15); }
  void ClickNow(int32_t x, int32_t y) {
    client_->Move(x, y);
    Pause();
    client_->Press(x, y);
    Pause();
    client_->Release(x, y);
    Pause();
  }
  bool ReachInWindow(bool inWorld) {
    ServeFor(6.5);  // the splash's five seconds and the login screen's first frames
    if (!inWorld) return true;
    ClickNow(340, 355);
    client_->Type(u"walker\tQx7-unseen-pw\r");
    if (!WaitFor([&] { return Count(*login_, 0x80) == 1; }, 20)) return Fail("no login request");
    ServeFor(1);
    ClickNow(250, 112);  // the second shard's row
    if (!WaitFor([&] { return Count(*game_, 0x91) == 1; }, 20)) return Fail("no game login");
    ServeFor(1);
    ClickNow(300, 205);  // the second character's row
    ClickNow(620, 445);  // the play arrow
    if (!WaitFor([&] { return Count(*game_, 0x5D) == 1; }, 20)) return Fail("no play request");
    ServeFor(2);
    return true;
  }

  std::string display_;
  testsupport::TempDir work_;
  std::string data_;
  std::unique_ptr<shard::ScriptedShard> login_, game_;
  std::unique_ptr<ClientProcess> client_;
  bool ok_ = false;
  std::string why_ = "the client did not start";
};

void MeasureIdle(benchmark::State& state, bool window, bool inWorld) {
  std::string display;
  if (window) {
    display = bench_support::XServer::Get().Display();
    if (display.empty()) {
      state.SkipWithError("no X server (Xvfb is not installed)");
      return;
    }
  }
  IdleClient client(display, inWorld);
  if (!client.Ok()) {
    state.SkipWithError(client.Why().c_str());
    return;
  }
  client.ServeFor(1);  // settle
  const double seconds = MeasureSeconds();
  Usage before{}, after{};
  double wall = 0;
  auto perTask = [&client] {
    std::vector<std::pair<std::string, uint64_t>> tasks;
    std::error_code ec;
    const std::string base = "/proc/" + std::to_string(client.Pid()) + "/task";
    for (const auto& t : std::filesystem::directory_iterator(base, ec)) {
      std::ifstream comm(t.path() / "comm");
      std::string name;
      std::getline(comm, name);
      tasks.emplace_back(t.path().filename().string() + " " + name, TaskCpuNs(t.path().string()));
    }
    return tasks;
  };
  const auto tasksBefore = perTask();
  for (auto _ : state) {
    before = ReadUsage(client.Pid());
    const auto t0 = Clock::now();
    client.ServeFor(seconds);
    after = ReadUsage(client.Pid());
    wall = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(wall);
  }
  if (wall <= 0) return;
  // Where the time went, thread by thread, for whoever reads the log.
  if (std::getenv("VL_IDLE_THREADS")) {
    for (const auto& [task, ns] : perTask()) {
      uint64_t was = 0;
      for (const auto& [t0, n0] : tasksBefore)
        if (t0 == task) was = n0;
      std::fprintf(stderr, "  %-32s %.4f cores\n", task.c_str(), double(ns - was) / 1e9 / wall);
    }
  }
  state.counters["cores"] = double(after.processNs - before.processNs) / 1e9 / wall;
  state.counters["main_cores"] = double(after.mainNs - before.mainNs) / 1e9 / wall;
  state.counters["wakeups_per_s"] = double(after.mainSwitches - before.mainSwitches) / wall;
  state.counters["rss_mb"] = double(after.rssKb) / 1024.0;
}

void BM_IdleLoginScreenHeadless(benchmark::State& s) { MeasureIdle(s, false, false); }
void BM_IdleInWorldHeadless(benchmark::State& s) { MeasureIdle(s, false, true); }
void BM_IdleLoginScreenWindow(benchmark::State& s) { MeasureIdle(s, true, false); }
void BM_IdleInWorldWindow(benchmark::State& s) { MeasureIdle(s, true, true); }

BENCHMARK(BM_IdleLoginScreenHeadless)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleInWorldHeadless)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleLoginScreenWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleInWorldWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
