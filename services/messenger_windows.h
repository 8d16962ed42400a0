// The messenger and GM-chat windows that the line protocol reaches: the
// address book and recipient picker, the compose and greeting-card windows,
// the read window and the confirmation, notice and description boxes. Each
// window global is null while that window is closed.
//
// Windows remember the store entries they show by index, and the stores are
// emptied and refilled under them (a new list, a desktop save, a logout), so
// every remembered index is checked against the store at each use: an index
// whose record is gone counts as none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/gm_chat_window.h"
#include "services/messenger_gumps.h"
#include "ui/gump.h"

struct AddressRecord;
struct MessengerMail;

inline constexpr uint32_t kAddressRowFlags = 439;
inline constexpr uint32_t kComposeToFieldFlags = 823;
inline constexpr uint32_t kEditableLineFlags = 309;
inline constexpr uint32_t kReadOnlyLineFlags = 311;
inline constexpr uint32_t kBoxQuestionFlags = 134;
inline constexpr int32_t kMaxAddressRows = 500;
// The compose window's TO field reports this action when clicked; the
// recipient picker answers with it and the chosen entry.
inline constexpr int32_t kPickRecipientAction = 50;
// The answer of the notice that a refused send opens over its window.
inline constexpr int32_t kSendRefusedAnswer = 52;

inline constexpr const char16_t* kPickRecipientText = u"[Click here to select recipient.]";
inline constexpr const char16_t* kSubjectPlaceholder = u"[Enter message subject here.]";
inline constexpr const char16_t* kBodyPlaceholder = u"[Enter message body here.]";
inline constexpr const char16_t* kSendRefusedText =
    u"The message could not be sent. Please try again later.";

// An address-book entry as a window remembers it: its index and what it
// held, so that a store refilled meanwhile is noticed.
struct RememberedAddress {
  int32_t index = -1;
  std::u16string address, name, comment;
  bool kindFlag = false;
  void Set(int32_t entry);
  void Clear() { *this = RememberedAddress{}; }
  // The entry's index in the store as it stands: the remembered index when
  // it still holds this entry, else where the entry now is, else -1 (the
  // entry is still remembered, and found again when a list brings it back).
  int32_t Current();
};

// "name" or "name (comment)" for an entry shown to the player: the comment
// only when it is a description (not empty, its first unit above 5).
std::u16string AddressDisplayText(const AddressRecord& entry);

// One entry of the address list.
class CAddressRowGump : public CPanelGump {
 public:
  CAddressRowGump(CGump* parent, int32_t entryIndex, std::u16string_view text);
  int32_t entryIndex = -1;
  bool selected = false;
  CHtmlGump* cell = nullptr;
  // 18 pixels high at (x, y); the row's image is the list's background
  // there, inverted when selected.
  void Place(int32_t x, int32_t y, int32_t width, const GumpImage* background);
  CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude) override;
  bool HasTransparentPixels() const override { return true; }
};

class CAddressListGump : public CMessengerRowListGump {
 public:
  explicit CAddressListGump(CGump* parent);
  ~CAddressListGump() override;

  std::vector<CAddressRowGump*> rows;
  RememberedAddress selection;
  GumpRect inner;
  int32_t frameArt[9] = {};
  CScrollBarGump* scrollBar = nullptr;

  // The selected entry's index in the store, or -1.
  int32_t SelectedEntry() { return selection.Current(); }
  void SetRect(const GumpRect& rect);
  void Rebuild() override;

  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
};

class CMessengerAddressBookGump : public CMessengerGump {
 public:
  // The parent only places the window; it is linked at the top level.
  CMessengerAddressBookGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height);
  ~CMessengerAddressBookGump() override;

  CAddressListGump* addressList = nullptr;
  // The entry an open box or description editor acts on.
  RememberedAddress asked;

  void RebuildAddressList();
  void HandleButtonPressed(int32_t action) override;
  bool HandleCommand(int32_t answer, int32_t argument, int32_t index) override;
  bool HandleTextAnswer(int32_t answer, std::u16string_view text) override;
  void UpdateButtonStates() override;
};
extern CMessengerAddressBookGump* g_MessengerAddressBookGump;

class CMessengerRecipientGump : public CMessengerGump {
 public:
  CMessengerRecipientGump(CGump* owner, int32_t x, int32_t y, int32_t width, int32_t height);
  ~CMessengerRecipientGump() override;

  CAddressListGump* addressList = nullptr;
  GumpHandle owner;

  void RebuildAddressList();
  void HandleButtonPressed(int32_t action) override;
};
extern CMessengerRecipientGump* g_MessengerRecipientGump;

class CMessengerReadGump : public CMessengerGump {
 public:
  CMessengerReadGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                     int32_t messageIndex);
  ~CMessengerReadGump() override;

  int32_t messageIndex = -1;
  int32_t messageId = 0;

  // The message's index in the store as it stands, or -1 when it is gone.
  int32_t CurrentMessage();
  void HandleButtonPressed(int32_t action) override;
  bool HandleCommand(int32_t answer, int32_t argument, int32_t index) override;
  // Closes the window when its message has left the store.
  void UpdateButtonStates() override;
};
extern CMessengerReadGump* g_MessengerReadGump;

class CMessengerComposeGump : public CMessengerGump {
 public:
  // The indexes name the address-book entry, the message replied to and the
  // message forwarded; -1 for none. A reply wins over a forward.
  CMessengerComposeGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t addressIndex, int32_t replyIndex, int32_t forwardIndex);
  ~CMessengerComposeGump() override;

  bool greetingCard = false;
  bool reply = false;
  bool forward = false;
  bool quote = false;
  RememberedAddress recipient;
  std::u16string senderName;

  // The mail text as it stands: the header lines, a blank line, the body.
  std::u16string MailText();
  // The first block of the body as the player left it.
  std::u16string BodyFirstBlock() const;
  // True when a mail can go out: a recipient and a body of the player's.
  virtual bool CanSend();

  void HandleButtonPressed(int32_t action) override;
  bool HandleCommand(int32_t answer, int32_t argument, int32_t index) override;
  void HandleEnterKey() override;
  void UpdateButtonStates() override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;

 protected:
  struct GreetingCardTag {};
  CMessengerComposeGump(GreetingCardTag, CGump* parent, int32_t x, int32_t y);
  // Takes the entry (or none), recomputes the sender name and shows the
  // entry in the TO field.
  void SetRecipient(int32_t entry);
  // Notices a recipient that left the address book.
  void CheckRecipient();
  virtual std::u16string RecipientPieces();
  virtual std::u16string SenderNameFor(const AddressRecord* entry) const;
  void Send();
};
extern CMessengerComposeGump* g_MessengerComposeGump;

class CGreetingCardComposeGump : public CMessengerComposeGump {
 public:
  // Everything of the mail but the sender number.
  CGreetingCardComposeGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                           const MessengerMail& mail);

  bool chooseRecipient = false;
  bool useAccountName = false;
  std::u16string givenAddress;
  std::u16string givenName;

  bool CanSend() override;

 protected:
  std::u16string RecipientPieces() override;
  std::u16string SenderNameFor(const AddressRecord* entry) const override;
};

class CMessengerConfirmGump : public CMessengerGump {
 public:
  // A style other than 0 draws that frame and shows the question in a
  // read-only view.
  CMessengerConfirmGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t answerCode, std::u16string_view text, int32_t frameStyle);
  int32_t answerCode = 0;
  GumpHandle owner;
  bool hasOwner = false;
  void HandleButtonPressed(int32_t action) override;
};
// Accepting a GM's chat request (answer 51 without an owner) opens the GM
// chat window at the place the desktop remembers; the desktop registers
// that opener, and without one nothing opens.
void SetGmChatWindowOpener(std::function<void()> opener);

class CMessengerNoticeGump : public CMessengerGump {
 public:
  CMessengerNoticeGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t answerCode, std::u16string_view text);
  int32_t answerCode = 0;
  GumpHandle owner;
  bool hasOwner = false;
  void HandleButtonPressed(int32_t action) override;
};

class CMessengerDescriptionGump : public CMessengerGump {
 public:
  CMessengerDescriptionGump(CGump* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                            int32_t answerCode, std::u16string_view bodyText,
                            std::u16string_view editText);
  int32_t answerCode = 0;
  GumpHandle owner;
  CHtmlGump* editor = nullptr;
  void HandleButtonPressed(int32_t action) override;
};
