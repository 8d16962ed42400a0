// The seed, the login-phase transform, the game keystream and the receive
// digest, against values worked out by hand and against nettle called
// directly.
#include <gtest/gtest.h>
#include <nettle/md5.h>
#include <nettle/twofish.h>

#include <array>
#include <optional>
#include <random>
#include <vector>

#include "net/cipher.h"
#include "tests/support/shard_codec.h"

namespace {

CipherSettings SmallConstants() {
  CipherSettings s;
  s.d1 = 0x0001;
  s.d2 = 0x0002;
  s.d3 = 0x0003;
  s.d4 = 0x0004;
  s.e = 0x01020304;
  s.f = 0x00000010;
  s.g = 0x00000100;
  s.h = 0x00001000;
  return s;
}

// ---- settings -----------------------------------------------------------------

TEST(CipherSettings, ParseTable) {
  struct Case {
    const char* text;
    uint32_t max;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"0x1234", 0xFFFF, 0x1234},
      {"4660", 0xFFFF, 4660},
      {" 0X00ff \r", 0xFFFF, 0xFF},
      {"\t65535", 0xFFFF, 65535},
      {"0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFFu},
      {"4294967295", 0xFFFFFFFF, 0xFFFFFFFFu},
      {"0", 0xFFFF, 0},
      {"0x10000", 0xFFFF, std::nullopt},
      {"65536", 0xFFFF, std::nullopt},
      {"4294967296", 0xFFFFFFFF, std::nullopt},
      {"0x100000000", 0xFFFFFFFF, std::nullopt},
      {"99999999999999999999999", 0xFFFFFFFF, std::nullopt},
      {"", 0xFFFF, std::nullopt},
      {"   ", 0xFFFF, std::nullopt},
      {"0x", 0xFFFF, std::nullopt},
      {"-1", 0xFFFF, std::nullopt},
      {"+5", 0xFFFF, std::nullopt},
      {"12a", 0xFFFF, std::nullopt},
      {"0x1g", 0xFFFF, std::nullopt},
      {"1 2", 0xFFFF, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCipherConstant(c.text, c.max), c.value) << '"' << c.text << '"';
  }
}

TEST(CipherSettings, KeysAndUnsetNames) {
  CipherSettings s;
  EXPECT_EQ(UnsetCipherSettings(s),
            "CipherD1, CipherD2, CipherD3, CipherD4, CipherE, CipherF, CipherG, CipherH");
  EXPECT_TRUE(ApplyCipherSetting(s, "cipherd1", "0xBEEF"));
  EXPECT_TRUE(ApplyCipherSetting(s, "CIPHERE", "305419896"));
  EXPECT_FALSE(ApplyCipherSetting(s, "LoginServer", "0x1"));
  EXPECT_FALSE(ApplyCipherSetting(s, "CipherD", "0x1"));
  EXPECT_EQ(s.d1, 0xBEEF);
  EXPECT_EQ(s.e, 0x12345678u);
  // D1-D4 are 16-bit: a wider value leaves the key unset, even over an
  // earlier good value.
  EXPECT_TRUE(ApplyCipherSetting(s, "CipherD1", "0x10000"));
  EXPECT_FALSE(s.d1.has_value());
  EXPECT_TRUE(ApplyCipherSetting(s, "CipherH", "0xFFFFFFFF"));
  EXPECT_EQ(s.h, 0xFFFFFFFFu);
  EXPECT_EQ(UnsetCipherSettings(s), "CipherD1, CipherD2, CipherD3, CipherD4, CipherF, CipherG");
  EXPECT_EQ(UnsetCipherSettings(SmallConstants()), "");
}

// ---- login phase --------------------------------------------------------------

TEST(LoginCipher, KeysAndStepsWorkedByHand) {
  // Seed 0x12345678, NOT seed 0xEDCBA987, D1..D4 = 1..4:
  //   key 1 = (0xA987 ^ 2) << 16 | (0x5678 ^ 1) = 0xA9855679
  //   key 2 = (0xEDCB ^ 3) << 16 | (0x1234 ^ 4) = 0xEDC81230
  CLoginCipher c;
  c.Init(0x12345678, SmallConstants());
  EXPECT_EQ(c.Key1(), 0xA9855679u);
  EXPECT_EQ(c.Key2(), 0xEDC81230u);

  // First byte: 0x80 ^ 0x79 = 0xF9. Then, with F = 0x10, G = 0x100, H = 0x1000:
  //   key 1 = (0x54C2AB3C | 0 << 31) ^ 0x1000 = 0x54C2BB3C
  //   key 2 = (((0x76E40918 | 1 << 31) ^ 0x10) >> 1 | 1 << 31) ^ 0x100
  //         = ((0xF6E40908 >> 1) | 0x80000000) ^ 0x100 = 0xFB720584
  std::array<uint8_t, 1> one = {0x80};
  c.Transform(one);
  EXPECT_EQ(one[0], 0xF9);
  EXPECT_EQ(c.Key1(), 0x54C2BB3Cu);
  EXPECT_EQ(c.Key2(), 0xFB720584u);
  // Second byte takes 0x3C; the keys go on stepping across calls.
  std::array<uint8_t, 2> two = {0x00, 0x5A};
  c.Transform(two);
  EXPECT_EQ(two[0], 0x3C);
  EXPECT_EQ(two[1], 0x5A ^ 0x9E);
  EXPECT_EQ(c.Key1(), 0x9530B6CFu);
  EXPECT_EQ(c.Key2(), 0x0FB72112u);

  // With F = G = H = 0 the step is a plain 64-bit shift pair.
  CipherSettings zero = SmallConstants();
  zero.f = zero.g = zero.h = 0;
  c.Init(0x12345678, zero);
  c.Transform(one);
  EXPECT_EQ(c.Key1(), 0x54C2AB3Cu);
  EXPECT_EQ(c.Key2(), 0xFB72048Cu);
}

TEST(LoginCipher, ServerUndoesItAcrossPackets) {
  std::mt19937 rng(7);
  const uint32_t seed = 0xC0A80102;
  CLoginCipher client;
  client.Init(seed, SmallConstants());
  shard::ShardCiphers server(SmallConstants());
  server.Start(seed, false);
  EXPECT_EQ(server.LoginKey1(), client.Key1());
  for (int packet = 0; packet < 50; ++packet) {
    std::vector<uint8_t> plain(1 + rng() % 120);
    for (uint8_t& b : plain) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> wire = plain;
    client.Transform(wire);
    server.UndoLoginTransform(wire);
    ASSERT_EQ(wire, plain) << packet;
  }
}

TEST(LoginCipher, SeedOnTheWire) {
  EXPECT_EQ(SeedWireBytes(0x7F000001), (std::array<uint8_t, 4>{0x7F, 0, 0, 1}));
  SetLoginSeed(0x0A000002);
  EXPECT_EQ(GetLoginSeed(), 0x0A000002u);
  SetLoginSeed(0);
}

// ---- game phase ---------------------------------------------------------------

// The keystream blocks computed with nettle directly: key = the four key
// bytes repeated, block 1 = Twofish-ECB(0..255), block n+1 = ECB(block n).
std::array<uint8_t, 256> NettleBlock(const std::array<uint8_t, 4>& keyBytes, int blockNumber) {
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = keyBytes[i % 4];
  twofish_ctx ctx;
  twofish_set_key(&ctx, 16, key);
  std::array<uint8_t, 256> block;
  for (int i = 0; i < 256; ++i) block[i] = static_cast<uint8_t>(i);
  for (int n = 0; n < blockNumber; ++n) {
    for (int i = 0; i < 256; i += 16) twofish_encrypt(&ctx, 16, &block[i], &block[i]);
  }
  return block;
}

TEST(StreamCipher, KeyWordFromTheSeed) {
  // Wire bytes 12 34 56 78 read little-endian = 0x78563412.
  EXPECT_EQ(StreamCipherKey(0x12345678, true, SmallConstants()), 0x78563412u);
  EXPECT_EQ(StreamCipherKey(0x12345678, false, SmallConstants()), 0x78563412u ^ 0x01020304u);
  EXPECT_EQ(StreamCipherKey(0x12345678, false, CipherSettings{}), 0x78563412u);
}

TEST(StreamCipher, KeystreamMatchesNettleAndRenewsAtByte257) {
  // Key word 0x79543716: little-endian bytes 16 37 54 79.
  const std::array<uint8_t, 4> keyBytes = {0x16, 0x37, 0x54, 0x79};
  const auto block1 = NettleBlock(keyBytes, 1);
  const auto block2 = NettleBlock(keyBytes, 2);
  const auto block3 = NettleBlock(keyBytes, 3);

  CStreamCipher c;
  c.Init(0x79543716);
  EXPECT_EQ(c.Keystream(), block1);

  std::vector<uint8_t> zeros(256, 0);
  c.Crypt(zeros);
  EXPECT_EQ(std::vector<uint8_t>(block1.begin(), block1.end()), zeros);
  EXPECT_EQ(c.Keystream(), block1);  // not renewed after the 256th byte
  EXPECT_EQ(c.Index(), 256u);

  std::array<uint8_t, 1> b257 = {0};
  c.Crypt(b257);  // the 257th byte renews the block
  EXPECT_EQ(c.Keystream(), block2);
  EXPECT_EQ(b257[0], block2[0]);

  // Uneven pieces take the keystream in order across blocks.
  std::vector<uint8_t> rest(255 + 256 + 10, 0);
  size_t done = 0;
  for (size_t piece : {1, 7, 300, 213}) {
    c.Crypt(std::span<uint8_t>(rest).subspan(done, piece));
    done += piece;
  }
  ASSERT_EQ(done, rest.size());
  for (size_t i = 0; i < 255; ++i) ASSERT_EQ(rest[i], block2[i + 1]) << i;
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(rest[255 + i], block3[i]) << i;
}

TEST(StreamCipher, ServerUndoesTheKeystream) {
  const CipherSettings s = SmallConstants();
  const uint32_t seed = 0xDEADBEEF;
  CStreamCipher client;
  client.Init(StreamCipherKey(seed, true, s));
  shard::ShardCiphers server(s);
  server.Start(seed, true);
  EXPECT_EQ(server.FirstBlock(), client.Keystream());
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> plain(rng() % 90);
    for (uint8_t& b : plain) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> wire = plain;
    client.Crypt(wire);
    server.UndoKeystream(wire);
    ASSERT_EQ(wire, plain) << i;
  }
}

TEST(ReceiveDigest, IsMd5OfTheFirstBlockCycledBy16) {
  const std::array<uint8_t, 4> keyBytes = {0x12, 0x34, 0x56, 0x78};
  const auto block1 = NettleBlock(keyBytes, 1);
  std::array<uint8_t, 16> md5;
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, block1.size(), block1.data());
  md5_digest(&ctx, md5.size(), md5.data());

  CStreamCipher cipher;
  cipher.Init(0x78563412);
  CReceiveDigest digest;
  digest.Init(cipher);
  EXPECT_EQ(digest.Digest(), md5);

  // 40 bytes in pieces of 5, 1 and 34: byte i takes digest[i mod 16].
  std::vector<uint8_t> bytes(40, 0);
  std::span<uint8_t> all(bytes);
  digest.Apply(all.subspan(0, 5));
  digest.Apply(all.subspan(5, 1));
  digest.Apply(all.subspan(6));
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], md5[i % 16]) << i;
  EXPECT_EQ(digest.Counter(), 40u);

  // The server's XOR over its output is undone by the client's.
  shard::ShardCiphers server(CipherSettings{});
  server.Start(0x12345678, true);
  EXPECT_EQ(server.Digest(), md5);
  std::vector<uint8_t> out = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const std::vector<uint8_t> original = out;
  server.ApplyDigest(out);
  digest.Reset();
  digest.Init(cipher);
  digest.Apply(out);
  EXPECT_EQ(out, original);
}

}  // namespace
