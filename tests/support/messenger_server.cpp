/*
 * Carries UTF-16 lines over a loopback connection, with the same little-endian layout in both
 * directions. Incoming bytes go to a full log and to a pending buffer, from which finished lines
 * move to lines_. AttachMessengerSocket connects a client socket first, then polls until the
 * server has accepted it.
 */
#include "tests/support/messenger_server.h"

#include "platform/clock.h"
#include "services/gms_sock.h"

namespace testsupport {

std::vector<uint8_t> MessengerLineBytes(std::u16string_view line) {
  std::vector<uint8_t> out;
  out.reserve(2 * line.size() + 2);
  for (char16_t c : line) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

void MessengerServer::SendLine(std::u16string_view line) { SendRaw(MessengerLineBytes(line)); }

void MessengerServer::OnBytes(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  size_t start = 0;
  std::u16string line;
  for (size_t i = 0; i + 1 < pending_.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(pending_[i] | (pending_[i + 1] << 8));
    if (c == 0) {
      lines_.push_back(line);
      line.clear();
      start = i + 2;
    } else {
      line.push_back(c);
    }
  }
  // Only bytes up to the last terminator go. An unfinished line, or half of a code unit, stays and
  // is decoded again with the next bytes.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(start));
}

bool AttachMessengerSocket(CGMSSock& socket, MessengerServer& server, int32_t account) {
  platform::SocketFd fd = platform::CreateTcpSocket();
  if (fd == platform::kNoSocket) return false;
  if (!platform::ConnectSocket(fd, 0x7F000001, server.Port())) {
    platform::CloseSocket(fd);
    return false;
  }
  socket.Attach(fd);
  g_MessengerAccountNumber = account;
  // As if the attempt that connected it had just been made.
  g_LastMessengerReconnect = platform::CalendarSeconds();
  // A false result here still leaves the socket attached.
  for (int i = 0; i < 100 && !server.Accepted(); ++i) server.Poll(10);
  return server.Accepted();
}

}  // namespace testsupport
