// A private data directory as the current directory (the data root when no
// "-r" is given), a chosen locale, and the languages shut down afterwards.
// The file manager starts afresh on that directory and again on the old
// current directory afterwards, so no test sees files another one opened.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/language.h"
#include "core/process.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldCwd_ = buffer;
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
    RestartFileManager();
  }
  void TearDown() override {
    ShutdownLanguages();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    RestartFileManager();
  }
  static void RestartFileManager() {
    ShutdownDataFiles();
    FileManager::shutdown();
    SetRawCommandLine("");
    FileManager::init();
  }
  void Write(const std::string& name, const testsupport::Bytes& bytes) {
    testsupport::WriteBytes(dir_.File(name), bytes);
  }
  void Write(const std::string& name, const std::string& text) {
    testsupport::WriteBytes(dir_.File(name), text);
  }
  void Remove(const std::string& name) { std::remove(dir_.File(name).c_str()); }
  testsupport::TempDir dir_;

 private:
  std::string oldCwd_;
};
