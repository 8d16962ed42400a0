// Stand-ins for online services that later work builds.
#include "services/help.h"

// No help index.
void LoadHelpIndex() {}
// No pages.
void PushHelpPage(int) {}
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

// Records the packet until the handler is built.
void HandleGmQueueEntryMessage(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleGmQueueEntryMessage", packet);
}
// Records the packet until the handler is built.
void HandleGmQueueCountMessage(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleGmQueueCountMessage", packet);
}

#include "services/messenger.h"
#include "services/messenger_windows.h"

namespace {
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}
std::string Place(int32_t x, int32_t y, int32_t w, int32_t h) {
  return std::to_string(x) + ":" + std::to_string(y) + ":" + std::to_string(w) + ":" +
         std::to_string(h);
}
// Places a stand-in window and links it under its parent (or at top level),
// so the gump list owns it as it will own the real one.
void PlaceAndLink(CGump* gump, CGump* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
  gump->x = x;
  gump->y = y;
  gump->width = w;
  gump->height = h;
  gump->Link(parent);
}
}  // namespace

CMessengerAddressBookGump* g_MessengerAddressBookGump = nullptr;
// Records the window and links it, empty, under its parent.
CMessengerAddressBookGump::CMessengerAddressBookGump(CGump* parent, int32_t x, int32_t y,
                                                     int32_t w, int32_t h) {
  NotePendingCall("CMessengerAddressBookGump:" + Place(x, y, w, h));
  PlaceAndLink(this, parent, x, y, w, h);
}
// Clears the window's global.
CMessengerAddressBookGump::~CMessengerAddressBookGump() {
  if (g_MessengerAddressBookGump == this) g_MessengerAddressBookGump = nullptr;
}
// Records the rebuild.
void CMessengerAddressBookGump::RebuildAddressList() {
  NotePendingCall("CMessengerAddressBookGump::RebuildAddressList");
}
CMessengerRecipientGump* g_MessengerRecipientGump = nullptr;
// Clears the window's global.
CMessengerRecipientGump::~CMessengerRecipientGump() {
  if (g_MessengerRecipientGump == this) g_MessengerRecipientGump = nullptr;
}
// Records the rebuild.
void CMessengerRecipientGump::RebuildAddressList() {
  NotePendingCall("CMessengerRecipientGump::RebuildAddressList");
}
CMessengerReadGump* g_MessengerReadGump = nullptr;
// Records the window and links it, empty, under its parent.
CMessengerReadGump::CMessengerReadGump(CGump* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                                       int32_t messageIndex) {
  NotePendingCall("CMessengerReadGump:" + Place(x, y, w, h) + ":" + std::to_string(messageIndex));
  PlaceAndLink(this, parent, x, y, w, h);
}
// Clears the window's global.
CMessengerReadGump::~CMessengerReadGump() {
  if (g_MessengerReadGump == this) g_MessengerReadGump = nullptr;
}
CMessengerComposeGump* g_MessengerComposeGump = nullptr;
// Records the window and links it, empty, under its parent.
CMessengerComposeGump::CMessengerComposeGump(CGump* parent, int32_t x, int32_t y, int32_t w,
                                             int32_t h, int32_t addressIndex, int32_t replyIndex,
                                             int32_t forwardIndex) {
  NotePendingCall("CMessengerComposeGump:" + Place(x, y, w, h) + ":" +
                  std::to_string(addressIndex) + ":" + std::to_string(replyIndex) + ":" +
                  std::to_string(forwardIndex));
  PlaceAndLink(this, parent, x, y, w, h);
}
// Clears the window's global.
CMessengerComposeGump::~CMessengerComposeGump() {
  if (g_MessengerComposeGump == this) g_MessengerComposeGump = nullptr;
}
// Records the window with its title and subject and links it, empty.
CGreetingCardComposeGump::CGreetingCardComposeGump(CGump* parent, int32_t x, int32_t y, int32_t w,
                                                   int32_t h, const MessengerMail& mail) {
  NotePendingCall("CGreetingCardComposeGump:" + Place(x, y, w, h) + ":" + Utf8(mail.cardTitle) +
                  ":" + Utf8(mail.subject));
  PlaceAndLink(this, parent, x, y, w, h);
}
// Records the box and links it, empty.
CMessengerConfirmGump::CMessengerConfirmGump(CGump* parent, int32_t x, int32_t y, int32_t w,
                                             int32_t h, int32_t answerCode,
                                             std::u16string_view text, int32_t frameStyle) {
  NotePendingCall("CMessengerConfirmGump:" + Place(x, y, w, h) + ":" +
                  std::to_string(answerCode) + ":" + Utf8(text) + ":" +
                  std::to_string(frameStyle));
  PlaceAndLink(this, parent, x, y, w, h);
}
// Records the box and links it, empty.
CMessengerNoticeGump::CMessengerNoticeGump(CGump* parent, int32_t x, int32_t y, int32_t w,
                                           int32_t h, std::u16string_view text) {
  NotePendingCall("CMessengerNoticeGump:" + Place(x, y, w, h) + ":" + Utf8(text));
  PlaceAndLink(this, parent, x, y, w, h);
}

// Records the link (ASCII units only) until the help window follows links.
void CContextHelpGump::FollowLink(std::u16string_view href) {
  std::string text = "FollowLink:";
  for (char16_t c : href) text.push_back(c < 0x80 ? char(c) : '?');
  NotePendingCall(text);
}
// Records the topic until the help window is built.
void ShowHelpTopic(int32_t topic, bool force) {
  NotePendingCall("ShowHelpTopic:" + std::to_string(topic) + ":" + (force ? "1" : "0"));
}

#include "services/page_queue.h"

// No page-queue entry handler yet: the state stays as tests set it.
PageQueueCallState g_PageQueueCall;
// No page-queue window is opened yet.
GumpHandle g_PageQueueWindow;
// Nothing is highlighted yet.
int32_t g_PageQueueHighlightSerial = -1;
// An empty dialog linked at top level; records its kind.
CEscalateGump::CEscalateGump(int32_t kind_, CGump* owner_) : kind(kind_), ownerView(owner_) {
  NotePendingCall("CEscalateGump:" + std::to_string(kind_));
  Link(nullptr);
}
CEscalateGump::~CEscalateGump() = default;


#include <string>

#include "net/pending_calls.h"
// Records the packet and position until the help message is built.
void HandleHelpMessage(std::span<const uint8_t> packet, size_t position) {
  NotePendingPacket("HandleHelpMessage:" + std::to_string(position), packet);
}
