// The address book with its list and the recipient picker, and the compose
// and greeting-card windows that write mail.
#include <algorithm>

#include "platform/display.h"
#include "services/gms_sock.h"
#include "services/message_store.h"
#include "services/messenger.h"
#include "services/messenger_text.h"
#include "services/messenger_windows.h"
#include "ui/button.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "view/cursor.h"

// At most one window of each kind is open: a constructor deletes the window already stored here
// before it stores itself, and a destructor clears the pointer if it still names that window.
// Other windows test these pointers to learn whether one is open. A greeting card uses the compose
// pointer too, since its constructor runs through the compose window's.
CMessengerAddressBookGump* g_MessengerAddressBookGump = nullptr;
CMessengerRecipientGump* g_MessengerRecipientGump = nullptr;
CMessengerComposeGump* g_MessengerComposeGump = nullptr;

using messenger_text::DecimalText;
using messenger_text::Field;

namespace {

constexpr int32_t kRowHeight = kMessageRowHeight;

// Server text put into a view: escaped where the view reads markup, so a
// name cannot plant tags or links; a plain-text view shows it as it stands.
std::u16string ViewText(uint32_t flags, std::u16string_view text) {
  return (flags & kHtmlPlainText) ? std::u16string(text) : EscapeHtmlText(text);
}

// A header field of the mail without line breaks, which would add header
// lines.
std::u16string HeaderText(std::u16string_view text) {
  // The breaks are dropped with no space in their place, so "Ann", a line break and "Bcc" come out
  // as "AnnBcc".
  std::u16string out;
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') out.push_back(c);
  return out;
}

// Places a window at (x, y) of its opener; the window itself stands at the
// top level.
void PlaceOverOpener(CGump* window, CGump* opener, int32_t px, int32_t py) {
  // With no live opener the offset stays 0, 0 and the window lands at px, py of the screen.
  int32_t ox = 0, oy = 0;
  if (opener && IsValidObject(opener)) opener->LocalToScreen(ox, oy);
  window->x = ox + px;
  window->y = oy + py;
}

// Sizes of 0 make Relayout keep the current size, so this redraws the frame and places the
// children again. A pointer that is null or names a deleted window is passed over.
void RelayoutIfOpen(CMessengerGump* window) {
  if (window && IsValidObject(window)) window->Relayout(0, 0);
}

// The body untouched: the placeholder, with any line feeds after it.
bool IsBodyPlaceholder(std::u16string_view block) {
  while (!block.empty() && block.back() == u'\n') block.remove_suffix(1);
  // The whole block must equal the placeholder once trailing line feeds are gone; text typed
  // before or after it makes the body count as written.
  return block == kBodyPlaceholder;
}

// Account 1234 gives "1234@" followed by the mail domain.
std::u16string OwnFromAddress() {
  std::u16string text = DecimalText(g_MessengerAccountNumber);
  text += u"@";
  text += kMessengerMailDomain;
  return text;
}

// What every address window starts with: placed over its opener, titled,
// with the address list and the close and minimise buttons.
CAddressListGump* StartAddressWindow(CMessengerGump* window, CGump* opener, int32_t px,
                                     int32_t py) {
  PlaceOverOpener(window, opener, px, py);
  window->title = u"Addresses";
  window->RebuildMinimizedImage();
  auto* addresses = new CAddressListGump(window);
  // Storing the list here lets PlaceChildren stretch it between the frame and the button row. It
  // has no size yet: the caller adds its own buttons and then calls Relayout, which sizes and
  // places them together.
  window->list = addresses;
  window->AddStandardButton(2, 0);
  window->AddStandardButton(0, 0);
  return addresses;
}

}  // namespace

// ---- remembered entries ---------------------------------------------------------------

std::u16string AddressDisplayText(const AddressRecord& entry) {
  // Name "Ann" with comment "guild" reads "Ann (guild)". An empty comment, or one whose first
  // character has code 5 or lower, is left out.
  std::u16string text = entry.name;
  if (!entry.comment.empty() && entry.comment[0] > 5) text += u" (" + entry.comment + u")";
  return text;
}

// Keeps a copy of the entry's address, name, comment and flag beside its index, so that Current
// can recognise the entry after the address book has changed.
void RememberedAddress::Set(int32_t entry) {
  const std::shared_ptr<AddressRecord> record = GetAddressRecord(entry);
  if (!record) {
    Clear();
    return;
  }
  index = entry;
  address = record->address;
  name = record->name;
  comment = record->comment;
  kindFlag = record->kindFlag;
}

// Tries the stored index first. If another entry stands there now, it searches the book and stores
// the new place: an entry remembered at 4 and now at 3 is returned as 3. Address and name decide
// the match, so a changed comment does not lose the entry, and of two equal entries the search
// takes the first. On -1 the stored index stays as it was, which lets CheckRecipient tell a
// vanished entry from none chosen.
int32_t RememberedAddress::Current() {
  if (index < 0) return -1;
  auto same = [this](const std::shared_ptr<AddressRecord>& r) {
    return r && r->address == address && r->name == name;
  };
  if (same(GetAddressRecord(index))) return index;
  const int32_t count = AddressCount();
  for (int32_t i = 0; i < count; ++i) {
    if (same(GetAddressRecord(i))) {
      index = i;
      return index;
    }
  }
  return -1;
}

// ---- the address list -----------------------------------------------------------------

CAddressRowGump::CAddressRowGump(CGump* parent_, int32_t entry, std::u16string_view text)
    : CPanelGump(parent_), entryIndex(entry) {
  debugName = "address row gump";
  cell = new CHtmlGump(this, 0, kAddressRowFlags, 0, true);
  cell->SetText(ViewText(kAddressRowFlags, text), 1);
}

// px and py are in the list's coordinates, and the piece of background is taken from the same
// spot, so the row blends with the art behind it. The inversion of a selected row has to follow
// the copy, which would otherwise paint over it.
void CAddressRowGump::Place(int32_t px, int32_t py, int32_t w, const GumpImage* background) {
  x = px;
  y = py;
  width = std::clamp(w, 1, kMaxGumpImageSide);
  height = kRowHeight;
  rowStride = width;
  GumpImage* image = SetFrameImage(0, width, height);
  CopyListBackground(image, background, px, py);
  if (selected) InvertRect(GumpRect{0, 0, width, height});
  cell->SetRect(2, 0, std::max(width - 2, 1), kRowHeight);
}

// Answers with the row itself, not its text cell, for a point inside it.
CGump* CAddressRowGump::ChildAtPoint(int32_t px, int32_t py, CGump*) {
  return px >= 0 && py >= 0 && px < width && py < height ? this : nullptr;
}

CAddressListGump::CAddressListGump(CGump* parent_)
    : CMessengerRowListGump(parent_, kRowHeight) {
  debugName = "address list gump";
  // Art 3500 to 3508 makes up the frame. SetRect takes the margins from entries 1, 3, 5 and 7, the
  // top, left, right and bottom edges.
  for (int32_t i = 0; i < 9; ++i) frameArt[i] = 3500 + i;
  scrollBar = new CScrollBarGump(this);
}

CAddressListGump::~CAddressListGump() { closing = 1; }

// Keeps the top left corner, which is why PlaceChildren sets x and y before it calls this.
void CAddressListGump::Resize(int32_t w, int32_t h, int32_t) {
  SetRect(GumpRect{x, y, x + w, y + h});
}

// Works out the area inside the frame, in the list's own coordinates, and rebuilds the rows for
// it. When the height leaves nothing between the top and bottom pieces, the scroll bar is hidden
// and Rebuild finds no room for a row.
void CAddressListGump::SetRect(const GumpRect& rect) {
  x = rect.left;
  y = rect.top;
  width = std::clamp(rect.right - rect.left, 1, kMaxGumpImageSide);
  height = std::clamp(rect.bottom - rect.top, 1, kMaxGumpImageSide);
  rowStride = width;
  inner.left = CappedGumpArtWidth(frameArt[3]);
  inner.top = CappedGumpArtHeight(frameArt[1]);
  inner.right = width - CappedGumpArtWidth(frameArt[5]);
  inner.bottom = height - CappedGumpArtHeight(frameArt[7]);
  const int32_t barW = CappedGumpArtWidth(252);
  if (inner.bottom > inner.top) {
    scrollBar->Relayout(width - barW, 0, height);
    scrollBar->visible = 1;
    // Rows end at the frame or at the scroll bar, whichever comes first.
    inner.right = std::min(inner.right, width - barW);
  } else {
    scrollBar->visible = 0;
  }
  Rebuild();
}

// Throws away the row windows and makes new ones for the entries in view, which serves a change of
// size, scroll position, selection or address book alike. Pointers to the old rows are dead once
// it has run.
void CAddressListGump::Rebuild() {
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  DrawMessengerNinePieces(*image, frameArt[0]);
  for (CAddressRowGump* row : rows) {
    if (IsValidObject(row)) delete row;
  }
  rows.clear();
  const int32_t selected = SelectedEntry();
  const int32_t viewHeight = std::max(inner.bottom - inner.top, 0);
  const int32_t rowWidth = std::max(inner.right - inner.left, 1);
  // The records of the rows in view, read under the store's lock; the rows
  // copy what they show.
  const int32_t count = AddressCount();
  // A row is made if it fits whole. With 20-pixel rows and a scroll position of 40, entries 0 and
  // 1 fall at -40 and -20 from the top and are skipped, and entry 2 is the first shown. Positions
  // grow with i, so the first row past the bottom ends the loop.
  for (int32_t i = 0; i < count && int32_t(rows.size()) < kMaxAddressRows; ++i) {
    const int32_t rowY = inner.top + i * kRowHeight - scrollPosition;
    if (rowY < inner.top) continue;
    if (rowY + kRowHeight > inner.top + viewHeight) break;
    const std::shared_ptr<AddressRecord> entry = GetAddressRecord(i);
    // The position comes from i, so a missing entry leaves its place empty and the ones after it
    // do not move up.
    if (!entry) continue;
    std::u16string text = entry->name;
    // Entries with kindFlag set show their name alone.
    if (!entry->comment.empty() && !entry->kindFlag) text += u" (" + entry->comment + u")";
    auto* row = new CAddressRowGump(this, i, text);
    row->selected = i == selected;
    row->Place(inner.left, rowY, rowWidth, image);
    rows.push_back(row);
  }
  int32_t maximum = count * kRowHeight - viewHeight;
  // Rounds up to whole rows so that the last entry can be scrolled fully into view: 10 entries of
  // 20 pixels in a view of 130 leave 70, which becomes 80, and entries 4 to 9 then fit.
  maximum = (maximum + kRowHeight - 1) / kRowHeight * kRowHeight;
  scrollMaximum = maximum <= 0 ? 1 : maximum;
  scrollPosition = std::clamp(scrollPosition, 0, scrollMaximum);
  // The thumb is given in rows, while the scroll position is in pixels.
  scrollBar->SetThumbFromIndex(scrollPosition / kRowHeight, std::max(scrollMaximum / kRowHeight, 1));
}

void CAddressListGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  SetFocusGump(this);
  for (CAddressRowGump* row : rows) {
    if (!IsValidObject(row)) continue;
    if (px >= row->x && px < row->x + row->width && py >= row->y && py < row->y + row->height) {
      // Set takes the entry's identity as well as its index. Rebuild then deletes the very rows
      // this loop walks over, so the return must follow at once.
      selection.Set(row->entryIndex);
      Rebuild();
      return;
    }
  }
}

// ---- the address book ----------------------------------------------------------------

CMessengerAddressBookGump::CMessengerAddressBookGump(CGump* opener, int32_t px, int32_t py,
                                                     int32_t w, int32_t h)
    : CMessengerGump(0) {
  debugName = "messenger address book gump";
  if (auto* old = g_MessengerAddressBookGump; old && IsValidObject(old)) delete old;
  g_MessengerAddressBookGump = this;
  addressList = StartAddressWindow(this, opener, px, py);
  AddStandardButton(6, 1);
  AddStandardButton(9, 2);
  AddStandardButton(11, 5);
  // Relayout applies the minimums, so they have to be set before it: an inbox 600 wide asks for
  // 300 here, and the window comes out 400 wide.
  minimumWidth = 400;
  minimumHeight = 400;
  Relayout(w, h);
}

CMessengerAddressBookGump::~CMessengerAddressBookGump() {
  closing = 1;
  if (g_MessengerAddressBookGump == this) g_MessengerAddressBookGump = nullptr;
}

void CMessengerAddressBookGump::RebuildAddressList() {
  if (addressList) addressList->Rebuild();
}

// Opens a window for the selected entry: 6 starts a mail to it, 11 asks for a new description, 8
// and 9 ask for confirmation. The boxes answer later through HandleCommand or HandleTextAnswer,
// which do the actual change.
void CMessengerAddressBookGump::HandleButtonPressed(int32_t action) {
  if (closing || !addressList) return;
  if (action != 6 && action != 8 && action != 9 && action != 11) return;
  const int32_t entry = addressList->SelectedEntry();
  const std::shared_ptr<AddressRecord> record = GetAddressRecord(entry);
  if (!record) return;
  if (action == 6) {
    // The compose constructor deletes a compose window that is already open, and the unsent mail
    // would go with it.
    if (g_MessengerComposeGump != nullptr) return;
    new CMessengerComposeGump(this, 5, 5, width, height, entry, -1, -1);
    return;
  }
  // The address book may change while the box is open, so the entry is remembered by identity and
  // looked up again when the answer comes.
  asked.Set(entry);
  if (action == 11) {
    new CMessengerDescriptionGump(this, width / 2 - 125, height / 2 - 75, 250, 150, 11,
                                  record->name, record->comment);
    return;
  }
  std::u16string text = action == 8
                            ? u"This will permanently delete the greeting card you received from "
                            : u"This will permanently delete the greeting card you gave ";
  text += AddressDisplayText(*record);
  text += u". Are you sure you want to do this?";
  new CMessengerConfirmGump(this, width / 2 - 130, height / 2 - 95, 260, 220, action, text, 0);
}

// Carries out a confirmed deletion: the command goes out with the entry's address line, 4 for a
// card received and 5 for one given, and then the entry leaves the local book. Command 9 follows
// after a given card. If the entry vanished while the box was open, nothing is sent.
bool CMessengerAddressBookGump::HandleCommand(int32_t answer, int32_t, int32_t) {
  if (closing) return false;
  if (answer != 8 && answer != 9) return true;
  const int32_t entry = asked.Current();
  const std::shared_ptr<AddressRecord> record = GetAddressRecord(entry);
  asked.Clear();
  if (record) {
    SendMessengerCommand(answer == 8 ? 4 : 5, FormatAddressLine(*record));
    DeleteAddress(entry);
    if (answer == 9) SendMessengerCommand(9, {});
  }
  Relayout(0, 0);
  return true;
}

bool CMessengerAddressBookGump::HandleTextAnswer(int32_t answer, std::u16string_view text) {
  if (closing) return false;
  if (answer != 11) return HandleCommand(answer, 0, 0);
  const int32_t entry = asked.Current();
  const std::shared_ptr<AddressRecord> record = GetAddressRecord(entry);
  asked.Clear();
  if (record) {
    {
      // The lock covers the write alone. A thread must not lock a std::mutex it already holds, so
      // calls that may take the store's lock have to stay outside this block.
      std::lock_guard<std::mutex> lock(MessengerStoreLock());
      record->comment = Field(text);
    }
    // The command carries the player's own address in angle brackets and then the entry's line,
    // which is formatted after the change so that it holds the new comment.
    std::u16string line = u"<" + OwnFromAddress() + u"> ";
    line += FormatAddressLine(*record);
    SendMessengerCommand(3, line);
    // The selection follows the entry's new description.
    if (addressList && addressList->selection.index == entry) addressList->selection.Set(entry);
  }
  Relayout(0, 0);
  return true;
}

// Draw calls this before painting. Writing needs an entry and no open compose window; deleting and
// describing need an entry without kindFlag.
void CMessengerAddressBookGump::UpdateButtonStates() {
  const int32_t entry = addressList ? addressList->SelectedEntry() : -1;
  const std::shared_ptr<AddressRecord> record = GetAddressRecord(entry);
  const bool described = record && !record->kindFlag;
  if (buttons[6]) buttons[6]->disabled = (g_MessengerComposeGump != nullptr || !record) ? 1 : 0;
  for (int32_t b : {9, 11}) {
    if (buttons[b]) buttons[b]->disabled = described ? 0 : 1;
  }
}

// ---- the recipient picker ---------------------------------------------------------------

CMessengerRecipientGump::CMessengerRecipientGump(CGump* owner_, int32_t px, int32_t py, int32_t w,
                                                 int32_t h)
    : CMessengerGump(0), owner(owner_) {
  debugName = "messenger recipient gump";
  if (auto* old = g_MessengerRecipientGump; old && IsValidObject(old)) delete old;
  g_MessengerRecipientGump = this;
  addressList = StartAddressWindow(this, owner_, px, py);
  AddStandardButton(3, 1);
  AddStandardButton(4, 5);
  minimumWidth = 400;
  minimumHeight = 200;
  Relayout(w, h);
}

CMessengerRecipientGump::~CMessengerRecipientGump() {
  closing = 1;
  if (g_MessengerRecipientGump == this) g_MessengerRecipientGump = nullptr;
}

void CMessengerRecipientGump::RebuildAddressList() {
  if (addressList) addressList->Rebuild();
}

// 3 hands the selected index to the window that opened the picker, and 4 hands over nothing; both
// then close the picker.
void CMessengerRecipientGump::HandleButtonPressed(int32_t action) {
  if (closing || (action != 3 && action != 4)) return;
  GumpHandle self(this);
  if (action == 3 && addressList) {
    const int32_t entry = addressList->SelectedEntry();
    // The owner is held through a handle, so a compose window that has gone gives null here.
    CGump* to = owner.Get();
    if (entry >= 0 && to) to->HandleCommand(kPickRecipientAction, entry, 0);
  }
  // The owner's handler may already have deleted this picker, as the compose window does in its
  // destructor, so the handle is asked first.
  if (self.Get()) delete this;
}

// ---- the compose window ---------------------------------------------------------------

CMessengerComposeGump::CMessengerComposeGump(GreetingCardTag, CGump* opener, int32_t px,
                                             int32_t py)
    : CMessengerGump(0) {
  // Shared start of the plain compose window and the greeting card. Title, text fields, buttons
  // and the first Relayout are left to the constructor that delegates here.
  debugName = "messenger compose gump";
  if (auto* old = g_MessengerComposeGump; old && IsValidObject(old)) delete old;
  g_MessengerComposeGump = this;
  PlaceOverOpener(this, opener, px, py);
  centredTitle = true;
  minimumWidth = 450;
  minimumHeight = 300;
  RebuildMinimizedImage();
  // The order is to, from, date, subject; an unsent mail shows no date. PlaceChildren counts these
  // flags to find the subject's row.
  headerVisible = {true, true, false, true};
  // Their buttons depend on this window.
  RelayoutIfOpen(g_MessengerInboxGump);
  RelayoutIfOpen(g_MessengerReadGump);
  RelayoutIfOpen(g_MessengerAddressBookGump);
  RelayoutIfOpen(g_MessengerRecipientGump);
}

CMessengerComposeGump::CMessengerComposeGump(CGump* opener, int32_t px, int32_t py, int32_t w,
                                             int32_t h, int32_t addressIndex, int32_t replyIndex,
                                             int32_t forwardIndex)
    : CMessengerComposeGump(GreetingCardTag{}, opener, px, py) {
  // The indexes decide what is written, with -1 for none. A reply index with a stored message
  // wins, and the forward index is tried after that fails. The shared pointer keeps the earlier
  // message alive while it is quoted, even if the store drops it.
  std::shared_ptr<MessageRecord> earlier = GetMessageRecord(replyIndex);
  reply = earlier != nullptr;
  if (!reply) {
    earlier = GetMessageRecord(forwardIndex);
    forward = earlier != nullptr;
  }
  int32_t entry = addressIndex;
  if (reply) {
    // The sender is looked up by address and name, and the first match wins. Without a match the
    // addressIndex passed in stands.
    const int32_t count = AddressCount();
    for (int32_t i = 0; i < count; ++i) {
      auto r = GetAddressRecord(i);
      if (r && r->address == earlier->fromAddress && r->name == earlier->fromName) {
        entry = i;
        break;
      }
    }
  }
  title = reply ? u"Reply To Message" : forward ? u"Forward Message" : u"Send Message";
  // A reply shows its recipient as fixed text; other mail gets a field that leads to the picker.
  // The field must exist before SetRecipient, which writes the name into it or, without it, into
  // the header line.
  if (!reply) {
    toField = new CHtmlGump(this, kPickRecipientAction, kComposeToFieldFlags, 0, true);
  }
  SetRecipient(entry);

  const std::u16string subject = reply     ? u"Re: " + earlier->subject
                                 : forward ? u"Fwd: " + earlier->subject
                                           : std::u16string(kSubjectPlaceholder);
  subjectField = new CHtmlGump(this, 0, kEditableLineFlags, 0, true);
  subjectField->SetText(Field(subject), 1);
  subjectField->clearOnFirstEdit = (reply || forward) ? 0 : 1;

  // The player's own text comes first and the quoted original follows in BQ tags. BodyFirstBlock
  // and MailText depend on this order. A message whose body has not been loaded adds no quote.
  std::u16string body = kBodyPlaceholder;
  body += u"\n";
  if (reply || forward) {
    body += u"\n";
    if (earlier->bodyLoaded) body += u"<BQ>" + earlier->body + u"\n</BQ>";
  }
  contentView = new CHtmlGump(this, 0, 0, 0, true);
  contentView->SetText(body, 1);

  AddStandardButton(1, 0);
  AddStandardButton(2, 0);
  AddStandardButton(0, 0);
  // The include button takes slot 1 with the footer beside it, which moves the send button to slot
  // 4.
  if (reply || forward) {
    AddStandardButton(14, 1);
    footer = u"Include Original Message";
    AddStandardButton(6, 4);
    quote = true;
    buttons[14]->SetState(1);
  } else {
    AddStandardButton(6, 1);
  }
  AddStandardButton(4, 5);
  Relayout(w, h);
  // A reply marks the earlier message as read here and reports it: message 57 sends "57 1".
  if (reply) {
    earlier->readState = 1;
    SendMessengerCommand(14, DecimalText(earlier->messageId) + u" 1");
    RefreshMessengerGumps();
  }
}

CMessengerComposeGump::~CMessengerComposeGump() {
  closing = 1;
  if (g_MessengerComposeGump == this) g_MessengerComposeGump = nullptr;
  // The picker reports back to this window, so it closes with it.
  if (auto* picker = g_MessengerRecipientGump; picker && IsValidObject(picker)) delete picker;
}

std::u16string CMessengerComposeGump::SenderNameFor(const AddressRecord* entry) const {
  return MailSenderName(entry && entry->kindFlag, CurrentMailSenderNames());
}

// Brings all that depends on the recipient into line: the remembered identity, the sender name and
// the To text. An entry of -1 shows the text that asks for a recipient. A greeting card without a
// picker field keeps the name its constructor put in the header.
void CMessengerComposeGump::SetRecipient(int32_t entry) {
  recipient.Set(entry);
  const std::shared_ptr<AddressRecord> record = GetAddressRecord(recipient.index);
  senderName = SenderNameFor(record.get());
  headerValues[1] = Field(senderName);
  const std::u16string shown = record ? AddressDisplayText(*record) : kPickRecipientText;
  if (toField) {
    toField->SetText(ViewText(toField->flags, Field(shown)), 1);
  } else if (!greetingCard) {
    headerValues[0] = Field(shown);
  }
}

// An index still set while Current finds nothing means the entry has left the book. The frame is
// drawn again because the header values are painted into its image.
void CMessengerComposeGump::CheckRecipient() {
  if (recipient.index >= 0 && recipient.Current() < 0) {
    SetRecipient(-1);
    DrawFrame();
  }
}

std::u16string CMessengerComposeGump::BodyFirstBlock() const {
  if (!contentView || !contentView->document || contentView->document->runs.empty()) return {};
  return contentView->document->runs.front().text;
}

// Runs before sending and also on each draw through UpdateButtonStates, so the send button follows
// the address book and the typed text.
bool CMessengerComposeGump::CanSend() {
  CheckRecipient();
  return recipient.index >= 0 && !IsBodyPlaceholder(BodyFirstBlock());
}

// Stops right after the opening bracket of the From line, where MailText goes on with the player's
// own address. An entry gives To: <55@host> "Ann" (guild); without one the three parts stay empty.
std::u16string CMessengerComposeGump::RecipientPieces() {
  const std::shared_ptr<AddressRecord> entry = GetAddressRecord(recipient.Current());
  std::u16string text = u"To: <";
  if (entry) {
    text += HeaderText(entry->address);
    text += u"> \"";
    text += HeaderText(entry->name);
    text += u"\" (";
    text += HeaderText(entry->comment);
  } else {
    text += u"> \"\" (";
  }
  text += u")\r\nFrom: <";
  return text;
}

// Builds the whole mail: the To, From and Subject lines, an empty line, then the body. Header
// values pass through HeaderText, while the body keeps its line feeds.
std::u16string CMessengerComposeGump::MailText() {
  std::u16string text = RecipientPieces();
  text += OwnFromAddress();
  text += u"> \"";
  text += HeaderText(senderName);
  text += u"\"\r\nSubject: ";
  std::u16string subject;
  if (subjectField && subjectField->document && !subjectField->document->runs.empty())
    subject = subjectField->document->runs.front().text;
  // An untouched placeholder goes out as an empty subject.
  if (subject != kSubjectPlaceholder) text += HeaderText(subject);
  text += u"\r\n\r\n";
  text += BodyFirstBlock();
  if (quote && !greetingCard && contentView && contentView->document) {
    const auto& runs = contentView->document->runs;
    // Run 0 is the player's text added above, so the quoted runs start at 1.
    for (size_t i = 1; i < runs.size(); ++i) text += u"<BQ>" + runs[i].text + u"\n</BQ>";
  }
  return text;
}

void CMessengerComposeGump::Send() {
  if (!CanSend()) return;
  if (SendMessengerCommand(7, MailText()) > 0) {
    // The window no longer exists after this, so the return must follow directly.
    delete this;
    return;
  }
  // Refused (no channel, or the queue is full): the mail stays to be sent
  // again, and the player is told.
  new CMessengerNoticeGump(this, width / 2 - 100, height / 2 - 60, 200, 120, kSendRefusedAnswer,
                           kSendRefusedText);
}

void CMessengerComposeGump::HandleButtonPressed(int32_t action) {
  if (closing) return;
  switch (action) {
    case 6:
      Send();
      return;
    case 4:
      // Answer 4 comes back to HandleCommand, which deletes the window.
      new CMessengerConfirmGump(
          this, width / 2 - 130, height / 2 - 95, 260, 190, 4,
          u"You have not sent this message. Are you sure you want to discard it?", 0);
      return;
    case 14:
      if (greetingCard) return;
      quote = !quote;
      if (buttons[14]) buttons[14]->SetState(quote ? 1 : 0);
      if (contentView) {
        // The view and its document keep separate flags, so both are set. The quoted runs stay in
        // the document and can be shown again when the button is switched back.
        uint32_t& flags = contentView->flags;
        flags = quote ? (flags & ~uint32_t(kHtmlFirstRunOnly)) : (flags | kHtmlFirstRunOnly);
        if (contentView->document) contentView->document->flags = flags;
        contentView->Redraw();
      }
      Relayout(0, 0);
      return;
    case kPickRecipientAction:
      if (!toField) return;
      // The picker covers the middle of this window: at 900 by 600 it stands at 225, 150 and
      // measures 450 by 300.
      new CMessengerRecipientGump(this, width / 4, height / 4, width / 2, height / 2);
      return;
    default:
      return;
  }
}

bool CMessengerComposeGump::HandleCommand(int32_t answer, int32_t argument, int32_t) {
  if (closing) return false;
  if (answer == 4) {
    delete this;
    return false;
  }
  if (answer == kPickRecipientAction) {
    if (GetAddressRecord(argument)) SetRecipient(argument);
    Relayout(0, 0);
  }
  return true;
}

void CMessengerComposeGump::HandleEnterKey() {
  if (contentView) contentView->ClearSelection();
}

void CMessengerComposeGump::UpdateButtonStates() {
  if (buttons[6]) buttons[6]->disabled = CanSend() ? 0 : 1;
}

// CheckRecipient is not needed here, because the base Resize draws the frame anyway.
void CMessengerComposeGump::Resize(int32_t w, int32_t h, int32_t mode) {
  if (recipient.index >= 0 && recipient.Current() < 0) SetRecipient(-1);
  CMessengerGump::Resize(w, h, mode);
}

// ---- the greeting card ---------------------------------------------------------------------

CGreetingCardComposeGump::CGreetingCardComposeGump(CGump* opener, int32_t px, int32_t py,
                                                   int32_t w, int32_t h,
                                                   const MessengerMail& mail)
    : CMessengerComposeGump(GreetingCardTag{}, opener, px, py) {
  debugName = "greeting card compose gump";
  // Must be set before SetRecipient, which would otherwise replace the given name in the header
  // when there is no picker field.
  greetingCard = true;
  chooseRecipient = mail.chooseRecipient;
  useAccountName = mail.useAccountName;
  givenAddress = Field(mail.recipientAddress);
  givenName = Field(mail.recipientName);
  title = mail.cardTitle.empty() ? std::u16string(u"Send Message") : Field(mail.cardTitle);
  if (chooseRecipient) {
    toField = new CHtmlGump(this, kPickRecipientAction, kComposeToFieldFlags, 0, true);
  } else {
    headerValues[0] = givenName;
  }
  SetRecipient(-1);

  const uint32_t subjectFlags = mail.subjectEditable ? kEditableLineFlags : kReadOnlyLineFlags;
  subjectField = new CHtmlGump(this, 0, subjectFlags, 0, true);
  subjectField->SetText(
      Field(mail.subject.empty() ? std::u16string_view(kSubjectPlaceholder) : mail.subject), 1);
  subjectField->clearOnFirstEdit = mail.subject.empty() ? 1 : 0;
  // The card's body is the server's HTML.
  contentView = new CHtmlGump(this, 0, mail.bodyEditable ? 0u : uint32_t(kHtmlReadOnly), 0, true);
  contentView->SetText(mail.body.empty() ? std::u16string_view(kBodyPlaceholder) : mail.body, 1);
  contentView->clearOnFirstEdit = mail.body.empty() ? 1 : 0;

  AddStandardButton(1, 0);
  AddStandardButton(2, 0);
  AddStandardButton(0, 0);
  AddStandardButton(6, 1);
  AddStandardButton(4, 5);
  Relayout(w, h);
}

std::u16string CGreetingCardComposeGump::SenderNameFor(const AddressRecord* entry) const {
  // useAccountName has the same effect on the sender name as an entry with kindFlag set.
  return MailSenderName(useAccountName || (entry && entry->kindFlag), CurrentMailSenderNames());
}

bool CGreetingCardComposeGump::CanSend() {
  CheckRecipient();
  // A card with a fixed recipient needs no entry from the address book.
  const bool haveRecipient = !chooseRecipient || recipient.index >= 0;
  return haveRecipient && !IsBodyPlaceholder(BodyFirstBlock());
}

// A chosen entry comes first, then the name and address given with the card. In the second case
// the comment is a fixed word: To: <77@host> "Bob" (dummy).
std::u16string CGreetingCardComposeGump::RecipientPieces() {
  const std::shared_ptr<AddressRecord> entry = GetAddressRecord(recipient.Current());
  std::u16string text = u"To: <";
  text += HeaderText(entry ? entry->address : givenAddress);
  text += u"> \"";
  text += HeaderText(entry ? entry->name : givenName);
  text += u"\" (";
  text += entry ? HeaderText(entry->comment) : std::u16string(u"dummy");
  text += u")\r\nFrom: <";
  return text;
}
