// The messenger and GM-chat line protocol: numbered requests out, slash
// commands in, the mail text, and the state the commands drive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The display name of the service.
inline constexpr const char16_t* kMessengerName = u"Veltra Messenger";
// The domain of the From address of mail. A reserved name: the client has
// no messenger server.
inline constexpr const char16_t* kMessengerMailDomain = u"messenger.invalid";
// Composed lines are at most this many units with their terminator.
inline constexpr size_t kMaxComposedUnits = 32000;

// 0 "not available", 1 waiting for the message list, 2 list received,
// 3 processing a list.
extern int32_t MessengerListState;

// The request the inbox or read window made before asking for a body that
// the store did not hold yet; a "/r" body acts on it.
struct MessengerPendingRequest {
  int32_t action = 0;  // 7 reply, 10 forward, 49 read
  bool byInbox = false;
  bool byReadWindow = false;
};
extern MessengerPendingRequest g_PendingMessageRequest;

// The GM of the current GM chat, as "/i" named them.
struct GmChatPartner {
  int32_t id = 0;
  std::u16string name;  // at most 255 units
};
extern GmChatPartner g_GmChatPartner;

// Appends the code's prefix, the text where the code takes one, and CR LF.
// Code 9 also sets MessengerListState to 1. A null destination does nothing.
void ComposeMessengerLine(std::u16string* destination, int32_t code, std::u16string_view text);
// Composes and queues one request on the messenger socket; the bytes
// queued, or 0 when there is no socket, the line would pass 32,000 units,
// or the text holds a 0x0000 unit.
int32_t SendMessengerCommand(int32_t code, std::u16string_view text);
// The same for 8-bit text (bytes zero-extended).
void SendMessengerCommandNarrow(int32_t code, std::string_view text);

// The names the From line is built from.
struct MailSenderNames {
  std::string accountName;
  std::string slotName;        // the character in the selected slot; "" when none
  std::string rememberedName;  // the remembered character name
  std::string shardName;       // "" when no shard is known
};
// The session's names as they stand now.
MailSenderNames CurrentMailSenderNames();

// The sender name of a mail: the account name when asked, else the
// character's name, " of " and the shard's name (or "Nowhere").
std::u16string MailSenderName(bool useAccountName, const MailSenderNames& names);

struct MessengerMail {
  bool chooseRecipient = false;
  std::u16string_view recipientAddress;
  std::u16string_view recipientName;
  bool useAccountName = false;
  bool subjectEditable = false;
  std::u16string_view subject;
  bool bodyEditable = false;
  std::u16string_view body;
  std::u16string_view cardTitle;
  std::optional<std::u16string_view> senderNumber;
};
// The mail text: To, From and Subject header lines, a blank line, the body.
// The header fields lose their CR and LF units (they would add header
// lines); the sender number is used only as 1 to 10 decimal digits, else
// the account number stands in the From address.
std::u16string BuildMessengerMailText(const MessengerMail& mail, const MailSenderNames& names,
                                      int32_t accountNumber);
// Opens the greeting-card window when the player has anything to choose or
// edit (only with the inbox open); otherwise sends the mail text as code 7.
// Returns the bytes queued.
int32_t SendMessengerMail(const MessengerMail& mail);

// Acts on one received line: its bytes (little-endian units) up to the
// terminator the dispatcher found. Lines over 30,000 units are dropped.
void HandleMessengerLine(std::span<const uint8_t> line);
