// Stand-ins for online services that later work builds.
#include "services/gms_sock.h"
#include "services/help.h"
#include "services/igr.h"
#include "services/metrics.h"
#include "services/translation.h"

// No ping list yet.
void CreateIgrSessionMutex() {}
// No help index.
void LoadHelpIndex() {}
// No pages.
void PushHelpPage(int) {}
// No metrics.
void RunStartupHarvest() {}
// Nothing to start.
void InitTranslationClient() {}
// No translator to tell.
void SetTranslationLanguage(const char*) {}
// Nothing to stop.
void ShutdownTranslationClient() {}
// No game-room values read.
void ReadIgrRegistry() {}
// No translation server.
void PollTranslationReplies() {}
// An unconnected messenger socket.
CGMSSock::CGMSSock() = default;
CGMSSock::~CGMSSock() = default;
// Nothing to poll.
void CGMSSock::Poll() {}
CGMSSock* g_GMSSock = nullptr;

// No translation client yet: the settings are dropped.
void EnableTranslationClient() {}
// Dropped.
void SetTranslationServerAddress(uint32_t) {}
// Dropped.
void SetTranslationServerPort(int32_t) {}
// Dropped.
void SetTranslatorName(const char*) {}
// Dropped.
void SetTranslationNfwTag(const char*) {}
// Dropped.
void SetTranslationGlossaries(const char*) {}
// Dropped.
void SetTranslationDocumentType(const char*) {}
// An empty index page.
void BuildCurrentHelpPage(std::u16string& out) { out = u"<html></html>"; }
CContextHelpGump* g_ContextHelpGump = nullptr;
// A window without art or buttons.
CContextHelpGump::CContextHelpGump() = default;
// Clears the record of the current window.
CContextHelpGump::~CContextHelpGump() {
  if (g_ContextHelpGump == this) g_ContextHelpGump = nullptr;
}
// Keeps the page text.
void CContextHelpGump::SetPageHtml(const char16_t* html) { pageHtml = html ? html : u""; }
#include <string>

#include "net/pending_calls.h"
#include "services/chat.h"

// Records the call.
void SendMetricsIfDue() { NotePendingCall("SendMetricsIfDue"); }
// Records the call.
void ClearMessengerStore() { NotePendingCall("ClearMessengerStore"); }
// Universal time.
int GetTimeZoneBiasHours() { return 0; }
// Records the packet until the handler is built.
void HandleChatPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleChatPacket", packet);
}
// Records the packet until the handler is built.
void HandleChatColoredLinePacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleChatColoredLinePacket", packet);
}
// Records the packet until the handler is built.
void HandleGmQueueEntryMessage(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleGmQueueEntryMessage", packet);
}
// Records the packet until the handler is built.
void HandleGmQueueCountMessage(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleGmQueueCountMessage", packet);
}
