// The client's transforms, builder and framing against the test shard's
// server side, both ways, without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "net/cipher.h"
#include "net/huffman.h"
#include "net/packets.h"
#include "tests/support/shard_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The values go in as text, in both notations: "4660" is decimal for 0x1234. Nothing is checked
// here, so a setting that did not take shows up only when the caller looks for unset ones.
CipherSettings TestConstants() {
  CipherSettings s;
  ApplyCipherSetting(s, "CipherD1", "0x1357");
  ApplyCipherSetting(s, "CipherD2", "0x2468");
  ApplyCipherSetting(s, "CipherD3", "0x0F0F");
  ApplyCipherSetting(s, "CipherD4", "4660");
  ApplyCipherSetting(s, "CipherE", "0xA5A5A5A5");
  ApplyCipherSetting(s, "CipherF", "0x11111111");
  ApplyCipherSetting(s, "CipherG", "0x22222222");
  ApplyCipherSetting(s, "CipherH", "0x44444444");
  return s;
}

// What the client would queue for one packet: the wire form, transformed.
Bytes Queue(const PacketBuffer& p) {
  // CopyForWire must fill the buffer exactly; a different count would leave stray bytes for the
  // splitter to trip over.
  Bytes wire(p.Size());
  EXPECT_EQ(p.CopyForWire(wire), wire.size());
  return wire;
}

TEST(Wire, LoginPhaseThenGamePhaseBothWays) {
  const CipherSettings constants = TestConstants();
  ASSERT_EQ(UnsetCipherSettings(constants), "");

  // Login server: seed in the clear, then 0x80 under the login transform.
  const uint32_t loginSeed = 0x7F000001;
  CLoginCipher login;
  login.Init(loginSeed, constants);
  shard::ShardCiphers loginServer(constants);
  loginServer.Start(shard::ReadSeed(SeedWireBytes(loginSeed)), false);

  PacketBuffer account;
  BeginPacket(account, 0x80);
  const char name[30] = "tester";
  const char pass[30] = "secret";
  // The whole 30-byte array goes out, zeros after the name included, so the fields keep a fixed
  // width.
  WriteBytes(account, name, sizeof name);
  WriteBytes(account, pass, sizeof pass);
  WriteUInt8(account, 0xFF);
  ASSERT_FALSE(account.Failed());
  Bytes sent = Queue(account);
  login.Transform(sent);
  // Without this check, a transform that changed nothing on either side would still pass the round
  // trip.
  EXPECT_NE(Bytes(account.Bytes().begin(), account.Bytes().end()), sent);
  loginServer.UndoLoginTransform(sent);
  shard::ClientPacketSplitter loginRecord;
  loginRecord.Feed(sent);
  auto got = loginRecord.Next();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, Bytes(account.Bytes().begin(), account.Bytes().end()));

  // Game server: the relay key as the seed, keyed raw; 0x91 and a variable
  // packet under the keystream, flushed in one piece.
  const uint32_t relayKey = 0x0BADF00D;
  CStreamCipher stream;
  stream.Init(StreamCipherKey(relayKey, true, constants));
  CReceiveDigest digest;
  // The digest is set up from the stream before Crypt first runs on it, so no sent bytes have
  // moved the stream on yet.
  digest.Init(stream);
  shard::ShardCiphers gameServer(constants);
  gameServer.Start(shard::ReadSeed(SeedWireBytes(relayKey)), true);

  PacketBuffer gameLogin;
  BeginPacket(gameLogin, 0x91);
  WriteUInt32BE(gameLogin, relayKey);
  WriteBytes(gameLogin, name, sizeof name);
  WriteBytes(gameLogin, pass, sizeof pass);
  PacketBuffer speech;
  BeginPacket(speech, 0x03);
  WriteUInt8(speech, 0);
  WriteUInt16BE(speech, 0x0034);
  WriteBytes(speech, "hello", 6);
  Bytes flush = Queue(gameLogin);
  const Bytes second = Queue(speech);
  flush.insert(flush.end(), second.begin(), second.end());
  // Both packets are encrypted as one run, so the keystream carries on across their boundary. The
  // splitter has to find that boundary itself: 65 bytes of 0x91, then 12 of 0x03.
  stream.Crypt(flush);
  gameServer.UndoKeystream(flush);
  shard::ClientPacketSplitter gameRecord;
  gameRecord.Feed(flush);
  auto first = gameRecord.Next();
  auto next = gameRecord.Next();
  ASSERT_TRUE(first && next);
  EXPECT_EQ((*first)[0], 0x91);
  EXPECT_EQ(next->size(), speech.Size());
  EXPECT_EQ((*next)[2], speech.Size());  // big-endian length on the wire

  // Server to client: coded, digest-XORed, arriving in odd pieces.
  const Bytes confirm(37, 0x1B);
  // Bytes 1 and 2 hold the packet's own length: 0x000B is 11, three header bytes plus "welcome"
  // and its zero.
  Bytes text = {0x1C, 0x00, 0x0B, 'w', 'e', 'l', 'c', 'o', 'm', 'e', 0};
  Bytes fromServer = gameServer.EncodeForClient(confirm);
  const Bytes coded = gameServer.EncodeForClient(text);
  fromServer.insert(fromServer.end(), coded.begin(), coded.end());

  CPacketReceiver receiver;
  std::vector<Bytes> delivered;
  // The bytes are copied because the checks come after the loop, when later input may have
  // replaced what the span shows.
  auto handler = [&](std::span<const uint8_t> p) {
    delivered.emplace_back(p.begin(), p.end());
    return true;
  };
  for (size_t done = 0; done < fromServer.size();) {
    const size_t n = std::min<size_t>(7, fromServer.size() - done);
    std::span<uint8_t> space = receiver.ReceiveSpace();
    std::copy_n(fromServer.begin() + done, n, space.begin());
    // The digest is undone in place on just the n new bytes, before they are committed and
    // ProcessInput decodes them. Pieces of 7 ignore packet boundaries, and a piece that completes
    // no packet must still give kDone.
    digest.Apply(space.first(n));
    receiver.CommitReceived(n);
    ASSERT_EQ(receiver.ProcessInput(true, handler), FrameResult::kDone);
    done += n;
  }
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0], confirm);
  EXPECT_EQ(GetPacketLength(delivered[1]), text.size());
  // Position 0 has to yield "welcome", so it counts from the body and not from the id byte.
  size_t pos = 0;
  std::string_view welcome;
  ASSERT_TRUE(ReadCStringSafe(delivered[1], pos, welcome));
  EXPECT_EQ(welcome, "welcome");
}

}  // namespace
