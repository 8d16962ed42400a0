// BSD sockets.
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/thread_claim.h"

namespace platform {
namespace {

thread_local int t_lastError = 0;

void Remember(int err) {
  t_lastError = (err == EAGAIN || err == EWOULDBLOCK) ? kSocketWouldBlock : err;
}

sockaddr_in MakeAddress(uint32_t ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ip);
  return a;
}

}  // namespace

UniqueSocket& UniqueSocket::operator=(UniqueSocket&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

SocketFd UniqueSocket::Release() {
  const SocketFd fd = fd_;
  fd_ = kNoSocket;
  return fd;
}

void UniqueSocket::Reset(SocketFd fd) {
  if (fd_ != kNoSocket) CloseSocket(fd_);
  fd_ = fd;
}

int LastSocketError() { return t_lastError; }

SocketFd CreateTcpSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Remember(errno);
    return kNoSocket;
  }
  detail::NoteDescriptorChange();
  return fd;
}

void CloseSocket(SocketFd fd) {
  if (fd < 0) return;
  ::close(fd);
  detail::NoteDescriptorChange();
}

bool SetSocketBlocking(SocketFd fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) {
    Remember(errno);
    return false;
  }
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) < 0) {
    Remember(errno);
    return false;
  }
  return true;
}

namespace {
std::atomic<int> g_connectTimeoutMs{kDefaultConnectTimeoutMs};

int64_t NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for the outcome of a connect in progress until `deadline`; signals
// do not end the wait.
bool FinishConnect(int fd, int64_t deadline) {
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      Remember(ETIMEDOUT);
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT32_MAX)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      Remember(errno);
      return false;
    }
    if (r == 0) continue;  // the deadline is checked above
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
      Remember(err);
      return false;
    }
    return true;
  }
}
}  // namespace

void SetConnectTimeoutMs(int ms) { g_connectTimeoutMs.store(ms > 0 ? ms : kDefaultConnectTimeoutMs); }
int ConnectTimeoutMs() { return g_connectTimeoutMs.load(); }

bool ConnectSocket(SocketFd fd, uint32_t ip, uint16_t port) {
  const sockaddr_in a = MakeAddress(ip, port);
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) {
    Remember(errno);
    return false;
  }
  const bool blocking = (flags & O_NONBLOCK) == 0;
  // A blocking connect is made as a non-blocking one with a bounded wait, so
  // a server that never answers costs at most the time-out.
  if (blocking && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    Remember(errno);
    return false;
  }
  const int64_t deadline = NowMs() + g_connectTimeoutMs.load();
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  if (!ok) {
    const int err = errno;
    // After EINTR the connect goes on in the background (a second connect
    // would answer EALREADY): wait for it as for one in progress.
    if (blocking && (err == EINPROGRESS || err == EINTR)) {
      ok = FinishConnect(fd, deadline);
    } else {
      Remember(err);
    }
  }
  if (blocking) {
    const int saved = t_lastError;
    ::fcntl(fd, F_SETFL, flags);
    t_lastError = saved;
  }
  return ok;
}

int64_t SendSocket(SocketFd fd, std::span<const uint8_t> bytes) {
  ssize_t r;
  do {
    r = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  if (r < 0) Remember(errno);
  return r;
}

int64_t RecvSocket(SocketFd fd, std::span<uint8_t> into) {
  ssize_t r;
  do {
    r = ::recv(fd, into.data(), into.size(), 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) Remember(errno);
  return r;
}

int PollSockets(std::span<SocketPoll> sockets, int timeoutMs) {
  // A rest of the idle loop watches a handful: those stay off the heap.
  pollfd few[16];
  std::vector<pollfd> many;
  std::span<pollfd> fds(few, sockets.size() <= std::size(few) ? sockets.size() : 0);
  if (sockets.size() > std::size(few)) {
    many.resize(sockets.size());
    fds = many;
  }
  for (size_t i = 0; i < sockets.size(); ++i) {
    SocketPoll& s = sockets[i];
    s.readable = s.writable = s.error = false;
    fds[i].fd = s.fd;  // a negative descriptor is ignored by poll
    fds[i].events = static_cast<short>((s.wantRead ? POLLIN : 0) | (s.wantWrite ? POLLOUT : 0));
    fds[i].revents = 0;
  }
  const int r = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
  if (r < 0) {
    Remember(errno);
    return -1;
  }
  int count = 0;
  for (size_t i = 0; i < sockets.size(); ++i) {
    const short ev = fds[i].revents;
    SocketPoll& s = sockets[i];
    s.error = (ev & (POLLERR | POLLNVAL)) != 0;
    // A hang-up is reported through a read, which gives 0 or the error.
    s.readable = s.wantRead && (ev & (POLLIN | POLLHUP)) != 0;
    s.writable = s.wantWrite && (ev & POLLOUT) != 0;
    if (s.error || s.readable || s.writable) ++count;
  }
  return count;
}

namespace detail {
namespace {

std::atomic<uint64_t> g_descriptorChanges{0};

// The loop's rests watch their descriptors through an epoll set kept from
// rest to rest, so that a rest costs the kernel one descriptor instead of a
// look at each. The set is made again whenever the list of descriptors
// differs from the last rest's, or a descriptor was opened or closed since:
// a closed descriptor leaves the set on its own, and a new one given the
// same number would otherwise never be watched. One thread keeps the set;
// the rests of any other poll.
struct KeptSet {
  static constexpr size_t kMost = 64;
  int epoll = -1;
  uint64_t changes = 0;
  struct Watched {
    int fd;
    uint32_t events;
  };
  Watched watched[kMost];
  size_t count = 0;
  epoll_event ready[kMost];

  void Forget() {
    if (epoll >= 0) ::close(epoll);
    epoll = -1;
    count = 0;
  }
};
KeptSet g_kept;
constinit ThreadClaim g_keptClaim;

// A child made by fork shares the parent's epoll set: what the child
// changed in it would change the parent's rests.
void ForgetKeptSetInChild() { g_kept.Forget(); }

uint32_t EventsOf(const SocketPoll& s) {
  return (s.wantRead ? uint32_t{EPOLLIN} : 0u) | (s.wantWrite ? uint32_t{EPOLLOUT} : 0u);
}

// Brings the kept set to `sockets`; false when epoll cannot watch them (a
// descriptor twice, one that is not open, or one epoll refuses), for which
// the rest polls instead.
bool Keep(KeptSet& k, std::span<const SocketPoll> sockets) {
  const uint64_t changes = g_descriptorChanges.load(std::memory_order_acquire);
  bool same = k.epoll >= 0 && k.changes == changes && k.count == sockets.size();
  for (size_t i = 0; same && i < sockets.size(); ++i) same = k.watched[i].fd == sockets[i].fd;
  if (same) {
    for (size_t i = 0; i < sockets.size(); ++i) {
      const uint32_t events = EventsOf(sockets[i]);
      if (k.watched[i].events == events) continue;
      epoll_event e{};
      e.events = events;
      e.data.u32 = static_cast<uint32_t>(i);
      if (::epoll_ctl(k.epoll, EPOLL_CTL_MOD, sockets[i].fd, &e) != 0) {
        k.Forget();
        return false;
      }
      k.watched[i].events = events;
    }
    return true;
  }
  k.Forget();
  for (size_t i = 0; i < sockets.size(); ++i) {
    if (sockets[i].fd < 0) return false;
    for (size_t j = 0; j < i; ++j)
      if (sockets[j].fd == sockets[i].fd) return false;
  }
  k.epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (k.epoll < 0) return false;
  k.changes = changes;
  for (size_t i = 0; i < sockets.size(); ++i) {
    epoll_event e{};
    e.events = EventsOf(sockets[i]);
    e.data.u32 = static_cast<uint32_t>(i);
    if (::epoll_ctl(k.epoll, EPOLL_CTL_ADD, sockets[i].fd, &e) != 0) {
      k.Forget();
      return false;
    }
    k.watched[k.count++] = KeptSet::Watched{sockets[i].fd, e.events};
  }
  return true;
}

}  // namespace

void NoteDescriptorChange() { g_descriptorChanges.fetch_add(1, std::memory_order_acq_rel); }

int PollSocketsKept(std::span<SocketPoll> sockets, int timeoutMs) {
  static std::once_flag atFork;
  std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, &ForgetKeptSetInChild); });
  KeptSet& k = g_kept;
  if (sockets.empty() || sockets.size() > KeptSet::kMost || !g_keptClaim.Mine() ||
      !Keep(k, sockets))
    return PollSockets(sockets, timeoutMs);
  for (SocketPoll& s : sockets) s.readable = s.writable = s.error = false;
  const int r = ::epoll_wait(k.epoll, k.ready, static_cast<int>(sockets.size()), timeoutMs);
  if (r < 0) {
    Remember(errno);
    return -1;
  }
  int count = 0;
  for (int n = 0; n < r; ++n) {
    const uint32_t ev = k.ready[size_t(n)].events;
    const uint32_t i = k.ready[size_t(n)].data.u32;
    if (i >= sockets.size()) continue;
    SocketPoll& s = sockets[i];
    // As the poll above reports them.
    s.error = (ev & EPOLLERR) != 0;
    s.readable = s.wantRead && (ev & (EPOLLIN | EPOLLHUP)) != 0;
    s.writable = s.wantWrite && (ev & EPOLLOUT) != 0;
    if (s.error || s.readable || s.writable) ++count;
  }
  return count;
}

}  // namespace detail

std::optional<uint32_t> ResolveHostIPv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
    return std::nullopt;
  }
  std::optional<uint32_t> ip;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      sockaddr_in in{};
      const auto* src = reinterpret_cast<const uint8_t*>(a->ai_addr);
      std::copy(src, src + sizeof in, reinterpret_cast<uint8_t*>(&in));
      ip = ntohl(in.sin_addr.s_addr);
      break;
    }
  }
  ::freeaddrinfo(list);
  return ip;
}

namespace {
std::optional<uint32_t> g_localIpOverride;
}

void OverrideLocalHostIPv4(std::optional<uint32_t> ip) { g_localIpOverride = ip; }

uint32_t LocalHostIPv4() {
  if (g_localIpOverride) return *g_localIpOverride;
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return 0;
  return ResolveHostIPv4(name).value_or(0);
}

UniqueSocket ListenLoopback(uint16_t port, uint16_t* boundPort) {
  return ListenLoopbackAt(INADDR_LOOPBACK, port, boundPort);
}

UniqueSocket ListenLoopbackAt(uint32_t loopbackIp, uint16_t port, uint16_t* boundPort) {
  if ((loopbackIp >> 24) != 127) return UniqueSocket();
  UniqueSocket s(CreateTcpSocket());
  if (!s.IsOpen()) return s;
  const int one = 1;
  ::setsockopt(s.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = MakeAddress(loopbackIp, port);
  if (::bind(s.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(s.Get(), 8) != 0) {
    Remember(errno);
    return UniqueSocket();
  }
  if (boundPort != nullptr) {
    socklen_t len = sizeof a;
    if (::getsockname(s.Get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      Remember(errno);
      return UniqueSocket();
    }
    *boundPort = ntohs(a.sin_port);
  }
  return s;
}

UniqueSocket AcceptSocket(SocketFd listener) {
  int fd;
  do {
    fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Remember(errno);
    return UniqueSocket();
  }
  detail::NoteDescriptorChange();
  return UniqueSocket(fd);
}

bool ShutdownSend(SocketFd fd) { return ::shutdown(fd, SHUT_WR) == 0; }

UniqueSocket OpenUdpSocket(uint16_t localPort) { return OpenUdpSocketAt(INADDR_ANY, localPort); }

UniqueSocket OpenUdpSocketAt(uint32_t localIp, uint16_t localPort) {
  UniqueSocket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s.IsOpen()) {
    Remember(errno);
    return s;
  }
  detail::NoteDescriptorChange();
  const sockaddr_in a = MakeAddress(localIp, localPort);
  if (::bind(s.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    Remember(errno);
    return UniqueSocket();
  }
  return s;
}

int64_t SendDatagram(SocketFd fd, uint32_t ip, uint16_t port, std::span<const uint8_t> bytes) {
  const sockaddr_in a = MakeAddress(ip, port);
  const ssize_t r = ::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&a), sizeof a);
  if (r < 0) Remember(errno);
  return r;
}

uint16_t LocalPort(SocketFd fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

int64_t RecvDatagram(SocketFd fd, std::span<uint8_t> into, uint32_t* fromIp, uint16_t* fromPort) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  const ssize_t r =
      ::recvfrom(fd, into.data(), into.size(), 0, reinterpret_cast<sockaddr*>(&a), &len);
  if (r < 0) {
    Remember(errno);
    return r;
  }
  if (fromIp != nullptr) *fromIp = ntohl(a.sin_addr.s_addr);
  if (fromPort != nullptr) *fromPort = ntohs(a.sin_port);
  return r;
}

}  // namespace platform
