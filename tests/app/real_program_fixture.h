// What every test of the built program needs: the sample world, a login
// shard and a game shard on loopback, the client's configuration naming
// them, the program started headless on a fake clock, and the player's
// hand (clicks, typing) and eyes (frames, what the shards received).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/cipher.h"
#include "platform/display.h"
#include "tests/app/front_end_steps.h"
#include "tests/support/client_process.h"
#include "tests/support/data_writers.h"
#include "tests/support/game_session.h"
#include "tests/support/process_helpers.h"
#include "tests/support/sample_world.h"
#include "tests/support/scripted_shard.h"
#include "tests/world/world_fixture.h"

namespace real_program {

using shard::Bytes;

constexpr uint32_t kRelayKey = 0x0BADF00D;
constexpr char16_t kAccount[] = u"walker";
constexpr char16_t kPassword[] = u"Qx7-unseen-pw";

template <typename T>
std::string Hex(const std::optional<T>& v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", unsigned(v.value_or(0)));
  return buf;
}

// login.cfg for a login server on loopback at `port` with the shards' own
// connection constants.
inline std::string LoginConfig(uint16_t port, const CipherSettings& c) {
  return "LoginServer=127.0.0.1," + std::to_string(port) + "\r\nCipherD1=" + Hex(c.d1) +
         "\r\nCipherD2=" + Hex(c.d2) + "\r\nCipherD3=" + Hex(c.d3) + "\r\nCipherD4=" +
         Hex(c.d4) + "\r\nCipherE=" + Hex(c.e) + "\r\nCipherF=" + Hex(c.f) + "\r\nCipherG=" +
         Hex(c.g) + "\r\nCipherH=" + Hex(c.h) + "\r\n";
}

// The player's place in the world: a man at (x, y), facing south-east.
inline Bytes LoginConfirm(uint32_t player, uint16_t x, uint16_t y) {
  return shard::WirePacket(0x1B, worldtest::Body{}
                                     .u32(player).u32(0).u16(0x190).u16(x).u16(y).u16(0)
                                     .u8(3).u8(0).u32(0).u16(0).u16(0).u16(4096).u16(4096)
                                     .u32(0).u16(0).b);
}

// A frame's pixel in 8-bit channels, whichever 16-bit layout it has.
struct Colour {
  int r, g, b;
};
inline Colour ColourOf(const testsupport::ClientFrame& f, uint16_t p) {
  if (f.rgb555) return {((p >> 10) & 31) * 8, ((p >> 5) & 31) * 8, (p & 31) * 8};
  return {((p >> 11) & 31) * 8, ((p >> 5) & 63) * 4, (p & 31) * 8};
}

// The pixels of a kind in a frame and where they lie on average, within a
// box; with an earlier frame, only those where it showed none of the kind:
// what came into the picture, not the windows' art of the same colour.
struct Found {
  int count = 0;
  int x = 0, y = 0;
};
// How many pixels of the box [x0, x1) x [y0, y1), cut to width x height,
// `hit` holds for, and their centre.
inline Found CountWhere(int width, int height, int x0, int y0, int x1, int y1,
                        const std::function<bool(int, int)>& hit) {
  Found r;
  int64_t sx = 0, sy = 0;
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
      if (hit(x, y)) {
        ++r.count;
        sx += x;
        sy += y;
      }
  if (r.count) {
    r.x = int(sx / r.count);
    r.y = int(sy / r.count);
  }
  return r;
}
inline Found FindIn(const testsupport::ClientFrame& f, const std::function<bool(Colour)>& kind,
                    int x0, int y0, int x1, int y1,
                    const testsupport::ClientFrame* earlier = nullptr) {
  return CountWhere(f.width, f.height, x0, y0, x1, y1, [&](int x, int y) {
    return kind(ColourOf(f, f.At(x, y))) &&
           !(earlier && kind(ColourOf(*earlier, earlier->At(x, y))));
  });
}
// Where a frame differs from an earlier one, within a box.
inline Found ChangedIn(const testsupport::ClientFrame& now, const testsupport::ClientFrame& before,
                       int x0, int y0, int x1, int y1) {
  return CountWhere(std::min(now.width, before.width), std::min(now.height, before.height), x0,
                    y0, x1, y1, [&](int x, int y) { return now.At(x, y) != before.At(x, y); });
}
inline Found Find(const testsupport::ClientFrame& f, const std::function<bool(Colour)>& kind,
                  const testsupport::ClientFrame* earlier = nullptr) {
  return FindIn(f, kind, 0, 0, f.width, f.height, earlier);
}
inline bool IsGrass(Colour c) { return c.g > c.r + 40 && c.g > c.b + 40; }

class RealProgramBase : public ::testing::Test {
 protected:
  // The sample world in `dir`/data, the two shards (the game shard on a
  // loopback address of its own: the relay must not name the client's own
  // host address, which means "stay on the login connection") and the
  // client's files. No intro on the first start, and the pointer follows
  // the posted moves alone (no timer thread of its own); `extraConfig` adds
  // lines to vl.cfg.
  void PrepareRun(const std::string& dir, uint32_t gameIp, const std::string& extraConfig = "") {
    gameIp_ = gameIp;
    data_ = dir + "/data";
    ASSERT_TRUE(testsupport::WriteSampleWorld(data_));
    const CipherSettings c = shard::TestCipherSettings();
    options_.constants = c;
    login_ = std::make_unique<shard::ScriptedShard>(options_);
    shard::ScriptedShard::Options g = options_;
    g.rawSeed = true;
    g.gamePhase = true;
    g.listenIp = gameIp;
    game_ = std::make_unique<shard::ScriptedShard>(g);
    ASSERT_TRUE(testsupport::WriteText(data_ + "/login.cfg", LoginConfig(login_->Port(), c)));
    ASSERT_TRUE(testsupport::WriteText(
        data_ + "/vl.cfg",
        "ClientFirstLaunch=no\r\nMouseThread=off\r\nCollectMetrics=off\r\n" + extraConfig));
  }

  // The program started on the data, working in `workDir`.
  void StartClient(const std::string& workDir) {
    testsupport::ClientProcess::Options o;
    o.executable = testsupport::BuiltClientExecutable();
    o.dataDir = data_;
    o.workDir = workDir;
    client_ = std::make_unique<testsupport::ClientProcess>(o);
    ASSERT_TRUE(client_->Running());
  }

  // Started and through the splash's five seconds to the login screen.
  void StartToLoginScreen(const std::string& workDir) {
    ASSERT_NO_FATAL_FAILURE(StartClient(workDir));
    for (int i = 0; i < 70; ++i) client_->Step(100);
    Frames(5);
  }

  // The login shard answers the account with `shards`, the first pick of
  // one with a relay to the game shard, which answers with `characters`.
  void ScriptFrontEnd(const std::vector<std::pair<uint16_t, std::string>>& shards,
                      const std::vector<std::string>& characters) {
    login_->After(0x80, {front_end_test::ServerList(shards)});
    login_->After(0xA0, {front_end_test::Relay(gameIp_, game_->Port(), kRelayKey)});
    game_->After(0x91, {front_end_test::CharacterList(characters)});
  }

  // On the login screen (`loginFrame` its picture): the account and
  // password typed and Enter, until the shard list shows.
  void TypeAccountUntilShardList(const testsupport::ClientFrame& loginFrame,
                                 const std::string& savePrefix) {
    Click(340, 355);
    client_->Type(kAccount);
    client_->Type(u"\t");
    client_->Type(kPassword);
    client_->Type(u"\r");
    ASSERT_TRUE(Until([&] { return Count(*login_, 0x80) == 1; })) << Save(savePrefix + "-login");
    ASSERT_TRUE(Until([&] { return ShardListShownOver(loginFrame); }))
        << Save(savePrefix + "-shards");
  }
  // The list's frame is drawn at its top-left corner.
  bool ShardListShownOver(const testsupport::ClientFrame& loginFrame) {
    const testsupport::ClientFrame f = client_->Frame();
    return f.width == 640 && f.At(152, 92) != loginFrame.At(152, 92);
  }

  // One round of both shards.
  virtual void PollShards() {
    login_->Poll(0);
    game_->Poll(0);
  }
  // One round of both shards, every walk request acknowledged as it comes,
  // as a server that lets the player walk does.
  void PollAcknowledgingWalks() {
    login_->Poll(0);
    game_->Poll(0);
    const std::vector<Bytes>& got = game_->Received();
    for (; walksSeen_ < got.size(); ++walksSeen_) {
      const Bytes& p = got[walksSeen_];
      if (p.size() >= 3 && p[0] == 0x02) game_->Send(Bytes{0x22, p[2], 1});
    }
  }
  size_t walksSeen_ = 0;
  bool Until(const std::function<bool()>& done, int passes = 600) {
    return client_->StepUntil(done, [this] { PollShards(); }, passes);
  }
  // Passes without waiting for anything, for what moves on its own.
  void Frames(int n) { Until([] { return false; }, n); }
  // Sends a packet from the game shard and runs passes until `done`.
  bool Deliver(const Bytes& packet, const std::function<bool()>& done, int passes = 300) {
    game_->Send(packet);
    return Until(done, passes);
  }

  size_t Count(const shard::ScriptedShard& s, uint8_t id) const {
    return size_t(std::count_if(s.Received().begin(), s.Received().end(),
                                [id](const Bytes& p) { return !p.empty() && p[0] == id; }));
  }
  size_t Count(uint8_t id) const { return Count(*game_, id); }
  // The client's packets with this id, as the game shard read them.
  std::vector<Bytes> Sent(uint8_t id) const {
    std::vector<Bytes> out;
    for (const Bytes& p : game_->Received())
      if (!p.empty() && p[0] == id) out.push_back(p);
    return out;
  }
  std::string Save(const std::string& name) {
    return testsupport::SaveClientFrame(client_->Frame(), name);
  }

  // A click as a hand makes it: the pointer comes to rest, the button goes
  // down, a few frames, and up.
  void Click(int32_t x, int32_t y) {
    client_->Move(x, y);
    Frames(3);
    client_->Press(x, y);
    Frames(3);
    client_->Release(x, y);
    Frames(3);
  }
  // A double click where the pointer has come to rest first.
  void DoubleClickAt(std::pair<int, int> at) {
    client_->Move(at.first, at.second);
    Frames(3);
    client_->DoubleClick(at.first, at.second);
  }
  void RightClick(int32_t x, int32_t y) {
    client_->Move(x, y);
    Frames(3);
    client_->Post(platform::kMsgRightButtonDown, x, y);
    Frames(3);
    client_->Post(platform::kMsgRightButtonUp, x, y);
    Frames(3);
  }

  // Closing the window ends the program with status 0 and no sanitizer or
  // undefined-behaviour report (leak checking is on in the child).
  void CloseAndExpectCleanExit() {
    client_->Post(platform::kMsgClose, 0, 0);
    for (int i = 0; i < 50 && client_->Step(); ++i) PollShards();
    const std::optional<int> code = client_->WaitForExit();
    const std::string err = client_->ErrorOutput();
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
  }

  testsupport::TempDir work_;
  std::string data_;
  uint32_t gameIp_ = 0;
  shard::ScriptedShard::Options options_;
  std::unique_ptr<shard::ScriptedShard> login_, game_;
  std::unique_ptr<testsupport::ClientProcess> client_;
};

}  // namespace real_program
