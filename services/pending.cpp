// Stand-ins for online services that later work builds.
#include <string>

#include "net/pending_calls.h"
#include "services/chat.h"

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
