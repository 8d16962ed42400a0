// The report log, the memory helpers and object liveness.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/report.h"
#include "platform/display.h"

namespace {

TEST(ReportLog, FatalShowsItsBoxAndEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::InitDisplay(true);
  const char* empty = "";  // many callers pass an empty text
  EXPECT_EXIT(ReportFatal(empty), ::testing::ExitedWithCode(1), "fatal: ");
  EXPECT_EXIT(ReportFatal("bad %s", "file"), ::testing::ExitedWithCode(1), "fatal: .*bad file");
}

TEST(ReportLog, OtherSeveritiesShowNothingAndCutLongTexts) {
  platform::InitDisplay(true);
  auto* headless = platform::GetHeadlessDisplay();
  ASSERT_NE(headless, nullptr);
  headless->ClearMessageBoxes();
  const std::string longText(3000, 'x');
  ReportError("%s", longText.c_str());
  EXPECT_EQ(std::strlen(LastReportText()), 2047u);
  EXPECT_EQ(LastReportSeverity(), 0x1F);
  ReportMessage("m %d", 7);
  EXPECT_STREQ(LastReportText(), "m 7");
  ReportPrint("CTimerManager::AddTimer - timeleft  = %f for id %d\n", 1.5, 3);
  EXPECT_EQ(LastReportSeverity(), 0x15);
  EXPECT_TRUE(headless->MessageBoxes().empty());
}

TEST(ReportLog, OutOfMemoryShowsItsBoxAndEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::InitDisplay(true);
  EXPECT_EXIT(OnOutOfMemory(), ::testing::ExitedWithCode(1),
              "Out of memory: There is not enough memory to continue execution\\.  If");
}

TEST(Memory, FreeIgnoresNullAndTheFreedPattern) {
  MemFree(nullptr);
  MemFree(reinterpret_cast<void*>(FreedMemoryPattern));
  void* block = MemAlloc(16);
  ASSERT_NE(block, nullptr);
  MemFree(block);
}

struct Tracked {
  Tracked() { RegisterLiveObject(this); }
  ~Tracked() { UnregisterLiveObject(this); }
};

TEST(Liveness, DecidedByTheRegistryNotByReadingMemory) {
  EXPECT_FALSE(IsValidObject(nullptr));
  EXPECT_FALSE(IsValidObject(reinterpret_cast<void*>(FreedMemoryPattern)));
  auto* object = new Tracked();
  EXPECT_TRUE(IsValidObject(object, __FILE__, __LINE__));
  const void* address = object;
  delete object;
  // The address is freed; asking about it must not read it.
  EXPECT_FALSE(IsValidObject(address));
}

TEST(Liveness, LiveRefNoticesAReusedAddress) {
  alignas(Tracked) unsigned char storage[sizeof(Tracked)] = {};
  auto* first = new (storage) Tracked();
  LiveRef<Tracked> ref(first);
  EXPECT_EQ(ref.Get(), first);
  first->~Tracked();
  EXPECT_EQ(ref.Get(), nullptr);
  auto* second = new (storage) Tracked();  // same address, newer object
  EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_EQ(ref.Get(), nullptr);
  second->~Tracked();
}

}  // namespace
