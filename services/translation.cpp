/*
 * Talks to a translation server over one non-blocking TCP connection, with its state in a single
 * shared client object. RequestTranslation files a request, queues its bytes and returns an id;
 * PollTranslationReplies flushes that queue, reads the socket, lets the framer cut the stream into
 * replies and has DeliverReply match each one to its request by id. The settings must be in place
 * before InitTranslationClient, which makes one connection attempt. A lost connection comes back
 * only through ShutdownTranslationClient followed by another init. Nothing here locks, so the
 * calls belong on one thread.
 */
#include "services/translation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/memory.h"
#include "core/options.h"
#include "platform/display.h"
#include "platform/sockets.h"
#include "services/gm_chat_lists.h"
#include "ui/gump.h"
#include "ui/text_window.h"
#include "view/speech.h"

namespace {

constexpr uint32_t kLoopbackAddress = 0x7F000001;
constexpr int32_t kDefaultPort = 28888;

struct TranslationRequest {
  TranslationCallback callback = nullptr;
  GumpHandle userData;
  LiveRef<CWorldObject> object;
  // A weak reference reads null both when nothing was passed and when its target has died. The two
  // had flags tell these cases apart, so a request made without an object still gets its callback.
  bool hadObject = false;
  bool hadUserData = false;
  char target[4] = {};
  char source[4] = {};
  std::u16string text;
  std::u16string result;
  bool hasPrefix = false;
  std::u16string prefix;
  int32_t id = 0;
  bool done = false;
};

struct TranslationClient {
  bool enabled = false;
  bool initialised = false;
  bool launched = false;
  uint32_t address = 0;
  int32_t port = 0;
  std::string translatorName;
  std::string nfwText = ">?>";
  char glossaries = 'S';
  char documentType = 'S';
  char source[4] = {};
  char target[4] = {};
  int32_t counter = 1;
  std::list<TranslationRequest> requests;  // newest first
  platform::UniqueSocket socket;
  std::deque<std::vector<uint8_t>> sendQueue;
  // Bytes of sendQueue.front() already sent. It must return to 0 whenever the front is popped or
  // the queue cleared, or the next message would start in its middle.
  size_t sentOfFront = 0;
  TranslationReplyFramer framer;
};

TranslationClient& Client() {
  static TranslationClient client;
  return client;
}

// Zeroing first keeps the code terminated and leaves no old letters behind: "fr" over "ENU" gives
// f, r, 0, 0. A null code empties it.
void CopyCode(char (&to)[4], const char* code) {
  std::memset(to, 0, sizeof to);
  if (!code) return;
  for (size_t i = 0; i < 3 && code[i]; ++i) to[i] = code[i];
}

// "ENU" and "eng" count as equal, and so do two empty codes. The unsigned char casts keep tolower
// defined for bytes above 0x7F.
bool SameFirstTwo(const char* a, const char* b) {
  for (int i = 0; i < 2; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
  return true;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Packs the language number into the low byte and the third letter into bits 16 to 23: for "ENU"
// the 'U' adds 0x00550000.
uint32_t LanguageWord(const char (&code)[4]) {
  const uint32_t number = GetLanguageNumber(code) & 0xFF;
  return number | (uint32_t(uint8_t(code[2])) << 16);
}

// The connection is gone or unusable: the client is no longer ready.
void Disconnect() {
  // A half-sent message or half-read reply means nothing on a new connection, so both buffers go
  // with the socket. The settings and filed requests stay.
  TranslationClient& c = Client();
  c.socket.Reset();
  c.launched = false;
  c.sendQueue.clear();
  c.sentOfFront = 0;
  c.framer.Reset();
}

// Sends what the queue holds without blocking; a request that goes out in
// part keeps its place, so no request is ever split by another.
void FlushSendQueue() {
  TranslationClient& c = Client();
  while (c.socket.IsOpen() && !c.sendQueue.empty()) {
    const std::vector<uint8_t>& front = c.sendQueue.front();
    const std::span<const uint8_t> rest(front.data() + c.sentOfFront, front.size() - c.sentOfFront);
    const int64_t sent = platform::SendSocket(c.socket.Get(), rest);
    if (sent < 0) {
      if (platform::LastSocketError() == platform::kSocketWouldBlock) return;
      Disconnect();
      return;
    }
    c.sentOfFront += size_t(sent);
    // A short send means the socket takes no more for now. After 5 of 18 bytes the next flush
    // resumes at byte 5.
    if (c.sentOfFront < front.size()) return;
    c.sendQueue.pop_front();
    c.sentOfFront = 0;
  }
}

// Connects to the translation server the user runs; starts no program.
bool LaunchTranslationServer() {
  TranslationClient& c = Client();
  // The socket reaches the client only once it is connected and non-blocking, so a failed attempt
  // leaves the client's own socket untouched. Non-blocking mode comes after the connect because a
  // non-blocking connect normally returns before it has finished.
  platform::UniqueSocket s(platform::CreateTcpSocket());
  if (!s.IsOpen()) return false;
  if (!platform::ConnectSocket(s.Get(), c.address, uint16_t(c.port))) return false;
  if (!platform::SetSocketBlocking(s.Get(), false)) return false;
  c.socket = std::move(s);
  return true;
}

void DeliverReply(int32_t id, const std::u16string& text) {
  TranslationClient& c = Client();
  for (TranslationRequest& r : c.requests) {
    if (r.id != id) continue;
    r.result = r.hasPrefix ? r.prefix + text : text;
    r.done = true;
    // Without a callback the translation just stays in r.result.
    if (!r.callback) return;
    // A reply for a window or object that is gone is dropped.
    CGump* user = r.userData.Get();
    CWorldObject* object = r.object.Get();
    if ((r.hadUserData && !user) || (r.hadObject && !object)) return;
    // The callback gets a pointer into this copy, which stays valid even if the callback changes
    // the request list.
    const std::u16string prefix = r.prefix;
    const bool hasPrefix = r.hasPrefix;
    r.callback(user, object, hasPrefix ? prefix.c_str() : nullptr, text.c_str());
    return;
  }
  // Reached when no filed request has this id: the text is shown as a system message instead.
  ShowSystemMessageWide(946, 3, text.c_str(), "ENU");
}

}  // namespace

void TranslationReplyFramer::Feed(std::span<const uint8_t> bytes) {
  if (broken_) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

bool TranslationReplyFramer::Next(int32_t& id, std::u16string& text) {
  if (broken_) return false;
  // The first 12 bytes are the id and eight bytes that are skipped. Steps of two keep a zero pair
  // that straddles two units from ending the text: units 0x0041, 0x4200 arrive as 41 00 00 42. For
  // "Hi" the terminator is found at 16, the text is bytes 12 to 15, and 18 bytes are erased.
  for (size_t at = 12; at + 2 <= pending_.size() && at + 2 <= kMaxTranslationReplyBytes; at += 2) {
    if (pending_[at] != 0 || pending_[at + 1] != 0) continue;
    id = int32_t(uint32_t(pending_[0]) | uint32_t(pending_[1]) << 8 | uint32_t(pending_[2]) << 16 |
                 uint32_t(pending_[3]) << 24);
    text.clear();
    for (size_t i = 12; i < at; i += 2)
      text.push_back(char16_t(pending_[i] | (pending_[i + 1] << 8)));
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(at + 2));
    return true;
  }
  // Getting here means the first reply has no terminator within its first 1024 bytes. With fewer
  // bytes pending, it is merely incomplete and waits for the next Feed.
  if (pending_.size() >= kMaxTranslationReplyBytes) {
    broken_ = true;
    pending_.clear();
  }
  return false;
}

void TranslationReplyFramer::Reset() {
  pending_.clear();
  broken_ = false;
}

void EnableTranslationClient() { Client().enabled = true; }
void SetTranslationServerAddress(uint32_t address) { Client().address = address; }
void SetTranslationServerPort(int32_t port) { Client().port = port; }
void SetTranslationTranslatorName(const char* name) {
  Client().translatorName = name ? name : "";
}
// Null stores an empty text, not the default one.
void SetTranslationNfwText(const char* text) {
  Client().nfwText = std::string(text ? text : "").substr(0, 15);
}
void SetTranslationGlossaries(const char* text) {
  if (text && *text) Client().glossaries = *text;
}
void SetTranslationDocumentType(const char* text) {
  if (text && *text) Client().documentType = *text;
}

void InitTranslationClient() {
  TranslationClient& c = Client();
  if (c.initialised) return;
  // A disabled client counts as initialised too, so enabling it afterwards has no effect until a
  // shutdown and a new init.
  if (!c.enabled) {
    c.initialised = true;
    return;
  }
  // Either value missing replaces both: port 5000 with address 0 becomes loopback and 28888.
  if (c.address == 0 || c.port == 0) {
    c.address = kLoopbackAddress;
    c.port = kDefaultPort;
  }
  if (c.translatorName.empty()) c.translatorName = "Systran";
  // The range check protects the cast to uint16_t when connecting, where 70000 would turn into
  // 4464.
  if (c.address == kLoopbackAddress && c.port > 0 && c.port <= 0xFFFF) {
    // One attempt: a refused connect leaves the client initialised but not
    // ready, and every request answers -1.
    c.launched = LaunchTranslationServer();
  } else {
    platform::ShowMessageBox("Language Translation Server",
                             "Translation server must be on this computer");
  }
  c.initialised = true;
}

// Keeps the enabled flag, address, port and target language, but the source language has to be set
// again before the next session.
void ShutdownTranslationClient() {
  TranslationClient& c = Client();
  if (!c.initialised) return;
  Disconnect();
  c.translatorName.clear();
  std::memset(c.source, 0, sizeof c.source);
  c.initialised = false;
}

void SetTranslationSourceLanguage(const char* code) { CopyCode(Client().source, code); }

bool SetTranslationTargetLanguage(const char* code) {
  if (!code || !*code) return false;
  TranslationClient& c = Client();
  // Compares with the source as it is now; RequestTranslation repeats the test because the source
  // may change later. A refused code leaves the old target in place.
  if (SameFirstTwo(code, c.source)) return false;
  CopyCode(c.target, code);
  return true;
}

int32_t RequestTranslation(const char16_t* prefix, const char16_t* text,
                           TranslationCallback callback, CGump* userData, CWorldObject* object) {
  TranslationClient& c = Client();
  if (!c.initialised || !c.enabled || !c.launched || !c.socket.IsOpen()) return -1;
  if (c.target[0] == 0 || SameFirstTwo(c.target, c.source) || !text) return -1;
  size_t length = 0;
  while (text[length] != 0) {
    // Counting stops at the first unit over the limit, so 4096 units pass and at most 4097 are
    // read.
    if (++length > kMaxTranslationTextUnits) return -1;
  }
  TranslationRequest r;
  r.callback = callback;
  r.userData = userData;
  r.hadUserData = userData != nullptr;
  r.object = LiveRef<CWorldObject>(object);
  r.hadObject = object != nullptr;
  std::memcpy(r.target, c.target, 4);
  std::memcpy(r.source, c.source, 4);
  r.text.assign(text, length);
  if (prefix) {
    r.hasPrefix = true;
    r.prefix = prefix;
  }
  r.id = c.counter;
  // Wraps to 1 to avoid signed overflow and to keep ids positive, apart from the -1 that means
  // failure.
  c.counter = c.counter == INT32_MAX ? 1 : c.counter + 1;
  if (r.id <= 0) r.id = 1;

  std::vector<uint8_t> message;
  message.reserve(12 + 2 * (length + 1));
  PutLe32(message, uint32_t(r.id));
  PutLe32(message, LanguageWord(r.target));
  PutLe32(message, LanguageWord(r.source));
  // Running up to and including length sends the terminating zero unit: "Hi" makes 12 + 6 = 18
  // bytes.
  for (size_t i = 0; i <= length; ++i) {
    const char16_t u = i < length ? text[i] : 0;
    message.push_back(uint8_t(u));
    message.push_back(uint8_t(u >> 8));
  }
  // Saved here because r is moved from on the next line. The id is returned even while the message
  // still waits in the queue.
  const int32_t id = r.id;
  c.requests.push_front(std::move(r));
  c.sendQueue.push_back(std::move(message));
  FlushSendQueue();
  return id;
}

platform::SocketPoll TranslationWaitSocket() {
  const TranslationClient& c = Client();
  platform::SocketPoll wait;
  if (!c.initialised || !c.enabled || !c.launched || !c.socket.IsOpen()) return wait;
  wait.fd = c.socket.Get();
  wait.wantRead = true;
  // Write interest is limited to a non-empty queue, since an idle TCP socket is nearly always
  // writable and would keep waking the waiter.
  wait.wantWrite = !c.sendQueue.empty();
  return wait;
}

void PollTranslationReplies() {
  TranslationClient& c = Client();
  if (!c.initialised || !c.enabled || !c.launched || !c.socket.IsOpen()) return;
  FlushSendQueue();
  // The flush may have met a socket error and disconnected.
  if (!c.socket.IsOpen()) return;
  uint8_t buffer[kMaxTranslationReplyBytes];
  for (;;) {
    const int64_t got = platform::RecvSocket(c.socket.Get(), std::span<uint8_t>(buffer));
    // Zero bytes means the server closed the stream. Disconnect also resets the framer, so bytes
    // read earlier in this poll are dropped.
    if (got == 0) {
      Disconnect();
      return;
    }
    if (got < 0) {
      // Would-block is the normal end of reading: the break goes on to deliver what earlier passes
      // fed. After a real error the framer is empty and the loop below finds nothing.
      if (platform::LastSocketError() != platform::kSocketWouldBlock) Disconnect();
      break;
    }
    c.framer.Feed(std::span<const uint8_t>(buffer, size_t(got)));
    if (size_t(got) < sizeof buffer) break;
  }
  int32_t id = 0;
  std::u16string text;
  while (c.framer.Next(id, text)) {
    DeliverReply(id, text);
    // A callback may not touch the client, but the poll stays defensive.
    if (!Client().socket.IsOpen()) return;
  }
  // Tested last, so complete replies that came before the unterminated one are still delivered.
  if (c.framer.Broken()) Disconnect();
}

void AppendTranslatedLine(CGump* userData, CWorldObject*, const char16_t* prefix,
                          const char16_t* text) {
  if (!userData || !IsValidObject(userData)) return;
  std::u16string line;
  if (prefix) line = prefix;
  if (text) line += text;
  const int32_t colour = GetColourOption(u"ChatColorText");
  // A user data window of neither list type gets no line.
  if (auto* list = dynamic_cast<CTextLineListGump*>(userData)) {
    list->AddLine(line, colour, colour, -1, -1, nullptr);
  } else if (auto* gmList = dynamic_cast<CGmChatLineListGump*>(userData)) {
    gmList->AddLine(line, colour, colour, -1, -1, nullptr);
  }
}

TranslationSettings GetTranslationSettings() {
  const TranslationClient& c = Client();
  TranslationSettings s;
  s.enabled = c.enabled;
  s.initialised = c.initialised;
  s.launched = c.launched;
  s.address = c.address;
  s.port = c.port;
  // The pointers lead into the live client, not to copies: a later setter call can change or
  // invalidate them, so copy a text that must last.
  s.translatorName = c.translatorName.c_str();
  s.nfwText = c.nfwText.c_str();
  s.glossaries = c.glossaries;
  s.documentType = c.documentType;
  s.sourceCode = c.source;
  s.targetCode = c.target;
  return s;
}

void ResetTranslationClientForTests() {
  Disconnect();
  TranslationClient& c = Client();
  c.enabled = c.initialised = false;
  c.address = 0;
  c.port = 0;
  c.translatorName.clear();
  c.nfwText = ">?>";
  c.glossaries = c.documentType = 'S';
  std::memset(c.source, 0, 4);
  std::memset(c.target, 0, 4);
  c.counter = 1;
  // The ids restart at 1, so old requests must go or they would share ids with new ones.
  c.requests.clear();
}
