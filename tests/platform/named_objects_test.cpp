/*
 * Exercises locks that processes find by name, each backed by a lock file in one configurable
 * directory. Create reports three separate things: whether the call worked, whether the name was
 * already held, and whether this object got the hold. A name exists as long as somebody holds its
 * lock, so both a release and the death of the holder end it.
 */
#include "platform/named_objects.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "temp_dir.h"

namespace {

// The directory is a process-wide setting, so each test points it at a fresh folder and cannot
// meet another test's names.
class PlatformNamedObjects : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetNamedObjectDirectory(dir_.path); }
  void TearDown() override { platform::SetNamedObjectDirectory(""); }
  platform_test::TempDir dir_;
};

using platform::NamedHold;
using platform::NamedObject;

TEST_F(PlatformNamedObjects, ExclusiveTwiceInOneProcess) {
  auto first = NamedObject::Create("Client Mutex", NamedHold::Exclusive);
  ASSERT_TRUE(first.ok);
  EXPECT_FALSE(first.alreadyExisted);
  EXPECT_TRUE(first.object.IsHeld());
  EXPECT_TRUE(platform::NamedObjectExists("Client Mutex"));
  EXPECT_EQ(platform::NamedObjectHolder("Client Mutex"), ::getpid());

  // A losing exclusive Create is still ok but holds nothing. Asking twice in one process matters
  // because a lock owned by the process as a whole would be granted again.
  auto second = NamedObject::Create("Client Mutex", NamedHold::Exclusive);
  EXPECT_TRUE(second.ok);
  EXPECT_TRUE(second.alreadyExisted);
  EXPECT_FALSE(second.object.IsHeld());

  first.object.Release();
  EXPECT_FALSE(platform::NamedObjectExists("Client Mutex"));  // the file stays, unheld
  EXPECT_FALSE(platform::NamedObjectHolder("Client Mutex"));
  EXPECT_FALSE(NamedObject::Create("Client Mutex", NamedHold::Exclusive).alreadyExisted);
}

TEST_F(PlatformNamedObjects, SharedHoldersLearnWhetherOthersHoldIt) {
  auto a = NamedObject::Create("mapping", NamedHold::Shared);
  ASSERT_TRUE(a.ok && a.object.IsHeld());
  EXPECT_FALSE(a.alreadyExisted);
  auto b = NamedObject::Create("mapping", NamedHold::Shared);
  ASSERT_TRUE(b.ok && b.object.IsHeld());
  EXPECT_TRUE(b.alreadyExisted);

  a.object.Release();
  EXPECT_TRUE(platform::NamedObjectExists("mapping"));  // b still holds it
  b.object.Release();
  EXPECT_FALSE(platform::NamedObjectExists("mapping"));
}

TEST_F(PlatformNamedObjects, NamesStayInsideTheDirectory) {
  // Slash and colon each become an underscore while dots stay, so the path cannot climb out of the
  // directory.
  auto r = NamedObject::Create("../up/and:out", NamedHold::Exclusive);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(std::filesystem::exists(dir_ / ".._up_and_out.lock"));
  EXPECT_TRUE(platform::NamedObjectExists("../up/and:out"));
}

TEST_F(PlatformNamedObjects, SeenFromAnotherProcessUntilItIsKilled) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    auto r = NamedObject::Create("window-Client", NamedHold::Exclusive);
    const char ok = r.ok && !r.alreadyExisted ? 'y' : 'n';
    // Sent after Create, so the parent's read returns only once the lock has been tried.
    [[maybe_unused]] ssize_t n = ::write(fds[1], &ok, 1);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char reply = 0;
  // With the parent's own write end closed, a child that dies early gives end of file here instead
  // of blocking the read forever.
  ASSERT_EQ(::read(fds[0], &reply, 1), 1);
  ::close(fds[0]);
  EXPECT_EQ(reply, 'y');

  EXPECT_TRUE(platform::NamedObjectExists("window-Client"));
  EXPECT_EQ(platform::NamedObjectHolder("window-Client"), child);
  EXPECT_TRUE(NamedObject::Create("window-Client", NamedHold::Exclusive).alreadyExisted);

  ::kill(child, SIGKILL);
  int status = 0;
  // Once the child is reaped its descriptors are closed, so the checks below cannot run too early.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(platform::NamedObjectExists("window-Client"));
  EXPECT_FALSE(NamedObject::Create("window-Client", NamedHold::Exclusive).alreadyExisted);
}

TEST_F(PlatformNamedObjects, ChildProcessesDoNotInheritTheLock) {
  auto r = NamedObject::Create("inherit", NamedHold::Exclusive);
  ASSERT_TRUE(r.ok && r.object.IsHeld());
  const auto child = platform::StartProcess("/bin/sleep", {"30"});
  ASSERT_TRUE(child);
  r.object.Release();
  // The kernel wakes the spawning parent before it closes the child's
  // close-on-exec descriptors, so for a moment the child still holds the
  // lock; a child that inherited it would hold it for its 30 seconds.
  bool held = true;
  // At most 200 waits of 10 ms, about 2 seconds, far short of the child's 30.
  for (int i = 0; i < 200 && held; ++i) {
    held = platform::NamedObjectExists("inherit");
    if (held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(held);
  ::kill(*child, SIGKILL);
  ::waitpid(*child, nullptr, 0);
}

}  // namespace
