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
// No translation server.
void PollTranslationReplies() {}
// An unconnected messenger socket.
CGMSSock::CGMSSock() = default;
CGMSSock::~CGMSSock() = default;
// Nothing to poll.
void CGMSSock::Poll() {}
CGMSSock* g_GMSSock = nullptr;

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
