// The client started on a data directory maps its data files and reads
// "vl.cfg" and then the login file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "app/startup.h"
#include "platform/display.h"
#include "platform/named_objects.h"
#include "tests/support/data_writers.h"
#include "tests/support/process_helpers.h"

namespace {

// Runs the whole startup in the death test's child, with a quit already queued so that WinMain
// returns. The mapped views and the options are then read from the globals it leaves behind.
[[noreturn]] void RunClientAndReport(const std::string& dataDir) {
  platform::InitDisplay(true);
  platform::Message quit;
  quit.kind = platform::kMsgQuit;
  platform::GetDisplay().PostMessage(quit);
  std::string line = "--headless -r " + dataDir;
  WinMain(nullptr, nullptr, line.data(), 1);
  int mapped = 0;
  // Counts the slots that have a view; a file that was not mapped lowers the sum and breaks the
  // match on 18.
  for (DataFileSlot s = 0; s < kDataFileCount; ++s) mapped += GetDataFileView(s) != nullptr;
  std::fprintf(stderr, "mapped=%d vol=%d servers=%d port=%u\n", mapped,
               GetIntOption(u"SoundVol"), g_Config.loginServerCount,
               static_cast<unsigned>(g_Config.loginServers[0].port));
  // Ends the process without static destructors or exit handlers, so nothing after the report can
  // change the exit code.
  std::_Exit(0);
}

TEST(ClientStart, MapsTheDataFilesAndReadsBothConfigurationFiles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir locks;
  platform::SetNamedObjectDirectory(locks.Path());
  testsupport::TempDir data;
  ASSERT_TRUE(testsupport::WriteSampleDataDirectory(data.Path()));
  ASSERT_TRUE(testsupport::WriteBytes(data.File("Map2.mul"), std::vector<uint8_t>(196, 0)));
  // Written after the sample set, so these contents are the ones the client finds. Each file is
  // proved by its own values: vol=12 comes from here, servers=1 and port=2593 from the login file.
  ASSERT_TRUE(testsupport::WriteText(data.File("vl.cfg"), "SoundVol=12\r\nClientLogin=9\r\n"));
  ASSERT_TRUE(testsupport::WriteText(data.File("login.cfg"), "LoginServer=127.0.0.1,2593\r\n"));
  EXPECT_EXIT(RunClientAndReport(data.Path()), ::testing::ExitedWithCode(0),
              "mapped=18 vol=12 servers=1 port=2593");
  platform::SetNamedObjectDirectory("");
}

}  // namespace
