// The message loop's rest (it ends at once for a waiting message, a message
// posted from another thread, a ready socket or a termination signal) and
// the presentation of only what changed.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/frame_changes.h"
#include "platform/named_objects.h"
#include "platform/sockets.h"
#include "temp_dir.h"

namespace {

using platform::FrameChanges;
using platform::FrameRect;
using platform::PixelLayout;
using platform::WakeReason;

// Long enough that a rest which misses its wake-up fails by its answer,
// not by any timing: a correct rest ends at once.
constexpr int kLongRestMs = 20000;

std::vector<uint16_t> Frame(int w, int h, uint16_t fill = 7) {
  return std::vector<uint16_t>(size_t(w) * size_t(h), fill);
}

TEST(FrameChanges, ReportsOnlyTheRectanglesThatDiffer) {
  constexpr int W = 64, H = 64;
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changedPixels;  // x, y
    std::vector<FrameRect> expected;
  } cases[] = {
      {"nothing changed", {}, {}},
      {"one pixel", {{5, 3}}, {{5, 3, 1, 1}}},
      {"two pixels on one band make one rectangle", {{2, 1}, {40, 9}}, {{2, 1, 39, 9}}},
      {"bands apart stay apart", {{2, 1}, {40, 40}}, {{2, 1, 1, 1}, {40, 40, 1, 1}}},
      {"touching bands with columns in common merge",
       {{10, 15}, {10, 16}, {12, 17}},
       {{10, 15, 3, 3}}},
      {"touching bands without common columns stay apart",
       {{10, 15}, {30, 16}},
       {{10, 15, 1, 1}, {30, 16, 1, 1}}},
      {"the last column and row", {{W - 1, H - 1}}, {{W - 1, H - 1, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameChanges changes;
    std::vector<uint16_t> f = Frame(W, H);
    auto first = changes.Take(f.data(), W, H, W, PixelLayout::Rgb565);
    ASSERT_EQ(std::vector<FrameRect>(first.begin(), first.end()),
              (std::vector<FrameRect>{{0, 0, W, H}}));
    for (auto [x, y] : c.changedPixels) f[size_t(y) * W + size_t(x)] = 0xFFFF;
    auto got = changes.Take(f.data(), W, H, W, PixelLayout::Rgb565);
    EXPECT_EQ(std::vector<FrameRect>(got.begin(), got.end()), c.expected);
    EXPECT_EQ(changes.Frame(), f) << "the kept frame is the new one";
    EXPECT_TRUE(changes.Take(f.data(), W, H, W, PixelLayout::Rgb565).empty());
  }
}

TEST(FrameChanges, TheWholeFrameAfterInvalidateOrANewShape) {
  constexpr int W = 8, H = 4;
  std::vector<uint16_t> f = Frame(W * 2, H * 2);
  struct Case {
    const char* what;
    int w, h;
    PixelLayout layout;
    bool invalidate;
  } cases[] = {
      {"invalidated", W, H, PixelLayout::Rgb565, true},
      {"another size", W * 2, H, PixelLayout::Rgb565, false},
      {"another layout", W, H, PixelLayout::Rgb555, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameChanges changes;
    changes.Take(f.data(), W, H, W, PixelLayout::Rgb565);
    if (c.invalidate) changes.Invalidate();
    auto got = changes.Take(f.data(), c.w, c.h, c.w, c.layout);
    EXPECT_EQ(std::vector<FrameRect>(got.begin(), got.end()),
              (std::vector<FrameRect>{{0, 0, c.w, c.h}}));
  }
}

TEST(FrameChanges, BadDimensionsGiveNothingAndKeepTheFrame) {
  FrameChanges changes;
  std::vector<uint16_t> f = Frame(4, 4, 3);
  changes.Take(f.data(), 4, 4, 4, PixelLayout::Rgb565);
  std::vector<uint16_t> other = Frame(4, 4, 9);
  EXPECT_TRUE(changes.Take(other.data(), 4, 4, 3, PixelLayout::Rgb565).empty());  // pitch < width
  EXPECT_TRUE(changes.Take(other.data(), 0, 4, 4, PixelLayout::Rgb565).empty());
  EXPECT_TRUE(changes.Take(other.data(), 4, -1, 4, PixelLayout::Rgb565).empty());
  EXPECT_TRUE(changes.Take(nullptr, 4, 4, 4, PixelLayout::Rgb565).empty());
  EXPECT_TRUE(changes.Take(other.data(), 20000, 1, 20000, PixelLayout::Rgb565).empty());
  EXPECT_EQ(changes.Frame(), f);
  EXPECT_EQ(changes.Width(), 4);
}

// Rows handed over one by one, from anywhere, are taken as a pitched frame
// would be.
TEST(FrameChanges, RowsFromAnywhereAreTakenLikeAPitchedFrame) {
  constexpr int W = 24, H = 40;
  std::vector<uint16_t> pitched = Frame(W + 3, H);
  for (size_t i = 0; i < pitched.size(); ++i) pitched[i] = uint16_t(i * 7);
  struct Rows {
    const std::vector<uint16_t>* f;
    std::vector<uint16_t> row;
  } rows{&pitched, std::vector<uint16_t>(W)};
  // Each row is copied out first, as a row put together would be.
  auto rowAt = [](void* c, int y) -> const uint16_t* {
    Rows& r = *static_cast<Rows*>(c);
    std::copy_n(r.f->data() + size_t(y) * (W + 3), W, r.row.begin());
    return r.row.data();
  };
  FrameChanges byRows, byPitch;
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    if (step == 1) pitched[size_t(17) * (W + 3) + 5] ^= 0x55;
    if (step == 2) pitched[size_t(39) * (W + 3) + 23] ^= 0x55;
    auto a = byRows.TakeRows(rowAt, &rows, W, H, PixelLayout::Rgb565);
    const std::vector<FrameRect> got(a.begin(), a.end());
    auto b = byPitch.Take(pitched.data(), W, H, W + 3, PixelLayout::Rgb565);
    EXPECT_EQ(got, std::vector<FrameRect>(b.begin(), b.end()));
    EXPECT_EQ(byRows.Frame(), byPitch.Frame());
  }
  EXPECT_TRUE(byRows.TakeRows(nullptr, &rows, W, H, PixelLayout::Rgb565).empty());
  EXPECT_TRUE(byRows.TakeRows(rowAt, &rows, 0, H, PixelLayout::Rgb565).empty());
}

// A frame said to differ only inside some rectangles has just those copied;
// rectangles are clipped to the frame, and a frame not kept is taken whole.
TEST(FrameChanges, AFrameKnownToDifferOnlyInRectanglesCopiesJustThose) {
  constexpr int W = 16, H = 8;
  FrameChanges changes;
  std::vector<uint16_t> f = Frame(W, H, 1);
  auto first = changes.TakeChanged(f.data(), W, H, W, PixelLayout::Rgb565, {});
  EXPECT_EQ(std::vector<FrameRect>(first.begin(), first.end()),
            (std::vector<FrameRect>{{0, 0, W, H}}))
      << "nothing kept yet: whole";
  std::vector<uint16_t> g = Frame(W, H, 2);
  const std::vector<FrameRect> said{{2, 1, 3, 2}, {14, 6, 10, 10}, {-4, -4, 2, 2}};
  auto got = changes.TakeChanged(g.data(), W, H, W, PixelLayout::Rgb565, said);
  EXPECT_EQ(std::vector<FrameRect>(got.begin(), got.end()),
            (std::vector<FrameRect>{{2, 1, 3, 2}, {14, 6, 2, 2}}));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool inside = (x >= 2 && x < 5 && y >= 1 && y < 3) || (x >= 14 && y >= 6);
      EXPECT_EQ(changes.Frame()[size_t(y) * W + size_t(x)], inside ? 2 : 1) << x << "," << y;
    }
  auto other = changes.TakeChanged(g.data(), W, H, W, PixelLayout::Rgb555, said);
  EXPECT_EQ(std::vector<FrameRect>(other.begin(), other.end()),
            (std::vector<FrameRect>{{0, 0, W, H}}))
      << "another layout: whole";
  EXPECT_EQ(changes.Frame(), g);
}

class HeadlessRest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetNamedObjectDirectory(dir_.path);
    platform::InitDisplay(true);
    display_ = platform::GetHeadlessDisplay();
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    platform::ResetDisplay();
    platform::SetNamedObjectDirectory("");
    std::signal(SIGTERM, SIG_DFL);
  }
  platform_test::TempDir dir_;
  platform::HeadlessDisplay* display_ = nullptr;
};

TEST_F(HeadlessRest, AnUnchangedFrameIsCountedButNotShownAgain) {
  std::vector<uint16_t> f = Frame(16, 8);
  display_->Present(f.data(), 16, 8, 16, PixelLayout::Rgb565);
  display_->Present(f.data(), 16, 8, 16, PixelLayout::Rgb565);
  EXPECT_EQ(display_->PresentCount(), 2u);
  EXPECT_EQ(display_->ChangedPresentCount(), 1u);
  f[3 * 16 + 4] = 1;
  display_->Present(f.data(), 16, 8, 16, PixelLayout::Rgb565);
  EXPECT_EQ(display_->ChangedPresentCount(), 2u);
  EXPECT_EQ(display_->LastChangedRects(), (std::vector<FrameRect>{{4, 3, 1, 1}}));
  EXPECT_EQ(display_->LastFrame(), f);
}

// A frame the caller compared itself shows just the rectangles it names.
TEST_F(HeadlessRest, AFrameComparedByTheCallerShowsTheRectanglesItNames) {
  std::vector<uint16_t> f = Frame(16, 8);
  display_->PresentChanged(f.data(), 16, 8, 16, PixelLayout::Rgb565, {});
  EXPECT_EQ(display_->LastChangedRects(), (std::vector<FrameRect>{{0, 0, 16, 8}}))
      << "nothing kept yet: the whole frame";
  f[2 * 16 + 9] = 1;
  const std::vector<FrameRect> said{{9, 2, 1, 1}};
  display_->PresentChanged(f.data(), 16, 8, 16, PixelLayout::Rgb565, said);
  EXPECT_EQ(display_->PresentCount(), 2u);
  EXPECT_EQ(display_->ChangedPresentCount(), 2u);
  EXPECT_EQ(display_->LastChangedRects(), said);
  EXPECT_EQ(display_->LastFrame(), f);
  display_->PresentChanged(f.data(), 16, 8, 16, PixelLayout::Rgb565, {});
  EXPECT_EQ(display_->PresentCount(), 3u);
  EXPECT_EQ(display_->ChangedPresentCount(), 2u) << "no rectangle: nothing shown anew";
}

// Presenting the same frame again counts without a comparison while the
// display keeps a frame of that shape; with none, or another shape, it is
// presented as Present would.
TEST_F(HeadlessRest, TheSameFrameAgainIsCountedAndShownOnlyWhenNotKept) {
  std::vector<uint16_t> f = Frame(16, 8);
  display_->PresentSame(f.data(), 16, 8, 16, PixelLayout::Rgb565);  // nothing kept yet
  EXPECT_EQ(display_->PresentCount(), 1u);
  EXPECT_EQ(display_->ChangedPresentCount(), 1u);
  EXPECT_EQ(display_->LastFrame(), f);
  display_->PresentSame(f.data(), 16, 8, 16, PixelLayout::Rgb565);
  EXPECT_EQ(display_->PresentCount(), 2u);
  EXPECT_EQ(display_->ChangedPresentCount(), 1u);
  struct Case {
    const char* what;
    int w, h, pitch;
    PixelLayout layout;
    uint64_t presents, changed;
  } cases[] = {
      {"another layout", 16, 8, 16, PixelLayout::Rgb555, 3, 2},
      {"another size", 8, 8, 16, PixelLayout::Rgb555, 4, 3},
      {"bad pitch: refused", 8, 8, 4, PixelLayout::Rgb555, 4, 3},
      {"no pixels: refused", 0, 8, 16, PixelLayout::Rgb555, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display_->PresentSame(f.data(), c.w, c.h, c.pitch, c.layout);
    EXPECT_EQ(display_->PresentCount(), c.presents);
    EXPECT_EQ(display_->ChangedPresentCount(), c.changed);
  }
  EXPECT_EQ(display_->LastFrameWidth(), 8);
}

TEST_F(HeadlessRest, NothingToDoTimesOut) {
  EXPECT_EQ(display_->WaitForWork({}, 0), WakeReason::TimedOut);
  EXPECT_EQ(display_->WaitForWork({}, 2), WakeReason::TimedOut);
}

TEST_F(HeadlessRest, AWaitingMessageEndsTheRestAtOnce) {
  display_->PostMessage(platform::Message{.kind = platform::kMsgKeyDown, .wParam = 'A'});
  EXPECT_EQ(display_->WaitForWork({}, kLongRestMs), WakeReason::Input);
  platform::Message m;
  ASSERT_TRUE(display_->PeekMessage(m));
  // The message is taken: its wake-up left over does not end the next rest.
  EXPECT_EQ(display_->WaitForWork({}, 1), WakeReason::TimedOut);
}

TEST_F(HeadlessRest, AMessagePostedFromAnotherThreadEndsTheRest) {
  std::thread poster([this] {
    display_->PostMessage(platform::Message{.kind = platform::kMsgMciNotify});
  });
  const WakeReason why = display_->WaitForWork({}, kLongRestMs);
  poster.join();
  EXPECT_EQ(why, WakeReason::Input);
}

TEST_F(HeadlessRest, AReadySocketEndsTheRestWithItsResult) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  platform::UniqueSocket a(pair[0]), b(pair[1]);
  platform::SocketPoll polls[2];
  polls[0] = {.fd = a.Get(), .wantRead = true};
  polls[1] = {.fd = b.Get(), .wantRead = true};
  EXPECT_EQ(display_->WaitForWork(polls, 0), WakeReason::TimedOut);
  const uint8_t byte = 1;
  ASSERT_EQ(::write(b.Get(), &byte, 1), 1);
  EXPECT_EQ(display_->WaitForWork(polls, kLongRestMs), WakeReason::Socket);
  EXPECT_TRUE(polls[0].readable);
  EXPECT_FALSE(polls[1].readable);
  // A socket with bytes to send waits for room, which it has.
  polls[0] = {.fd = b.Get(), .wantWrite = true};
  EXPECT_EQ(display_->WaitForWork(std::span(polls, 1), kLongRestMs), WakeReason::Socket);
  EXPECT_TRUE(polls[0].writable);
}

// The rests keep what they watched between them. A socket closed and a new
// one given its number, interest that turns from reading to writing and
// back, and a child process that rests on the same socket in its own way
// must each leave the next rest watching what it is asked to.
TEST_F(HeadlessRest, EachRestWatchesWhatItIsGivenNow) {
  auto makePair = [](platform::UniqueSocket& a, platform::UniqueSocket& b) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    a.Reset(pair[0]);
    b.Reset(pair[1]);
  };
  const uint8_t byte = 1;
  platform::UniqueSocket a, b;
  makePair(a, b);
  platform::SocketPoll poll{.fd = a.Get(), .wantRead = true};
  EXPECT_EQ(display_->WaitForWork({&poll, 1}, 0), WakeReason::TimedOut);

  // The same numbers for a new pair.
  const int oldA = a.Get(), oldB = b.Get();
  a.Reset();
  b.Reset();
  makePair(a, b);
  ASSERT_EQ(a.Get(), oldA);
  ASSERT_EQ(b.Get(), oldB);
  ASSERT_EQ(::write(b.Get(), &byte, 1), 1);
  poll = {.fd = a.Get(), .wantRead = true};
  EXPECT_EQ(display_->WaitForWork({&poll, 1}, kLongRestMs), WakeReason::Socket);
  EXPECT_TRUE(poll.readable);

  // The same socket, asked for room to write, then for reading again.
  platform::SocketPoll quiet{.fd = b.Get(), .wantRead = true};
  EXPECT_EQ(display_->WaitForWork({&quiet, 1}, 0), WakeReason::TimedOut);
  quiet = {.fd = b.Get(), .wantWrite = true};
  EXPECT_EQ(display_->WaitForWork({&quiet, 1}, kLongRestMs), WakeReason::Socket);
  EXPECT_TRUE(quiet.writable);
  EXPECT_FALSE(quiet.readable);
  quiet = {.fd = b.Get(), .wantRead = true};
  EXPECT_EQ(display_->WaitForWork({&quiet, 1}, 0), WakeReason::TimedOut);
  EXPECT_FALSE(quiet.writable);

  // A child rests on `a` for writing; the parent still waits for reading.
  uint8_t drained = 0;
  ASSERT_EQ(::read(a.Get(), &drained, 1), 1);
  poll = {.fd = a.Get(), .wantRead = true};
  EXPECT_EQ(display_->WaitForWork({&poll, 1}, 0), WakeReason::TimedOut);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::SocketPoll write{.fd = a.Get(), .wantWrite = true};
    const WakeReason why = display_->WaitForWork({&write, 1}, kLongRestMs);
    ::_exit(why == WakeReason::Socket && write.writable ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(display_->WaitForWork({&poll, 1}, 0), WakeReason::TimedOut);
  ASSERT_EQ(::write(b.Get(), &byte, 1), 1);
  EXPECT_EQ(display_->WaitForWork({&poll, 1}, kLongRestMs), WakeReason::Socket);
  EXPECT_TRUE(poll.readable);
}

TEST_F(HeadlessRest, ATerminationSignalOnAnotherThreadEndsTheRest) {
  platform::InstallTerminationHandlers();
  std::thread signaller([] { ::raise(SIGTERM); });  // delivered to that thread
  signaller.join();
  EXPECT_EQ(display_->WaitForWork({}, kLongRestMs), WakeReason::Input);
  platform::Message m;
  ASSERT_TRUE(display_->PeekMessage(m));
  EXPECT_EQ(m.kind, platform::kMsgQuit);
}

}  // namespace
