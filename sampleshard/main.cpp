// The local sample shard `./dev run` starts beside the client when the
// player names no server of their own: it writes the data directory's
// login.cfg (its address and connection constants made fresh for the run),
// then answers the client until it is told to stop or the program that
// started it ends.
//
//   vl_sample_shard --data DIR [--host 127.0.0.X] [--port N] [--parent PID]
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/safe_write.h"
#include "tests/support/sample_shard.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s --data DIR [--host 127.0.0.X] [--port N] [--parent PID]\n",
               self);
  return 2;
}

bool ParseNumber(const char* text, unsigned long max, unsigned long& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > max || text[0] == '-') return false;
  out = v;
  return true;
}

uint64_t NowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, host = "127.0.0.1";
  unsigned long port = 0, parent = 0;
  // Every option takes a value: the arguments go two at a time.
  for (int i = 1; i < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--data" && v) {
      data = v;
    } else if (a == "--host" && v) {
      host = v;
    } else if (a == "--port" && v) {
      if (!ParseNumber(v, 65535, port)) return Usage(argv[0]);
    } else if (a == "--parent" && v) {
      if (!ParseNumber(v, 0x7FFFFFFF, parent) || parent == 0) return Usage(argv[0]);
    } else {
      return Usage(argv[0]);
    }
  }
  if (data.empty()) return Usage(argv[0]);

  const std::optional<uint32_t> ip = shard::ParseDottedAddress(host);
  if (!ip || !shard::IsLoopbackAddress(*ip)) {
    std::fprintf(stderr,
                 "sample shard: refusing to listen on %s: only a loopback address "
                 "(127.0.0.1 to 127.255.255.254) is allowed\n",
                 host.c_str());
    return 2;
  }

  // The shard lives as long as the program that started it: `./dev run`
  // becomes the client, so the shard ends with the client.
  if (parent != 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (uint32_t(::getppid()) != parent) return 0;
  }
  struct sigaction stop {};
  stop.sa_handler = &OnStopSignal;
  ::sigaction(SIGTERM, &stop, nullptr);
  ::sigaction(SIGINT, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  shard::SampleShard::Options options;
  options.constants = shard::RandomCipherSettings();
  options.loginIp = *ip;
  options.loginPort = uint16_t(port);
  // The game server on the next loopback address.
  const uint32_t low = (*ip & 0xFF) >= 254 ? 1 : (*ip & 0xFF) + 1;
  options.gameIp = (*ip & 0xFFFFFF00u) | low;
  options.log = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  shard::SampleShard shard(options);
  if (!shard.Listening()) {
    std::fprintf(stderr, "sample shard: cannot listen on %s: %s\n", host.c_str(),
                 std::strerror(errno));
    return 1;
  }
  const std::string config = shard::SampleShardLoginConfig(
      *ip, shard.LoginPort(), options.constants, shard::RandomProbeScramble());
  const std::string path = data + "/login.cfg";
  if (!SafeRewriteFile(path, std::string_view(config))) {
    std::fprintf(stderr, "sample shard: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("sample shard: listening on %s:%u\n", host.c_str(), unsigned(shard.LoginPort()));
  std::fflush(stdout);

  while (!g_stop) {
    shard.Poll(100, NowMs());
    if (parent != 0 && uint32_t(::getppid()) != parent) break;
  }
  std::printf("sample shard: stopped\n");
  return 0;
}
