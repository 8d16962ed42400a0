// A temporary directory removed with everything in it at scope end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform_test {

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the chosen name over the six X's, so the template has to be a writable
    // string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vlplat-XXXXXX").string();
    if (char* p = ::mkdtemp(tmpl.data())) path = p;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline void WriteText(const std::string& path, const std::string& text) {
  // ofstream creates the file but no missing directories.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace platform_test
