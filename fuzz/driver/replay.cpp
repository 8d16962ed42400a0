// Runs a fuzz target over saved inputs without libFuzzer: every file named
// on the command line, and every file inside a named directory (sorted, so
// runs are repeatable), goes once through LLVMFuzzerTestOneInput. The empty
// input always runs first. A fault shows as a sanitizer report and a
// non-zero exit, as it would under the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// Larger inputs than libFuzzer would ever make are not seeds.
constexpr std::uintmax_t kMaxInputBytes = 1 << 20;

bool RunFile(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxInputBytes) {
    std::fprintf(stderr, "replay: cannot use %s\n", path.c_str());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The vector holds exactly the input, so a read past its end is seen.
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Targets may change the working directory: take the paths first.
  std::vector<fs::path> args;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(argv[i], ec);
    args.push_back(ec ? fs::path(argv[i]) : absolute);
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  LLVMFuzzerTestOneInput(nullptr, 0);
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
        ok = RunFile(f) && ok;
        ++inputs;
      }
    } else if (fs::is_regular_file(arg, ec)) {
      ok = RunFile(arg) && ok;
      ++inputs;
    } else {
      std::fprintf(stderr, "replay: no corpus at %s\n", arg.c_str());
    }
  }
  std::printf("replay: %zu inputs\n", inputs);
  return ok ? 0 : 1;
}
