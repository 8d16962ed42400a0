// Runs a fuzz target over saved inputs without libFuzzer:
//   fuzz_replay TARGET PATH...
// every file named on the command line, and every file inside a named
// directory (sorted, so runs are repeatable), goes once through the target's
// entry point. The empty input always runs first. A fault shows as a
// sanitizer report and a non-zero exit, as it would under the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <cstring>

#include "app/startup.h"
#include "fuzz/driver/replay_targets.h"

namespace {

namespace fs = std::filesystem;

// Larger inputs than libFuzzer would ever make are not seeds.
constexpr std::uintmax_t kMaxInputBytes = 1 << 20;

using TargetFn = int (*)(const uint8_t* data, size_t size);

bool RunFile(TargetFn target, const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxInputBytes) {
    std::fprintf(stderr, "replay: cannot use %s\n", path.c_str());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The vector holds exactly the input, so a read past its end is seen.
  target(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TargetFn target = nullptr;
  for (size_t i = 0; argc > 1 && i < kReplayTargetCount; ++i)
    if (std::strcmp(kReplayTargets[i].name, argv[1]) == 0) target = kReplayTargets[i].run;
  if (!target) {
    std::fprintf(stderr, "usage: %s TARGET CORPUS...; the targets are:\n", argv[0]);
    for (size_t i = 0; i < kReplayTargetCount; ++i)
      std::fprintf(stderr, "  %s\n", kReplayTargets[i].name);
    return 2;
  }
  // Targets may change the working directory: take the paths first.
  std::vector<fs::path> args;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(argv[i], ec);
    args.push_back(ec ? fs::path(argv[i]) : absolute);
  }
  // The gumps reach the world, the windows and the services through the
  // handlers those register, as in the client.
  RegisterGumpFrameworkHandlers();
  target(nullptr, 0);
  size_t inputs = 0;
  bool ok = true;
  for (const fs::path& arg : args) {
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::recursive_directory_iterator(arg, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const fs::path& f : files) {
        ok = RunFile(target, f) && ok;
        ++inputs;
      }
    } else if (fs::is_regular_file(arg, ec)) {
      ok = RunFile(target, arg) && ok;
      ++inputs;
    } else {
      std::fprintf(stderr, "replay: no corpus at %s\n", arg.c_str());
    }
  }
  std::printf("replay: %zu inputs\n", inputs);
  return ok ? 0 : 1;
}
