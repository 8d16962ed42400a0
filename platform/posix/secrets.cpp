/*
 * Encrypts short strings with ChaCha20-Poly1305 under a per-user key and turns them into base64
 * text, and reverses that. The text holds a random nonce, the ciphertext and the tag, in that
 * order. The context is authenticated but not stored, so the same context must be given to get a
 * secret back. Both directions fetch the key through LoadKey, which creates the key file on first
 * use unless a test key is set. One mutex covers the test key and the key file work.
 */
#include "platform/secrets.h"

#include <fcntl.h>
#include <nettle/base64.h>
#include <nettle/chacha-poly1305.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = CHACHA_POLY1305_NONCE_SIZE;
constexpr size_t kTagSize = CHACHA_POLY1305_DIGEST_SIZE;
// Limits the plain text; the encoded form may be twice as long. A full 4096 bytes become 12 + 4096
// + 16 = 4124 with nonce and tag, or 5500 base64 characters, which is below 8192.
constexpr size_t kMaxStored = 4096;

std::mutex g_Mutex;
bool g_HasTestKey = false;
std::array<uint8_t, kKeySize> g_TestKey{};

bool FillRandom(uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(out + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string KeyDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/vl";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/vl";
  return {};
}

bool ReadKey(int fd, std::array<uint8_t, kKeySize>& key) {
  struct stat st;
  // Checked on the open descriptor, so the file examined is the one read. Any group or other
  // permission bit fails: 0600 passes, 0640 does not.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0 || st.st_size != static_cast<off_t>(kKeySize))
    return false;
  size_t done = 0;
  while (done < kKeySize) {
    const ssize_t n = ::read(fd, key.data() + done, kKeySize - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The key from the key file, made when there is none yet.
bool LoadKey(std::array<uint8_t, kKeySize>& key) {
  if (g_HasTestKey) {
    key = g_TestKey;
    return true;
  }
  const std::string dir = KeyDirectory();
  if (dir.empty()) return false;
  // mkdir -p with 0700 for what we create.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (::mkdir(dir.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const std::string path = dir + "/secret.key";
  // Callers hold g_Mutex. When there is no key file, the first pass creates one and the second
  // reads it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      const bool ok = ReadKey(fd, key);
      ::close(fd);
      // A key file that fails the checks is an error and is not replaced: a new key could not open
      // secrets protected with the old one.
      return ok;
    }
    if (errno != ENOENT) return false;
    // Write a new key beside the file and link it into place, so a reader
    // never sees a half-written key and two first uses agree on one key.
    std::array<uint8_t, kKeySize> fresh{};
    if (!FillRandom(fresh.data(), fresh.size())) return false;
    // The pid keeps processes apart; threads of one process are kept apart by g_Mutex.
    const std::string temp = path + ".new" + std::to_string(::getpid());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, fresh.data(), fresh.size()) ==
                             static_cast<ssize_t>(fresh.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    // link fails if the key file already exists, where rename would replace a key another process
    // may already have used.
    const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    if (!linked && errno != EEXIST) return false;
    // Loop: read back whichever key won.
  }
  return false;
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), bytes.data());
  return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  std::vector<uint8_t> out(BASE64_DECODE_LENGTH(text.size()));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  size_t outLen = out.size();
  if (!base64_decode_update(&ctx, &outLen, out.data(), text.size(), text.data()) ||
      !base64_decode_final(&ctx))
    return std::nullopt;
  out.resize(outLen);
  return out;
}

}  // namespace

std::optional<std::string> ProtectSecret(std::string_view plain, std::string_view context) {
  if (plain.size() > kMaxStored) return std::nullopt;
  std::lock_guard<std::mutex> lock(g_Mutex);
  std::array<uint8_t, kKeySize> key{};
  if (!LoadKey(key)) return std::nullopt;
  // Layout: nonce, ciphertext as long as the plain text, tag. An empty plain text still gives 28
  // bytes, or 40 characters.
  std::vector<uint8_t> out(kNonceSize + plain.size() + kTagSize);
  // A nonce must not repeat under the same key, so each call draws a new one.
  if (!FillRandom(out.data(), kNonceSize)) return std::nullopt;
  chacha_poly1305_ctx ctx;
  chacha_poly1305_set_key(&ctx, key.data());
  chacha_poly1305_set_nonce(&ctx, out.data());
  // The cipher needs this order: key, nonce, context, text, then the tag, which covers both
  // context and ciphertext.
  chacha_poly1305_update(&ctx, context.size(), reinterpret_cast<const uint8_t*>(context.data()));
  chacha_poly1305_encrypt(&ctx, plain.size(), out.data() + kNonceSize,
                          reinterpret_cast<const uint8_t*>(plain.data()));
  chacha_poly1305_digest(&ctx, kTagSize, out.data() + kNonceSize + plain.size());
  std::memset(&ctx, 0, sizeof ctx);
  key.fill(0);
  return Base64Encode(out);
}

std::optional<std::string> UnprotectSecret(std::string_view stored, std::string_view context) {
  if (stored.size() > kMaxStored * 2) return std::nullopt;
  auto bytes = Base64Decode(stored);
  // Keeps the subtraction for `length` below from wrapping around; exactly 28 bytes means an empty
  // secret.
  if (!bytes || bytes->size() < kNonceSize + kTagSize) return std::nullopt;
  std::lock_guard<std::mutex> lock(g_Mutex);
  std::array<uint8_t, kKeySize> key{};
  if (!LoadKey(key)) return std::nullopt;
  const size_t length = bytes->size() - kNonceSize - kTagSize;
  std::string plain(length, '\0');
  chacha_poly1305_ctx ctx;
  chacha_poly1305_set_key(&ctx, key.data());
  chacha_poly1305_set_nonce(&ctx, bytes->data());
  chacha_poly1305_update(&ctx, context.size(), reinterpret_cast<const uint8_t*>(context.data()));
  chacha_poly1305_decrypt(&ctx, length, reinterpret_cast<uint8_t*>(plain.data()),
                          bytes->data() + kNonceSize);
  uint8_t tag[kTagSize];
  chacha_poly1305_digest(&ctx, kTagSize, tag);
  std::memset(&ctx, 0, sizeof ctx);
  key.fill(0);
  // Constant-time comparison of the tag.
  uint8_t diff = 0;
  for (size_t i = 0; i < kTagSize; ++i) diff |= tag[i] ^ (*bytes)[kNonceSize + length + i];
  // The text was decrypted before this check, so it must not leave the function earlier. A wrong
  // key, another context and altered data all end here alike.
  if (diff != 0) return std::nullopt;
  return plain;
}

// The key is copied, so the caller's array need not outlive the call. Null goes back to the key
// file.
void SetSecretKeyForTesting(const std::array<uint8_t, 32>* key) {
  std::lock_guard<std::mutex> lock(g_Mutex);
  g_HasTestKey = key != nullptr;
  if (key) g_TestKey = *key;
}

bool FillRandomBytes(uint8_t* out, size_t size) { return FillRandom(out, size); }

}  // namespace platform
