// The messenger and GM-chat windows that the line protocol reaches. Each
// window global is null while that window is closed.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/gm_chat_window.h"
#include "services/messenger_gumps.h"
#include "ui/gump.h"

class CMessengerAddressBookGump : public CGump {
 public:
  CMessengerAddressBookGump() = default;
  CMessengerAddressBookGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height);
  ~CMessengerAddressBookGump() override;
  void RebuildAddressList();
};
extern CMessengerAddressBookGump* g_MessengerAddressBookGump;

class CMessengerRecipientGump : public CGump {
 public:
  ~CMessengerRecipientGump() override;
  void RebuildAddressList();
};
extern CMessengerRecipientGump* g_MessengerRecipientGump;

class CMessengerReadGump : public CGump {
 public:
  CMessengerReadGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t messageIndex);
  ~CMessengerReadGump() override;
};
extern CMessengerReadGump* g_MessengerReadGump;

class CMessengerComposeGump : public CGump {
 public:
  // The indexes name the address-book entry, the message replied to and the
  // message forwarded; -1 for none.
  CMessengerComposeGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t addressIndex, int32_t replyIndex, int32_t forwardIndex);
  ~CMessengerComposeGump() override;
};
extern CMessengerComposeGump* g_MessengerComposeGump;

struct MessengerMail;
class CGreetingCardComposeGump : public CGump {
 public:
  // Everything of the mail but the sender number.
  CGreetingCardComposeGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                           const MessengerMail& mail);
};

class CMessengerConfirmGump : public CGump {
 public:
  CMessengerConfirmGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t answerCode, std::u16string_view text, int32_t frameStyle);
};

class CMessengerNoticeGump : public CGump {
 public:
  CMessengerNoticeGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                       std::u16string_view text);
};
