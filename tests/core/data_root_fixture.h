// A minimal data directory opened as the data root, with the data files
// mapped; the file manager is restarted on the default root afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/data_files.h"
#include "core/file_manager.h"
#include "core/process.h"
#include "platform/registry.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

class DataRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    ASSERT_TRUE(testsupport::WriteMinimalDataDirectory(dir_.Path()));
  }
  void TearDown() override { Restart(""); }
  static void Restart(const std::string& commandLine) {
    ShutdownDataFiles();
    FileManager::shutdown();
    SetRawCommandLine(commandLine.c_str());
    FileManager::init();
  }
  // Opens the directory as the data root and maps its data files.
  void Open() {
    Restart("-r " + dir_.Path());
    InitCacheFilePath();
    OpenAllDataFiles();
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  testsupport::TempDir dir_;
};
