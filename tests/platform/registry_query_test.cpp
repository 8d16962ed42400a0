// The registry's key query, value removal and the store that refuses writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "tests/platform/temp_dir.h"

namespace {

// Runs each test against both stores: the parameter is true for memory and false for the file. The
// store settings are process-wide, so SetUp and TearDown set them explicitly around each test.
class RegistryQuery : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old != nullptr) oldXdg_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.path.c_str(), 1);
    platform::SetRegistryInMemory(GetParam());
    // The memory store outlives a test, so values from earlier ones are dropped; the file store
    // starts empty through the fresh folder.
    platform::ClearRegistryMemory();
  }
  void TearDown() override {
    // Undone here because a failed ASSERT leaves the test body before its own reset.
    platform::SetRegistryRefusesWrites(false);
    platform::ClearRegistryMemory();
    platform::SetRegistryInMemory(true);
    if (oldXdg_.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", oldXdg_.c_str(), 1);
  }

 private:
  platform_test::TempDir dir_;
  std::string oldXdg_;
};

TEST_P(RegistryQuery, KeysExistWhenTheyOrTheirSubkeysHoldValues) {
  EXPECT_FALSE(platform::RegistryKeyExists("SOFTWARE\\Maker\\Product"));
  ASSERT_TRUE(platform::RegistryWrite("SOFTWARE\\Maker\\Product\\1.0", "id", "x"));
  EXPECT_TRUE(platform::RegistryKeyExists("software\\maker\\product"));
  EXPECT_TRUE(platform::RegistryKeyExists("SOFTWARE\\Maker\\Product\\1.0"));
  // "Prod" is a textual prefix of "Product" but not a parent key, so matching has to stop at a
  // backslash.
  EXPECT_FALSE(platform::RegistryKeyExists("SOFTWARE\\Maker\\Prod"));
  EXPECT_FALSE(platform::RegistryKeyExists("SOFTWARE\\Maker\\Product Extra"));
  ASSERT_TRUE(platform::RegistryDelete("SOFTWARE\\Maker\\Product\\1.0", "ID"));
  EXPECT_FALSE(platform::RegistryRead("SOFTWARE\\Maker\\Product\\1.0", "id"));
  // Keys are not stored by themselves: with its last value gone, the parent vanishes too.
  EXPECT_FALSE(platform::RegistryKeyExists("SOFTWARE\\Maker\\Product"));
}

TEST_P(RegistryQuery, ARefusingStoreKeepsItsValues) {
  ASSERT_TRUE(platform::RegistryWrite("K", "v", "1"));
  EXPECT_TRUE(platform::RegistryWritable());
  platform::SetRegistryRefusesWrites(true);
  EXPECT_FALSE(platform::RegistryWritable());
  EXPECT_FALSE(platform::RegistryWrite("K", "v", "2"));
  EXPECT_FALSE(platform::RegistryDelete("K", "v"));
  // Neither the refused write nor the refused delete may touch the old value.
  EXPECT_EQ(platform::RegistryRead("K", "v"), "1");
  platform::SetRegistryRefusesWrites(false);
  EXPECT_TRUE(platform::RegistryWrite("K", "v", "2"));
  EXPECT_EQ(platform::RegistryRead("K", "v"), "2");
}

// The name generator makes a failure show which store it came from.
INSTANTIATE_TEST_SUITE_P(Stores, RegistryQuery, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Memory" : "File"; });

}  // namespace
