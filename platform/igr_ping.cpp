// The game-room ping front end: the backend switch, the request text and the
// reader of the answer's status line.
#include "platform/igr_ping.h"

#include <atomic>

#include "platform/backend.h"

namespace platform {
namespace {
// Atomic because pings may be sent from any thread while the backend is being chosen.
std::atomic<bool> g_headless{false};
}  // namespace

void UseHeadlessPing(bool headless) { g_headless = headless; }

bool SendPingMessage(const char* host, uint32_t port, const char* path, const char* body,
                     uint32_t length) {
  // A null body is accepted with length 0, so a backend must not read the body before checking the
  // length.
  if (host == nullptr || path == nullptr || (body == nullptr && length != 0)) return false;
  return g_headless ? detail::SendPingHeadless(host, port, path, body, length)
                    : detail::SendPingHttp(host, port, path, body, length);
}

std::string BuildPingRequest(const std::string& host, uint32_t port, const std::string& path,
                             std::span<const uint8_t> body) {
  std::string r = "POST " + path + " HTTP/1.0\r\n";
  r += "Host: " + host;
  // Port 80 is the HTTP default and is left out; port 8080 gives "Host: name:8080".
  if (port != 80) {
    r += ':';
    r += std::to_string(port);
  }
  r += "\r\n";
  r += "Content-Type: application/x-www-form-urlencoded\r\n";
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Connection: close\r\n\r\n";
  // The body goes in byte for byte after the blank line, so zero bytes survive and the length
  // matches Content-Length.
  r.append(body.begin(), body.end());
  return r;
}

std::optional<int> ParseHttpStatusLine(std::span<const uint8_t> response) {
  // "HTTP/" digit "." digit SP three digits, then SP or the line end.
  constexpr std::string_view kPrefix = "HTTP/";
  // Twelve bytes are the shortest full match, as in "HTTP/1.1 200", and this test keeps the fixed
  // indexes below within the span.
  if (response.size() < 12) return std::nullopt;
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (response[i] != static_cast<uint8_t>(kPrefix[i])) return std::nullopt;
  auto digit = [&](size_t i) { return response[i] >= '0' && response[i] <= '9'; };
  if (!digit(5) || response[6] != '.' || !digit(7) || response[8] != ' ') return std::nullopt;
  if (!digit(9) || !digit(10) || !digit(11)) return std::nullopt;
  // Rejects a longer number such as "HTTP/1.1 2000". A response that stops right after the three
  // digits is accepted.
  if (response.size() > 12 && response[12] != ' ' && response[12] != '\r' && response[12] != '\n')
    return std::nullopt;
  // The digits '2', '0', '4' give 2 * 100 + 0 * 10 + 4 = 204. The range is not checked, so 000 to
  // 999 can come back.
  return (response[9] - '0') * 100 + (response[10] - '0') * 10 + (response[11] - '0');
}

}  // namespace platform
