// The report log, the memory helpers and object liveness.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// A thread that asked about an object hears of every change made since,
// whichever thread made it: asking again after a removal, a registration
// or a reuse of the address gives the table's answer of now.
TEST(Liveness, AnAnswerFollowsChangesMadeOnAnotherThread) {
  alignas(Tracked) unsigned char storage[sizeof(Tracked)] = {};
  const void* address = storage;
  auto onOtherThread = [](auto&& work) { std::thread(work).join(); };

  EXPECT_EQ(LiveObjectGeneration(address), 0u);  // asked once while nothing is there
  Tracked* first = nullptr;
  onOtherThread([&] { first = new (storage) Tracked(); });
  const uint64_t firstGeneration = LiveObjectGeneration(address);
  EXPECT_NE(firstGeneration, 0u);
  EXPECT_EQ(LiveObjectGeneration(address), firstGeneration);  // asked again, unchanged

  onOtherThread([&] { first->~Tracked(); });
  EXPECT_FALSE(IsValidObject(address));

  Tracked* second = nullptr;
  onOtherThread([&] { second = new (storage) Tracked(); });
  EXPECT_GT(LiveObjectGeneration(address), firstGeneration);

  // A change to another object leaves this one's answer as it is.
  Tracked other;
  EXPECT_TRUE(IsValidObject(&other));
  onOtherThread([&] { second->~Tracked(); });
  EXPECT_FALSE(IsValidObject(address));
  EXPECT_TRUE(IsValidObject(&other));
}

// Many addresses that crowd the same slots, registered and removed in a
// shuffled order: after every removal each one still registered is found
// with its own generation and each removed one is not.
TEST(Liveness, ManyObjectsComeAndGoWithoutLosingAnother) {
  constexpr size_t kCount = 3000;  // past the first growths of the table
  // Addresses 64 bytes apart in one block, as a heap hands out objects.
  std::vector<unsigned char> block(kCount * 64);
  std::vector<const void*> objects(kCount);
  std::vector<uint64_t> generations(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    objects[i] = block.data() + i * 64;
    generations[i] = RegisterLiveObject(objects[i]);
    ASSERT_NE(generations[i], 0u);
  }
  std::vector<size_t> order(kCount);
  for (size_t i = 0; i < kCount; ++i) order[i] = (i * 1237) % kCount;  // 1237 and 3000 share no factor
  std::vector<bool> gone(kCount, false);
  for (size_t n = 0; n < kCount; ++n) {
    const size_t k = order[n];
    UnregisterLiveObject(objects[k]);
    gone[k] = true;
    if (n % 97 != 0 && n + 1 != kCount) continue;  // a full check now and then
    for (size_t i = 0; i < kCount; ++i)
      ASSERT_EQ(LiveObjectGeneration(objects[i]), gone[i] ? 0u : generations[i])
          << "object " << i << " after " << n + 1 << " removals";
  }
  // Registering again gives a newer generation.
  const uint64_t again = RegisterLiveObject(objects[0]);
  EXPECT_GT(again, generations[kCount - 1]);
  EXPECT_TRUE(IsValidObject(objects[0]));
  UnregisterLiveObject(objects[0]);
  EXPECT_FALSE(IsValidObject(objects[0]));
}

}  // namespace
