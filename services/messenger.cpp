// The messenger line protocol: outgoing request codes, the mail text, and
// the incoming slash commands.
#include "services/messenger.h"

#include <algorithm>

#include "core/config.h"
#include "core/window_state.h"
#include "net/login_state.h"
#include "net/shards.h"
#include "services/gms_sock.h"
#include "services/message_store.h"
#include "services/messenger_text.h"
#include "services/messenger_windows.h"
#include "view/speech.h"

using messenger_text::DecimalText;
using messenger_text::FoldAZ;
using messenger_text::ReadDecimal;
using messenger_text::Widen;

// Outgoing requests take one path: ComposeMessengerLine joins prefix, text and line end, and
// SendMessengerCommand checks the result, adds the terminator and queues it on g_GMSSock. Incoming
// bytes enter at HandleMessengerLine, which turns them into units and picks a handler by the
// letter after the slash. The handlers fill the message store and address book or act on the open
// windows through their globals. A window that needs a body leaves its wish in
// g_PendingMessageRequest, and HandleMessageBody takes it up once the body is stored.
int32_t MessengerListState = 0;
MessengerPendingRequest g_PendingMessageRequest;
GmChatPartner g_GmChatPartner;

namespace {

const char16_t* CodePrefix(int32_t code) {
  switch (code) {
    case 1: return u"/g ";
    case 2: return u"/b ";
    case 3: return u"/a ";
    case 4: return u"/d ";
    case 5: return u"/v ";
    case 6: return u"/r ";
    // Ends in CR LF, unlike the other prefixes, so the mail's To header starts on a line of its
    // own.
    case 7: return u"/x\r\n";
    case 8: return u"/o ";
    case 9: return u"/s ";
    case 10: return u"/i ";
    case 11: return u"/e ";
    case 12: return u"/m ";
    case 13: return u"/y ";
    case 14: return u"/j ";
    case 15: return u"/q ";
    default: return u"ECHO: ";
  }
}

// For these three codes any text passed in is dropped: code 9 with "x" still gives "/s " and the
// line end. An unknown code does keep its text, after "ECHO: ".
bool CodeTakesText(int32_t code) { return code != 2 && code != 9 && code != 13; }

// A header field without its line breaks, which would start new header lines.
std::u16string WithoutLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c != u'\r' && c != u'\n') out.push_back(c);
  }
  return out;
}

// The minimum matters because all_of is true for an empty range; with bounds 1 and 10, both "" and
// eleven digits are refused.
bool IsDigitsOnly(std::u16string_view text, size_t minUnits, size_t maxUnits) {
  if (text.size() < minUnits || text.size() > maxUnits) return false;
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// substr throws when the index is past the end, so a two-unit line such as "/p" must yield an
// empty argument here.
std::u16string_view ArgumentFrom(std::u16string_view line, size_t index) {
  return index < line.size() ? line.substr(index) : std::u16string_view{};
}

void HandleWebPage(std::u16string_view html) {
  if (g_MessengerWebGump != nullptr) g_MessengerWebGump->ShowPage(html);
}

void HandleChatEnded() {
  CGmChatGump* chat = g_GmChatGump;
  if (chat == nullptr) return;
  // The box is built before the chat is deleted because its place is taken from the chat: x 100
  // and width 400 give 100 + 200 - 75 = 225. It gets no parent, so it does not depend on the
  // window about to go.
  auto* notice = new CMessengerNoticeGump(nullptr, chat->x + chat->width / 2 - 75,
                                          chat->y + chat->height / 2 - 50, 150, 100, 0,
                                          u"The GM has ended this chat session.");
  (void)notice;  // the gump list owns it
  delete chat;   // its destructor tells the server and clears the global
}

void HandleChatRequest(std::u16string_view argument) {
  // A request during an open chat is ignored, which keeps the stored partner that HandleChatLine
  // matches names against.
  if (g_GmChatGump != nullptr) return;
  size_t pos = 0;
  const std::optional<int32_t> id = ReadDecimal(argument, pos);
  if (!id) return;
  // The name is all that follows the blank after the number: "12 GM Bob" gives id 12 and "GM Bob".
  // Without a blank the name is empty.
  const size_t blank = argument.find(u' ', pos);
  const std::u16string_view name =
      blank == std::u16string_view::npos ? std::u16string_view{} : argument.substr(blank + 1);
  g_GmChatPartner.id = *id;
  g_GmChatPartner.name = messenger_text::Field(name);
  // The chat window is not open yet, so the box is centred on the screen.
  auto* box = new CMessengerConfirmGump(nullptr, GetScreenHalfWidth() - 75,
                                        GetScreenHalfHeight() - 50, 150, 100, 51,
                                        u"A GM is requesting a chat session.", 0);
  (void)box;  // the gump list owns it
}

// The GM's name may hold blanks: the text follows the stored partner's name
// when the line carries it, else the second blank.
void HandleChatLine(std::u16string_view argument) {
  if (g_GmChatGump == nullptr) return;
  size_t pos = 0;
  ReadDecimal(argument, pos);
  std::u16string_view text;
  const std::u16string_view afterId = argument.substr(pos);
  const std::u16string& name = g_GmChatPartner.name;
  // The length test comes first so that both blanks around the name can be indexed. With partner
  // "GM Bob", "12 GM Bob hello there" leaves text from unit 6 + 2 = 8 after the id, "hello there";
  // the second-blank rule would have given "Bob hello there".
  if (afterId.size() >= name.size() + 2 && afterId[0] == u' ' &&
      afterId.substr(1, name.size()) == name && afterId[name.size() + 1] == u' ') {
    text = afterId.substr(name.size() + 2);
  } else {
    const size_t first = argument.find(u' ');
    const size_t second =
        first == std::u16string_view::npos ? first : argument.find(u' ', first + 1);
    if (second != std::u16string_view::npos) text = argument.substr(second + 1);
  }
  g_GmChatGump->AddLine(text, 0, -1, -1, nullptr);
}

void HandleMessageList(std::u16string_view argument) {
  ResetMessageStore();
  ParseMessageList(argument);
  // The reset left the state at 3, so it is set to 2 before the refresh lays the windows out
  // again.
  MessengerListState = 2;
  RefreshMessengerGumps();
  // This counts unread records, not newly arrived ones, so a list received again with an old
  // unread message shows the notice again.
  if (CountUnreadMessages() > 0) ShowSystemMessage(0, 3, "You have a new message.");
}

void HandleNotice(std::u16string_view argument) {
  const size_t cut = argument.find_first_of(u"\r\n");
  // Only the first line is shown; without a line break the cut is npos and the whole argument is
  // taken. The copy supplies the terminator that a view does not promise.
  std::u16string text(argument.substr(0, cut));
  ShowSystemMessageWide(43, 3, text.c_str(), nullptr);
}

void OpenForRequest(CGump* parent, int32_t action, int32_t index, bool mayRead) {
  const int32_t w = parent->width, h = parent->height;
  // The read window passes mayRead as false, so its requests can lead only to a reply or a
  // forward. The index goes in the second-last argument for a reply and in the last for a forward,
  // with -1 in the other.
  if (action == 49 && mayRead) {
    new CMessengerReadGump(parent, 0, 0, w, h, index);
  } else if (action == 7) {
    new CMessengerComposeGump(parent, 0, 0, w, h, -1, index, -1);
  } else if (action == 10) {
    new CMessengerComposeGump(parent, 0, 0, w, h, -1, -1, index);
  }
}

void HandleMessageBody(std::u16string_view argument) {
  if (g_MessengerInboxGump == nullptr) return;
  const int32_t index = FindMessageBody(argument);
  if (index < 0) return;
  const MessengerPendingRequest request = g_PendingMessageRequest;
  // Cleared before a window opens, since the read window's constructor writes to the same global.
  // A later body then finds neither flag set and opens nothing.
  g_PendingMessageRequest = {};  // the body answers it
  if (request.byInbox) {
    OpenForRequest(g_MessengerInboxGump, request.action, index, true);
  } else if (request.byReadWindow && g_MessengerReadGump != nullptr) {
    OpenForRequest(g_MessengerReadGump, request.action, index, false);
  }
}

}  // namespace

void ComposeMessengerLine(std::u16string* destination, int32_t code, std::u16string_view text) {
  if (destination == nullptr) return;
  if (code == 9) MessengerListState = 1;
  *destination += CodePrefix(code);
  if (CodeTakesText(code)) *destination += text;
  *destination += u"\r\n";
}

int32_t SendMessengerCommand(int32_t code, std::u16string_view text) {
  std::u16string line;
  ComposeMessengerLine(&line, code, text);
  // A 0x0000 unit would end the line early on the wire, and the line must
  // fit its buffer with the terminator.
  if (line.size() + 1 > kMaxComposedUnits || line.find(u'\0') != std::u16string::npos) return 0;
  if (g_GMSSock == nullptr) return 0;
  // Added after the search for zero units, which would otherwise find this terminator and refuse
  // the line.
  line.push_back(u'\0');
  return g_GMSSock->QueueLine(line);
}

void SendMessengerCommandNarrow(int32_t code, std::string_view text) {
  // Each byte becomes one unit, so text this long could not fit even without a prefix; it is
  // dropped before being widened.
  if (text.size() >= kMaxComposedUnits) return;
  SendMessengerCommand(code, Widen(text));
}

MailSenderNames CurrentMailSenderNames() {
  MailSenderNames names;
  names.accountName = GetAccountName();
  const int32_t slot = GetChosenCharacterSlot();
  const std::vector<CharacterSlot>& slots = GetCharacterSlots();
  // The sign is tested before the cast, because a negative slot would turn into a huge index. Out
  // of range, slotName stays empty and MailSenderName falls back to the remembered name.
  if (slot >= 0 && static_cast<size_t>(slot) < slots.size()) names.slotName = slots[slot].name;
  names.rememberedName = GetChosenCharacterName();
  const char* shard = CurrentShardName();
  // A std::string must not be built from a null pointer.
  names.shardName = shard != nullptr ? shard : "";
  return names;
}

std::u16string MailSenderName(bool useAccountName, const MailSenderNames& names) {
  if (useAccountName) return Widen(names.accountName);
  std::u16string sender = Widen(names.slotName.empty() ? names.rememberedName : names.slotName);
  sender += u" of ";
  sender += names.shardName.empty() ? std::u16string(u"Nowhere") : Widen(names.shardName);
  return sender;
}

std::u16string BuildMessengerMailText(const MessengerMail& mail, const MailSenderNames& names,
                                      int32_t accountNumber) {
  const std::u16string sender = MailSenderName(mail.useAccountName, names);
  std::u16string number;
  // Only a plain number may stand before the at sign: any other text from
  // the server would make the From address someone else's.
  if (mail.senderNumber && IsDigitsOnly(*mail.senderNumber, 1, 10)) {
    number = std::u16string(*mail.senderNumber);
  } else {
    number = DecimalText(accountNumber);
  }
  std::u16string text = u"To: <";
  text += WithoutLineBreaks(mail.recipientAddress);
  text += u"> \"";
  text += WithoutLineBreaks(mail.recipientName);
  text += u"\" (dummy)\r\nFrom: <";
  text += number;
  text += u"@";
  text += kMessengerMailDomain;
  text += u"> \"";
  text += WithoutLineBreaks(sender);
  text += u"\"\r\nSubject: ";
  text += WithoutLineBreaks(mail.subject);
  // The empty line ends the headers, so the body after it keeps its own line breaks.
  text += u"\r\n\r\n";
  text += mail.body;
  return text;
}

int32_t SendMessengerMail(const MessengerMail& mail) {
  // One open choice is enough to hand the mail to the card window. Nothing is queued on this path,
  // so the result is 0 with or without an inbox.
  if (mail.chooseRecipient || mail.subjectEditable || mail.bodyEditable) {
    if (CMessengerInboxGump* inbox = g_MessengerInboxGump) {
      new CGreetingCardComposeGump(inbox, 0, 0, inbox->width, inbox->height, mail);
    }
    return 0;
  }
  const std::u16string text =
      BuildMessengerMailText(mail, CurrentMailSenderNames(), g_MessengerAccountNumber);
  if (g_GMSSock == nullptr) return 0;
  return SendMessengerCommand(7, text);
}

void HandleMessengerLine(std::span<const uint8_t> bytes) {
  // An odd last byte is left out by the division. Units are put together low byte first: 0x41 0x04
  // becomes 0x0441.
  const size_t units = bytes.size() / 2;
  if (units > CGMSSock::kMaxLineUnits) return;
  std::u16string line(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    line[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  if (line.size() < 2 || line[0] != u'/') return;
  const std::u16string_view view(line);
  // Skips the slash, the letter and two more units; notices skip one unit less. The view points
  // into the local line, so a handler must copy what it keeps. An empty argument still reaches the
  // handlers, and for S it still empties the store.
  const std::u16string_view argument = ArgumentFrom(view, 4);
  switch (FoldAZ(line[1])) {
    case u'H': HandleWebPage(argument); break;
    case u'F': HandleWebPage(u"Cannot load the requested page."); break;
    case u'E': HandleChatEnded(); break;
    case u'I': HandleChatRequest(argument); break;
    case u'M': HandleChatLine(argument); break;
    case u'P':
      MessengerListState = 1;
      if (g_GMSSock != nullptr) SendMessengerCommand(9, {});
      break;
    case u'B':
      ResetAddressBook();
      ParseAddressList(argument);
      break;
    case u'S': HandleMessageList(argument); break;
    case u'K': HandleNotice(ArgumentFrom(view, 3)); break;
    case u'R': HandleMessageBody(argument); break;
    default: break;
  }
}
