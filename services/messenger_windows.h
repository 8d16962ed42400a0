// The messenger and GM-chat windows that the line protocol reaches. Each
// window global is null while that window is closed.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/gump.h"

class CMessengerWebGump : public CGump {
 public:
  ~CMessengerWebGump() override;
  void ShowPage(std::u16string_view html);
};
extern CMessengerWebGump* g_MessengerWebGump;

class CGmChatGump : public CGump {
 public:
  ~CGmChatGump() override;
  void AddLine(std::u16string_view text, int32_t lineClass, int32_t extra1, int32_t extra2,
               const char* language);
};
extern CGmChatGump* g_GmChatGump;

class CMessengerInboxGump : public CGump {
 public:
  ~CMessengerInboxGump() override;
  // Rebuilds the message list from the store.
  void RebuildMessageList();
};
extern CMessengerInboxGump* g_MessengerInboxGump;

class CMessengerAddressBookGump : public CGump {
 public:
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
