// The read window and the messenger's small boxes: the yes/no question, the
// notice and the description editor.
#include <algorithm>
#include <utility>

#include "net/shards.h"
#include "services/message_store.h"
#include "services/messenger.h"
#include "services/messenger_text.h"
#include "services/messenger_windows.h"
#include "ui/button.h"
#include "ui/html_gump.h"

// The read window shows one stored message, and the small boxes put a question, notice or text
// field over an owner. A box reports back by calling its owner's HandleCommand or HandleTextAnswer
// with the answer code it was built with. A false result means the owner has closed and taken the
// box along, so the box must return without touching itself. Windows here delete themselves inside
// their own methods, which is why handles, the closing flag and g_MessengerReadGump are checked
// around such calls.
CMessengerReadGump* g_MessengerReadGump = nullptr;

namespace {

// A box sits on its parent at (x, y), or on the screen without one.
void LinkBox(CGump* box, CGump* parent, int32_t x, int32_t y) {
  box->x = x;
  box->y = y;
  box->Link(parent);
}

}  // namespace

// ---- the read window ------------------------------------------------------------------

CMessengerReadGump::CMessengerReadGump(CGump* parent_, int32_t px, int32_t py, int32_t w,
                                       int32_t h, int32_t index)
    : CMessengerGump(0) {
  debugName = "messenger read gump";
  // One read window exists at a time. The old one goes before the global is set, because its
  // destructor clears the global while it still names that window.
  if (CMessengerReadGump* old = g_MessengerReadGump; old && IsValidObject(old)) delete old;
  g_MessengerReadGump = this;
  // A body the previous read window asked for must not open a reply or forward from this one. A
  // request made by the inbox is left in place.
  g_PendingMessageRequest.byReadWindow = false;
  // The window stands over its opener, at the top level.
  int32_t sx = px, sy = py;
  // Tested only after the old read window was deleted, since the opener may have been that very
  // window. In that case px and py are used as screen coordinates.
  if (parent_ && IsValidObject(parent_)) {
    int32_t ox = 0, oy = 0;
    parent_->LocalToScreen(ox, oy);
    sx += ox;
    sy += oy;
  }
  x = sx;
  y = sy;
  title = u"Read Message";
  RebuildMinimizedImage();
  const std::shared_ptr<MessageRecord> record = GetMessageRecord(index);
  // Without a record the window is still built, with an empty body, and nothing is reported to the
  // server.
  if (record) {
    messageIndex = index;
    messageId = record->messageId;
    using messenger_text::Field;
    headerValues[0] = Field(record->toName.empty() ? messenger_text::Widen(GetAccountName())
                                                   : record->toName);
    headerValues[1] = Field(record->fromName);
    headerValues[2] = Field(record->dateText);
    headerValues[3] = Field(record->subject);
  }
  headerVisible = {true, true, true, true};
  // The body is the sender's HTML; its links go only through the view's
  // checked opener.
  const uint32_t flags = record && !record->toName.empty() ? (kHtmlReadOnly | kHtmlNoLinks)
                                                           : kHtmlReadOnly;
  contentView = new CHtmlGump(this, 0, flags, 0, true);
  contentView->SetText(record ? std::u16string_view(record->body) : std::u16string_view(), 1);
  AddStandardButton(1, 0);
  AddStandardButton(2, 0);
  AddStandardButton(0, 0);
  AddStandardButton(7, 1);
  AddStandardButton(10, 3);
  AddStandardButton(8, 4);
  AddStandardButton(9, 5);
  minimumWidth = 450;
  minimumHeight = 300;
  Relayout(w, h);
  Link(nullptr);
  if (record) {
    // Sent even when the server has it read already.
    record->readState = 1;
    // Message 42 goes out as "/j 42 1". The refresh follows the change of readState so that the
    // windows are laid out from the new value.
    SendMessengerCommand(14, messenger_text::DecimalText(messageId) + u" 1");
    RefreshMessengerGumps();
  }
}

CMessengerReadGump::~CMessengerReadGump() {
  // Makes button presses and answers that arrive during destruction return at once.
  closing = 1;
  if (g_MessengerReadGump == this) g_MessengerReadGump = nullptr;
}

// The store is sorted and can change, so the index is only a hint and the id decides. If the
// window holds index 3 for id 42 and an earlier record is deleted, slot 3 no longer matches and
// the scan finds 42 at index 2. When the id is gone, -1 is kept, and later calls return it without
// searching again.
int32_t CMessengerReadGump::CurrentMessage() {
  if (messageIndex < 0) return -1;
  if (auto record = GetMessageRecord(messageIndex); record && record->messageId == messageId)
    return messageIndex;
  messageIndex = -1;
  const int32_t count = MessageCount();
  for (int32_t i = 0; i < count; ++i) {
    if (auto record = GetMessageRecord(i); record && record->messageId == messageId) {
      messageIndex = i;
      break;
    }
  }
  return messageIndex;
}

void CMessengerReadGump::HandleButtonPressed(int32_t action) {
  if (closing) return;
  if (action != 7 && action != 10 && action != 8 && action != 9) return;
  const int32_t index = CurrentMessage();
  // The message has left the store, so the window closes itself; no member may be used after the
  // delete.
  if (index < 0) {
    delete this;
    return;
  }
  const std::shared_ptr<MessageRecord> record = GetMessageRecord(index);
  // Centres a 260 by 190 box: a window of 450 by 300 gives 225 - 130 = 95 and 150 - 95 = 55.
  const int32_t bx = width / 2 - 130, by = height / 2 - 95;
  switch (action) {
    case 7:
    case 10:
      if (g_MessengerComposeGump != nullptr) return;
      if (!record->bodyLoaded) {
        // The whole request is reset first because HandleMessageBody tests byInbox before
        // byReadWindow; a leftover inbox flag would make the inbox the opener.
        g_PendingMessageRequest = {};
        g_PendingMessageRequest.action = action;
        g_PendingMessageRequest.byReadWindow = true;
        // The press ends here. HandleMessageBody opens the compose window later, when the body
        // arrives.
        SendMessengerCommand(6, messenger_text::DecimalText(record->messageId));
        return;
      }
      if (action == 7)
        new CMessengerComposeGump(this, 5, 5, width, height, -1, index, -1);
      else
        new CMessengerComposeGump(this, 5, 5, width, height, -1, -1, index);
      return;
    case 8:
      new CMessengerConfirmGump(this, bx, by, 260, 190, 8,
                                u"Are you sure you want to delete this message?", 0);
      return;
    default:
      new CMessengerConfirmGump(this, bx, by, 260, 190, 9,
                                u"This will permanently delete the greeting card you gave " +
                                    record->fromName + u". Are you sure you want to do this?",
                                0);
      return;
  }
}

// Receives the confirmation box's answer code, 8 for the message and 9 for the greeting card. True
// tells the box that this window is still open.
bool CMessengerReadGump::HandleCommand(int32_t answer, int32_t, int32_t) {
  if (closing) return false;
  if (answer != 8 && answer != 9) return true;
  const int32_t index = CurrentMessage();
  if (index < 0) {
    delete this;
    return false;
  }
  const std::shared_ptr<MessageRecord> record = GetMessageRecord(index);
  if (answer == 8) {
    SendMessengerCommand(8, messenger_text::DecimalText(record->messageId));
    DeleteMessage(index);
    RefreshMessengerGumps();
  } else {
    const int32_t addresses = AddressCount();
    for (int32_t a = 0; a < addresses; ++a) {
      auto entry = GetAddressRecord(a);
      if (!entry || entry->address != record->fromAddress) continue;
      // The line is sent while the entry is still in the book. The loop stops after the first
      // match, since the deletion makes the count taken before it out of date.
      SendMessengerCommand(5, FormatAddressLine(*entry));
      DeleteAddress(a);
      break;
    }
    DeleteMessage(index);
    RefreshMessengerGumps();
    // After a card is removed the whole list is requested again; a plain message deletion changes
    // only the local store.
    SendMessengerCommand(9, {});
  }
  // The refresh may have closed this window already.
  if (g_MessengerReadGump == this) delete this;
  // The window is gone by now on either path, and the calling box relies on this result to leave
  // its own members alone.
  return false;
}

// May delete the window, so a caller must not use it afterwards without checking.
void CMessengerReadGump::UpdateButtonStates() {
  if (CurrentMessage() < 0) {
    delete this;
    return;
  }
  const bool composing = g_MessengerComposeGump != nullptr;
  // Matches HandleButtonPressed, which refuses both actions while a compose window is open.
  for (int32_t b : {7, 10}) {
    if (buttons[b]) buttons[b]->disabled = composing ? 1 : 0;
  }
}

// ---- the confirmation box --------------------------------------------------------------

CMessengerConfirmGump::CMessengerConfirmGump(CGump* parent_, int32_t px, int32_t py, int32_t w,
                                             int32_t h, int32_t answer, std::u16string_view text,
                                             int32_t style)
    : CMessengerGump(style), answerCode(answer), owner(parent_), hasOwner(parent_ != nullptr) {
  debugName = "messenger confirm gump";
  RebuildMinimizedImage();
  bodyText = messenger_text::Field(text);
  // With frame style 0 no view is made and the question stays in bodyText only.
  if (frameStyle != 0) {
    // The question is text, not markup: the view shows it as it stands.
    auto* view = new CHtmlGump(this, 0, kBoxQuestionFlags, 0, true);
    view->SetText(EscapeHtmlText(bodyText), 0x7FFF);
    contentView = bodyView = view;
  }
  AddStandardButton(3, 1);
  AddStandardButton(4, 5);
  minimumWidth = 150;
  minimumHeight = 100;
  Relayout(w, h);
  LinkBox(this, parent_, px, py);
}

namespace {
std::function<void()>& GmChatWindowOpener() {
  // Built on the first call, so the setter works however early it runs. It starts empty, and a yes
  // to the chat question then only closes the box.
  static std::function<void()> opener;
  return opener;
}
}  // namespace

void SetGmChatWindowOpener(std::function<void()> opener) {
  GmChatWindowOpener() = std::move(opener);
}

void CMessengerConfirmGump::HandleButtonPressed(int32_t action) {
  // The owner's or opener's code may delete this box; the handle shows afterwards whether it still
  // exists.
  GumpHandle self(this);
  if (action == 3) {
    // hasOwner remembers that a parent was given, even after the owner handle has gone null. A box
    // whose parent closed therefore just closes and is not taken for the chat question, which has
    // no parent.
    if (hasOwner) {
      CGump* parent_ = owner.Get();
      // False: the parent closed, and this box went with it.
      if (parent_ && !parent_->HandleCommand(answerCode, 0, 0)) return;
    } else if (answerCode == 51) {
      if (GmChatWindowOpener()) GmChatWindowOpener()();
    }
  } else if (action != 4) {
    // Other actions leave the box open, while 4 closes it without telling the owner.
    return;
  }
  if (self.Get()) delete this;
}

// ---- the notice box --------------------------------------------------------------------

CMessengerNoticeGump::CMessengerNoticeGump(CGump* parent_, int32_t px, int32_t py, int32_t w,
                                           int32_t h, int32_t answer, std::u16string_view text)
    : CMessengerGump(0), answerCode(answer), owner(parent_), hasOwner(parent_ != nullptr) {
  debugName = "messenger notice gump";
  RebuildMinimizedImage();
  bodyText = messenger_text::Field(text);
  AddStandardButton(3, 2);
  minimumWidth = 150;
  minimumHeight = 100;
  Relayout(w, h);
  LinkBox(this, parent_, px, py);
}

void CMessengerNoticeGump::HandleButtonPressed(int32_t action) {
  if (action != 3) return;
  GumpHandle self(this);
  // Without an owner, as for the end of a GM chat, the button only closes the box.
  if (hasOwner) {
    CGump* parent_ = owner.Get();
    if (parent_ && !parent_->HandleCommand(answerCode, 0, 0)) return;
  }
  if (self.Get()) delete this;
}

// ---- the description box ---------------------------------------------------------------

CMessengerDescriptionGump::CMessengerDescriptionGump(CGump* parent_, int32_t px, int32_t py,
                                                     int32_t w, int32_t h, int32_t answer,
                                                     std::u16string_view body,
                                                     std::u16string_view editText)
    : CMessengerGump(0), answerCode(answer), owner(parent_) {
  debugName = "messenger description gump";
  centredTitle = true;
  contentLower = true;
  title = u"Edit Description";
  RebuildMinimizedImage();
  bodyText = messenger_text::Field(body);
  editor = new CHtmlGump(this, 0, kEditableLineFlags, 0, true);
  editor->SetText(messenger_text::Field(editText), 1);
  // The description is edited, not replaced, by the first key.
  editor->clearOnFirstEdit = editText.empty() ? 1 : 0;
  contentView = editor;
  AddStandardButton(3, 1);
  AddStandardButton(4, 5);
  minimumWidth = 150;
  minimumHeight = 75;
  Relayout(w, h);
  LinkBox(this, parent_, px, py);
}

void CMessengerDescriptionGump::HandleButtonPressed(int32_t action) {
  GumpHandle self(this);
  if (action == 3) {
    // The text is copied before the owner is called, because the owner may close this box and its
    // editor with it. A missing editor or document counts as empty text.
    const std::u16string text =
        editor && editor->document ? messenger_text::Field(editor->document->EditText())
                                   : std::u16string();
    if (CGump* parent_ = owner.Get()) {
      // Only messenger windows can take the text, and the test is what makes the cast valid;
      // another owner gets just the answer code.
      const bool alive = parent_->IsMessengerGump()
                             ? static_cast<CMessengerGump*>(parent_)->HandleTextAnswer(answerCode,
                                                                                       text)
                             : parent_->HandleCommand(answerCode, 0, 0);
      if (!alive) return;
    }
  } else if (action != 4) {
    return;
  }
  if (self.Get()) delete this;
}
