// The translation-server client: texts in another language go to a
// translation server that the user runs on this machine (loopback only),
// and the translations come back through a callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/sockets.h"

class CGump;
class CWorldObject;

// Reply to a request: (user data, object, prefix or null, translated text).
// The user data and the object are held weakly: a reply whose window or
// object is gone meanwhile is dropped and the callback never runs.
using TranslationCallback = void (*)(CGump* userData, CWorldObject* object,
                                     const char16_t* prefix, const char16_t* text);

void PollTranslationReplies();
// The socket PollTranslationReplies would read (read, and write while
// requests wait to be sent), for the frame loop's rest; fd -1 when there is
// none to watch.
platform::SocketPoll TranslationWaitSocket();
void InitTranslationClient();
void ShutdownTranslationClient();
// The client's language code (three letters are kept).
void SetTranslationSourceLanguage(const char* code);
// False for a null or empty code and for one whose first two letters equal
// the source's ignoring case; otherwise it becomes the target.
bool SetTranslationTargetLanguage(const char* code);
// The request id, or -1 when the client is not ready, the languages match,
// the text is null or longer than kMaxTranslationTextUnits.
int32_t RequestTranslation(const char16_t* prefix, const char16_t* text,
                           TranslationCallback callback, CGump* userData, CWorldObject* object);

// Turns the translation-server client on.
void EnableTranslationClient();
void SetTranslationServerAddress(uint32_t address);  // most significant byte first
void SetTranslationServerPort(int32_t port);
void SetTranslationTranslatorName(const char* name);
void SetTranslationNfwText(const char* text);        // the first 15 characters
void SetTranslationGlossaries(const char* text);     // the first character
void SetTranslationDocumentType(const char* text);   // the first character

// The chat and GM chat callback: adds prefix + text as a line of the line
// list (chat or GM chat) given as user data, in "ChatColorText".
void AppendTranslatedLine(CGump* userData, CWorldObject* object, const char16_t* prefix,
                          const char16_t* text);

inline constexpr size_t kMaxTranslationTextUnits = 4096;
inline constexpr size_t kMaxTranslationReplyBytes = 1024;

// Reply framing over the stream: a reply is complete at its first 0x0000
// unit at an even offset from 12 on. Feed appends bytes; Next takes one
// complete reply out (id and text) and returns false when none is complete.
// Broken becomes true when 1024 bytes hold no terminator; the stream cannot
// be resynchronised then.
class TranslationReplyFramer {
 public:
  void Feed(std::span<const uint8_t> bytes);
  bool Next(int32_t& id, std::u16string& text);
  bool Broken() const { return broken_; }
  void Reset();

 private:
  std::vector<uint8_t> pending_;
  bool broken_ = false;
};

// The settings as stored (tests and the diagnostics read them).
struct TranslationSettings {
  bool enabled = false;
  bool initialised = false;
  bool launched = false;  // connected to the server
  uint32_t address = 0;
  int32_t port = 0;
  const char* translatorName = nullptr;
  const char* nfwText = nullptr;
  char glossaries = 'S';
  char documentType = 'S';
  const char* sourceCode = nullptr;
  const char* targetCode = nullptr;
};
TranslationSettings GetTranslationSettings();
// Tests: back to the state before the configuration was read.
void ResetTranslationClientForTests();
