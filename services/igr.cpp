// Game-room mode, the account login that depends on it, and the ping
// sessions: one thread per session that sends a start ping, heartbeats at
// the server's interval and an end ping when it is asked to stop.
#include "services/igr.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/report.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/clock.h"
#include "platform/igr_ping.h"
#include "platform/registry.h"

namespace {

constexpr std::string_view kIgrKey = "SOFTWARE\\Kestry Worlds Online\\Veltra Online\\1.0";
// Registry values are read into a buffer of this size; a value that fills it
// is too long.
constexpr size_t kRegistryValueBuffer = 1024;
constexpr size_t kMaxPingBody = 2047;
constexpr uint32_t kQuitWaitMs = 5000;
constexpr uint32_t kPollMs = 100;
constexpr uint32_t kRetrySpacingMs = 1000;

bool g_igrMode = false;
std::string g_igrRoomId;
std::string g_igrRoomAddress;

// ---- the clock -------------------------------------------------------------------

uint32_t RealNow() { return platform::SystemTickCount(); }
void RealSleep(uint32_t ms) { platform::SleepMs(ms); }
std::atomic<uint32_t (*)()> g_now{&RealNow};
std::atomic<void (*)(uint32_t)> g_sleep{&RealSleep};
uint32_t Now() { return g_now.load()(); }
void Sleep(uint32_t ms) { g_sleep.load()(ms); }

// ---- sessions --------------------------------------------------------------------

struct Session {
  CIgrSession params;  // written before the thread starts, read only after
  std::mutex mutex;    // guards the three flags
  bool started = false;
  bool stopRequested = false;
  bool finished = false;
  bool exited = false;  // under the list mutex: the thread is done with everything
};

struct ThreadSlot {
  std::shared_ptr<Session> session;
  std::thread thread;
};

// The list and its lock. Never destroyed: a session thread still running
// when the process ends touches nothing freed. Lock order: the list mutex,
// then a session's mutex.
struct SessionList {
  std::mutex mutex;
  std::vector<std::shared_ptr<Session>> sessions;
  std::vector<ThreadSlot> threads;
};
std::atomic<SessionList*> g_list{nullptr};

SessionList& EnsureList() {
  static SessionList* list = [] {
    auto* l = new SessionList();
    g_list = l;
    return l;
  }();
  return *list;
}

bool StopRequested(Session& s) {
  std::lock_guard lock(s.mutex);
  return s.stopRequested;
}

void RequestStop(Session& s) {
  std::lock_guard lock(s.mutex);
  s.stopRequested = true;
}

bool Ping(const Session& s, std::string_view command) {
  const std::string body = FormatIgrPingBody(command, s.params);
  return platform::SendPingMessage(s.params.host.c_str(), s.params.port, s.params.path.c_str(),
                                   body.c_str(), static_cast<uint32_t>(body.size()));
}

// After a failed ping: waits at least 1 s, and until the interval since the
// last success has passed, checking the stop flag every 100 ms. False when
// the session was asked to stop. The second of spacing keeps a service that
// refuses at once from being called in a tight loop.
bool WaitAfterFailure(Session& s, std::optional<uint32_t> lastSuccess, uint32_t intervalMs) {
  const uint32_t failedAt = Now();
  for (;;) {
    if (StopRequested(s)) return false;
    const uint32_t now = Now();
    if (now - failedAt >= kRetrySpacingMs && (!lastSuccess || now - *lastSuccess >= intervalMs))
      return true;
    Sleep(kPollMs);
  }
}

void RunSession(Session& s) {
  // An interval below 1 s counts as 1 s, so a session never spins.
  const uint64_t seconds = std::max<uint32_t>(s.params.heartbeatInterval, 1);
  const auto intervalMs = static_cast<uint32_t>(std::min<uint64_t>(seconds * 1000, UINT32_MAX));

  std::optional<uint32_t> lastSuccess;
  bool started = false;
  for (;;) {
    if (Ping(s, "IGRSTARTGAME")) {
      lastSuccess = Now();
      started = true;
      break;
    }
    if (!WaitAfterFailure(s, lastSuccess, intervalMs)) break;
  }
  {
    std::lock_guard lock(s.mutex);
    s.started = started;
  }
  while (started && !StopRequested(s)) {
    bool stop = false;
    while (Now() - *lastSuccess < intervalMs) {
      Sleep(kPollMs);
      if (StopRequested(s)) {
        stop = true;
        break;
      }
    }
    if (stop) break;
    if (Ping(s, "IGRHEARTBEAT")) {
      lastSuccess = Now();
    } else if (!WaitAfterFailure(s, lastSuccess, intervalMs)) {
      break;
    }
  }
  Ping(s, "IGRENDGAME");
  std::lock_guard lock(s.mutex);
  s.finished = true;
}

void LowerThreadPriority() {
  // Best effort: a thread's nice value is its own on Linux.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  (void)::setpriority(PRIO_PROCESS, tid, std::min(current + 5, 19));
}

void SessionThread(SessionList* list, std::shared_ptr<Session> s) {
  LowerThreadPriority();
  RunSession(*s);
  std::lock_guard lock(list->mutex);
  std::erase(list->sessions, s);
  s->exited = true;
}

// Joins the threads that are done; never waits for one still running.
void JoinFinishedThreads(SessionList& list) {
  std::vector<std::thread> done;
  {
    std::lock_guard lock(list.mutex);
    for (auto it = list.threads.begin(); it != list.threads.end();) {
      if (it->session->exited) {
        done.push_back(std::move(it->thread));
        it = list.threads.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (std::thread& t : done) t.join();
}

bool IsPrintableAscii(std::string_view text, bool blankAllowed) {
  return std::all_of(text.begin(), text.end(), [&](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u > 0x20 && u < 0x7F) || (blankAllowed && u == 0x20);
  });
}

// Reads one value into the 1024-byte buffer of the registry code: the text
// up to its first NUL, or nothing when it does not fit.
std::optional<std::string> ReadIgrValue(std::string_view name) {
  std::optional<std::string> value = platform::RegistryRead(kIgrKey, name);
  if (!value) return std::nullopt;
  // A value of exactly the buffer's size is too long, as a longer one is.
  if (value->size() >= kRegistryValueBuffer) return std::nullopt;
  const size_t nul = value->find('\0');
  if (nul != std::string::npos) value->resize(nul);
  return value;
}

}  // namespace

bool IsIgrMode() { return g_igrMode; }
void SetIgrMode(bool on) { g_igrMode = on; }

void SetIgrRoomId(std::string_view id) { g_igrRoomId = std::string(id); }
const std::string& GetIgrRoomId() { return g_igrRoomId; }
const std::string& GetIgrRoomAddress() { return g_igrRoomAddress; }

void SendAccountLogin(CConnection& connection, std::string_view account,
                      std::string_view password, uint8_t flag) {
  PacketBuffer p;
  if (g_igrMode) {
    // The first 16 bytes of the room id, zero where it is shorter.
    std::array<uint8_t, 16> block{};
    std::copy_n(g_igrRoomId.begin(), std::min(g_igrRoomId.size(), block.size()), block.begin());
    BuildAccountLoginIgr(p, account, password, flag, block);
  } else {
    BuildAccountLogin(p, account, password, flag);
  }
  connection.SendPacket(p);
}

bool ReadIgrRegistry() {
  const std::optional<std::string> id = ReadIgrValue("noid");
  if (id) {
    g_igrRoomId = *id;
    g_igrMode = true;
  }
  const std::optional<std::string> address = ReadIgrValue("nourl");
  if (address) g_igrRoomAddress = *address;
  return id && address;
}

void CreateIgrSessionMutex() { EnsureList(); }

void SetIgrClock(IgrClock clock) {
  g_now = clock.now != nullptr ? clock.now : &RealNow;
  g_sleep = clock.sleep != nullptr ? clock.sleep : &RealSleep;
}

bool IsValidIgrHost(std::string_view host) {
  if (host.empty() || host.size() > 256) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.';
  });
}

bool IsValidIgrPath(std::string_view path) {
  // We write the request line ourselves: a blank, CR or LF would change it.
  return !path.empty() && path.size() <= 256 && path[0] == '/' && IsPrintableAscii(path, false);
}

bool IsValidIgrRoomId(std::string_view id) {
  return !id.empty() && id.size() <= 16 && IsPrintableAscii(id, true);
}

std::string FormatIgrPingBody(std::string_view command, const CIgrSession& session) {
  // The service reads the fields as they are, without any encoding; the
  // body travels with its length, so no byte of it can change the request.
  std::string body = "command=" + std::string(command) + "&username=" + session.username +
                     "&igrID=" + session.roomId + "&contextID=" + session.contextId +
                     "&serviceID=" + std::to_string(session.serviceId);
  if (body.size() > kMaxPingBody) body.resize(kMaxPingBody);
  return body;
}

bool StartIgrSession(const CIgrSession& params) {
  if (!IsValidIgrHost(params.host) || params.port == 0 || params.port > 65535 ||
      !IsValidIgrPath(params.path)) {
    ReportPrint("Game-room session refused: malformed service address\n");
    return false;
  }
  SessionList& list = EnsureList();
  JoinFinishedThreads(list);
  auto session = std::make_shared<Session>();
  session->params = params;
  std::lock_guard lock(list.mutex);
  for (const auto& other : list.sessions) RequestStop(*other);
  // The thread and the list own the record together; the thread starts
  // under the list lock, so it is listed before it can remove itself.
  std::thread thread;
  try {
    thread = std::thread(SessionThread, &list, session);
  } catch (const std::system_error&) {
    return false;
  }
  list.sessions.push_back(session);
  list.threads.push_back({session, std::move(thread)});
  return true;
}

void UpdateIgrIdAndStartSession(const CIgrSession& params) {
  // Outside game-room mode a server could otherwise turn the mode on for
  // every later start and make the client send the account name anywhere.
  if (!g_igrMode) {
    ReportPrint("Game-room session dropped: not in game-room mode\n");
    return;
  }
  if (params.roomId != g_igrRoomId) {
    if (!IsValidIgrRoomId(params.roomId)) {
      ReportPrint("Game-room id not stored: malformed\n");
    } else if (platform::RegistryWrite(kIgrKey, "noid", params.roomId)) {
      g_igrRoomId = params.roomId;
    }
  }
  StartIgrSession(params);
}

void StopAllIgrSessions() {
  SessionList* list = g_list.load();
  if (list == nullptr) return;
  std::lock_guard lock(list->mutex);
  for (const auto& s : list->sessions) RequestStop(*s);
}

void StopAllIgrSessionsAndWait() {
  SessionList* list = g_list.load();
  if (list == nullptr) return;
  StopAllIgrSessions();
  const uint32_t start = Now();
  for (;;) {
    {
      std::lock_guard lock(list->mutex);
      const bool done = std::all_of(list->sessions.begin(), list->sessions.end(), [](auto& s) {
        std::lock_guard sessionLock(s->mutex);
        return s->finished || !s->stopRequested;
      });
      if (done) break;
    }
    if (Now() - start >= kQuitWaitMs) break;
    Sleep(kPollMs);
  }
  JoinFinishedThreads(*list);
}

size_t IgrSessionCount() {
  SessionList* list = g_list.load();
  if (list == nullptr) return 0;
  std::lock_guard lock(list->mutex);
  return list->sessions.size();
}

size_t IgrThreadCount() {
  SessionList* list = g_list.load();
  if (list == nullptr) return 0;
  std::lock_guard lock(list->mutex);
  return list->threads.size();
}
