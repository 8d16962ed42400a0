// The per-user key file and the protected values made with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/secrets.h"
#include "tests/platform/temp_dir.h"

namespace {

// Points XDG_CONFIG_HOME at a temporary directory, so the key file lands under dir_ and not in the
// user's own configuration. The variable belongs to the whole process, hence the restore in
// TearDown.
class SecretsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    // Kept apart from saved_, which is empty both for an unset variable and for one set to
    // nothing; TearDown must unset the first and set the second.
    hadValue_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", dir_.path.c_str(), 1);
    platform::SetSecretKeyForTesting(nullptr);
  }
  void TearDown() override {
    if (hadValue_) {
      ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  platform_test::TempDir dir_;
  std::string saved_;
  bool hadValue_ = false;
};

TEST_F(SecretsTest, KeyFileIsMadeOnFirstUseWithOwnerOnlyAccess) {
  auto sealed = platform::ProtectSecret("hunter2", "AcctPassword");
  ASSERT_TRUE(sealed);
  struct stat st;
  const std::string keyFile = dir_.path + "/vl/secret.key";
  ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(sealed->find("hunter2"), std::string::npos);
  EXPECT_EQ(sealed->find_first_of("\r\n\t "), std::string::npos);
  EXPECT_EQ(platform::UnprotectSecret(*sealed, "AcctPassword"), "hunter2");
  // A fresh nonce each time.
  EXPECT_NE(*platform::ProtectSecret("hunter2", "AcctPassword"), *sealed);
}

TEST_F(SecretsTest, WrongContextTamperingOrAnotherKeyFail) {
  auto sealed = platform::ProtectSecret("pw", "Password");
  ASSERT_TRUE(sealed);
  EXPECT_FALSE(platform::UnprotectSecret(*sealed, "AcctPassword"));
  std::string tampered = *sealed;
  // The replacement is another base64 letter and differs from the old one, so the text still
  // decodes and the refusal has to come from the changed content.
  tampered[0] = tampered[0] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(platform::UnprotectSecret(tampered, "Password"));
  EXPECT_FALSE(platform::UnprotectSecret("not base64 !!", "Password"));
  EXPECT_FALSE(platform::UnprotectSecret("", "Password"));
  const std::array<uint8_t, 32> other{};
  platform::SetSecretKeyForTesting(&other);
  EXPECT_FALSE(platform::UnprotectSecret(*sealed, "Password"));
  // Back to the key in the file: the same sealed text opens again.
  platform::SetSecretKeyForTesting(nullptr);
  EXPECT_EQ(platform::UnprotectSecret(*sealed, "Password"), "pw");
}

TEST_F(SecretsTest, KeyFileReadableByOthersIsRefused) {
  // Makes the key file, which the chmod below needs.
  ASSERT_TRUE(platform::ProtectSecret("x", "c"));
  const std::string keyFile = dir_.path + "/vl/secret.key";
  ASSERT_EQ(::chmod(keyFile.c_str(), 0644), 0);
  // Refused although the same call worked a moment ago, so an earlier success must not stand in
  // for the permission check.
  EXPECT_FALSE(platform::ProtectSecret("x", "c"));
}

}  // namespace
