// The GM page queue: the waiting-call count, the current call shown as an
// HTML page, and the escalation window that passes a call on.
#include "services/page_queue.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/config.h"
#include "core/session.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/html_document.h"
#include "ui/html_gump.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "ui/button_callbacks.h"
#include "ui/resize.h"
#include "world/shard_state.h"
#include "world/terrain.h"

// Decodes the two queue packets into chat lines or an HTML page, and lets a GM pass a call on with
// a note. An entry packet is parsed into a local record first; only a complete one replaces
// PageQueueCall, which the view's menu and the escalation window read later when they answer the
// server. One view, held by PageQueueView, is reused from call to call, and CheckShard then
// decides whether the caller can be marked in the world. CEscalateGump edits its note through key,
// mouse and thumb handlers that repaint through Redraw, and it deletes itself after sending or
// cancelling.
PageQueueCallState PageQueueCall;
GumpHandle PageQueueView;
PageQueueRect PageQueueViewRect;

namespace {

constexpr int32_t kHue = 33, kFont = 3;

// Bounded big-endian reads at absolute offsets of the whole packet; a read
// that does not fit stores 0, leaves the position and fails.
bool ReadU8(std::span<const uint8_t> p, size_t& pos, uint8_t& v) {
  v = 0;
  if (pos >= p.size()) return false;
  v = p[pos++];
  return true;
}
bool ReadU16(std::span<const uint8_t> p, size_t& pos, uint16_t& v) {
  v = 0;
  // The position is tested before the subtraction, because the unsigned difference would wrap to a
  // huge size if it lay past the end.
  if (pos > p.size() || p.size() - pos < 2) return false;
  v = uint16_t(p[pos] << 8 | p[pos + 1]);
  pos += 2;
  return true;
}
bool ReadU32(std::span<const uint8_t> p, size_t& pos, uint32_t& v) {
  v = 0;
  if (pos > p.size() || p.size() - pos < 4) return false;
  v = uint32_t(p[pos]) << 24 | uint32_t(p[pos + 1]) << 16 | uint32_t(p[pos + 2]) << 8 | p[pos + 3];
  pos += 4;
  return true;
}

// A counted 8-bit text: the count is read, at most `room` bytes kept, and
// the position always advances by the full count (clamped to the packet).
bool ReadCountedText(std::span<const uint8_t> p, size_t& pos, size_t room, std::string& out) {
  uint8_t count = 0;
  if (!ReadU8(p, pos, count)) return false;
  const size_t have = std::min<size_t>(count, p.size() - pos);
  const size_t keep = std::min(have, room);
  out.assign(reinterpret_cast<const char*>(p.data()) + pos, keep);
  if (const size_t nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
  // With a count of 40 and room for 28, 28 bytes are kept but the position moves 40, so the next
  // field is still read from its own start.
  pos += have;
  return have == count;
}

std::u16string Widen(std::string_view text) {
  std::u16string out;
  // The cast through uint8_t stops bytes of 0x80 and above from sign-extending: 0xE9 becomes
  // U+00E9, not U+FFE9.
  for (char c : text) out.push_back(char16_t(uint8_t(c)));
  return out;
}
std::u16string Text(const char* text) { return Widen(text); }
// The buffer cuts the result at 127 characters, so only numbers and short fixed words go through
// here; server texts are joined on separately through Widen.
std::u16string Format(const char* format, auto... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return Widen(buffer);
}

const char* TypeName(uint32_t code) {
  switch (code) {
    case 0: return "STUCK";
    case 1: return "OTHER";
    case 2: return "HARASSMENT";
    case 3: return "ADVICE";
    case 4: return "TRANSFER";
    case 8: return "HELPME";
    default: return "UNKNOWN";
  }
}

// A prefix test that ignores ASCII case: "Atl" matches "Atlantic", "Atlantic" does not match
// "Atl", and an empty shard name matches everything. EqualNoCase adds the length test that makes
// it a full comparison.
bool SameShardName(std::string_view shard, std::string_view current) {
  for (size_t i = 0; i < shard.size(); ++i) {
    if (i >= current.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(shard[i]) != lower(current[i])) return false;
  }
  return true;
}
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameShardName(a, b);
}

// Marks the caller when the server set the check byte or the call's shard name is a prefix of the
// current one. Otherwise the first connected shard of exactly that name leads to a spoken "=tp"
// with a randomly offset target, and without one the GM is told about the missing connection.
// PageQueueCallerSerial changes only in the first case.
void CheckShard(const PageQueueCallState& call) {
  const char* current = CurrentShardName();
  if (call.shardCheck != 0 || SameShardName(call.shardName, current ? current : "")) {
    PageQueueCallerSerial = call.serial;
    RequestFullViewRedraw();
    return;
  }
  SaveShardState();
  for (const ShardEntry* entry : g_ShardList) {
    if (!entry || !entry->connection || !EqualNoCase(entry->name, call.shardName)) continue;
    char text[64];
    const int32_t a = RandomBelow(15), b = RandomBelow(15);
    std::snprintf(text, sizeof text, "=tp (%u %u) f", unsigned(6000 + a), unsigned(2000 + b));
    SendAsciiSpeechAsUnicode(text);
    return;
  }
  const std::string message = "You are not connected to " + call.shardName + "!";
  ShowSystemMessage(kHue, kFont, message.c_str());
}

}  // namespace

void HandleGmQueueCountMessage(std::span<const uint8_t> packet) {
  // The count occupies bytes 3 to 6, so a packet shorter than 7 bytes shows nothing.
  size_t pos = 3;
  uint32_t count = 0;
  if (!ReadU32(packet, pos, count)) return;
  if (count == 1) {
    ShowSystemMessage(kHue, kFont, "There is currently 1 call in the global queue that you can answer.");
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "There are currently %u calls in the global queue that you can answer.",
                unsigned(count));
  ShowSystemMessage(kHue, kFont, text);
}

// The result is markup, so each text that came from the server is escaped before it is joined on;
// only the tags written here may act as tags.
std::u16string BuildPageQueuePage(const PageQueueCallState& call) {
  std::u16string page;
  page += u"Customer: " + EscapeHtmlText(Widen(call.name)) + Format(" %u (%u) ", unsigned(call.firstCustomer),
                                                                    unsigned(call.secondCustomer));
  page += call.serial == kNoPageQueueCaller ? u"Offline" : u"";
  page += u"<BR>";
  const char* facet = GetFacetName(call.facet);
  page += u"Coords: " + EscapeHtmlText(Widen(call.shardName)) +
          Format(" (%u,%u,%d) map ", unsigned(call.x), unsigned(call.y), int(call.z)) +
          EscapeHtmlText(Widen(facet ? facet : "")) + u"<BR>";
  page += u"ID: " + EscapeHtmlText(Widen(call.id)) + u"<BR>" +
          Format("Rank: %u  Volume: %u", unsigned(call.rank), unsigned(call.volume)) + u"<BR>";
  page += u"Type: ";
  // The global form brings its type as text, while the other form has a numeric code that TypeName
  // translates.
  if (call.callId == kGlobalQueueCallId) {
    page += EscapeHtmlText(Widen(call.callType)) + u"<BR>";
  } else {
    page += Text(TypeName(call.typeCode)) + u"<BR>";
  }
  uint32_t t = call.age;
  std::u16string age;
  // The remainder is carried from unit to unit, and a unit that is not exceeded is left out: 3725
  // gives "1h 2m 5s" and 7200 gives "2h 0s". Seconds are always printed, so an age of 0 still
  // shows "0s".
  if (t > 3600) {
    age += Format("%dh ", int(t / 3600));
    t %= 3600;
  }
  if (t > 60) {
    age += Format("%dm ", int(t / 60));
    t %= 60;
  }
  age += Format("%ds", int(t));
  page += u"Call Time: " + age + u"<BR>";
  page += u"<BR>[" + EscapeHtmlText(Widen(call.language)) + u"] ";
  page += EscapeHtmlText(call.message);
  return page;
}

// Parses one call in wire order, then shows it. Until the whole record has been read nothing
// outside this function changes, so a truncated packet leaves the current call and its view as
// they were.
void HandleGmQueueEntryMessage(std::span<const uint8_t> packet) {
  PageQueueCallState call;
  size_t pos = 7;
  if (!ReadU32(packet, pos, call.callId)) return;
  if (call.callId == 0xFFFFFFFFu) {
    ShowSystemMessage(kHue, kFont, "There is nothing in the queue available to you at this time.");
    return;
  }
  // Only the global form carries this byte; the default of 1 makes every other call open the page.
  uint8_t show = 1;
  uint32_t z = 0, x = 0, y = 0;
  uint16_t facet = 0, count = 0;
  uint8_t check = 0;
  // The && chains fix the reading order, since each read moves the shared position. Reordering the
  // operands or skipping one would shift every later field.
  bool ok = ReadU32(packet, pos, call.secondCustomer) &&
            ReadU32(packet, pos, call.firstCustomer) && ReadU32(packet, pos, call.serial);
  if (ok && call.callId == kGlobalQueueCallId) {
    // These three fields exist only in the global form and must be consumed before the name, or
    // the rest of the packet would be misread.
    ok = ReadCountedText(packet, pos, 28, call.id) && ReadU8(packet, pos, show) &&
         ReadCountedText(packet, pos, 100, call.callType);
  }
  ok = ok && ReadCountedText(packet, pos, 29, call.name) && ReadU16(packet, pos, call.value16) &&
       ReadCountedText(packet, pos, 63, call.shardName) && ReadU32(packet, pos, call.age) &&
       ReadU16(packet, pos, facet) && ReadU32(packet, pos, x) && ReadU32(packet, pos, y) &&
       ReadU32(packet, pos, z) && ReadU32(packet, pos, call.volume) &&
       ReadU32(packet, pos, call.rank) && ReadU32(packet, pos, call.value32) &&
       ReadU32(packet, pos, call.typeCode) && ReadU8(packet, pos, check) &&
       pos + 3 <= packet.size();
  if (!ok) return;
  call.language.assign(reinterpret_cast<const char*>(packet.data()) + pos, 3);
  if (const size_t nul = call.language.find('\0'); nul != std::string::npos) call.language.resize(nul);
  pos += 3;
  if (!ReadU16(packet, pos, count)) return;
  // A count larger than the remaining bytes shortens the message instead of rejecting the call; a
  // trailing odd byte is ignored.
  const size_t units = std::min<size_t>(count, (packet.size() - pos) / 2);
  for (size_t i = 0; i < units; ++i, pos += 2) {
    // The message units are little-endian, unlike the numbers before them: bytes 41 00 give "A".
    const char16_t unit = char16_t(packet[pos] | packet[pos + 1] << 8);
    if (unit == 0) break;
    // Control characters other than the line feed are dropped: the view
    // would show them as stray glyphs.
    if ((unit < 0x20 && unit != u'\n') || unit == 0x7F) continue;
    call.message.push_back(unit);
  }
  call.facet = facet;
  call.x = int32_t(x);
  call.y = int32_t(y);
  // The coordinates travel as unsigned 32-bit values, and the conversion restores the sign:
  // 0xFFFFFFFB becomes -5.
  call.z = int32_t(z);
  call.shardCheck = int8_t(check);
  // The ordinary form has no page id text of its own, so the call number in decimal stands in its
  // place.
  if (call.callId != kGlobalQueueCallId) call.id = std::to_string(call.callId);
  // A global entry with the show byte at 0 is only a notice: its message goes to the chat, and
  // neither PageQueueCall nor the view is touched.
  if (call.callId == kGlobalQueueCallId && show == 0) {
    const std::u16string message = call.message;
    ShowSystemMessageWide(kHue, kFont, message.c_str(), call.language.c_str());
    return;
  }
  const std::u16string page = BuildPageQueuePage(call);
  auto* view = static_cast<CHtmlGump*>(PageQueueView.Get());
  // An open view keeps its place and just receives new text. A new one starts from the remembered
  // rectangle.
  if (!view) {
    view = new CHtmlGump(nullptr, 0, 0x2002, 0, true);
    view->SetRect(PageQueueViewRect.x, PageQueueViewRect.y, PageQueueViewRect.width,
                  PageQueueViewRect.height);
    view->dragMoves = 1;
    view->shiftResizes = 1;
    view->pageQueueMode = 1;
    PageQueueView = view;
  }
  view->SetText(page, 0);
  // The page is built before this move empties the local record; from here on the call must be
  // read through PageQueueCall.
  PageQueueCall = std::move(call);
  CheckShard(PageQueueCall);
}

// ---- the escalation window ---------------------------------------------------

namespace {
constexpr int32_t kBackgroundArt = 2080;
constexpr int32_t kGripArt = 2094;
constexpr int32_t kOk = 21, kCancel = 20;
constexpr uint16_t kTextHue = 2144;

}  // namespace

// Builds the children first and sizes the window last, because Resize adjusts the thumb, creates
// frame 0 and paints it.
CEscalateGump::CEscalateGump(int32_t callId_, CGump* owner_)
    : CGump(170, 90, 0, nullptr, 2, 0, 300), callId(callId_), ownerView(owner_) {
  debugName = "escalate gump";
  prompt = u"Enter call escalation text to be passed to the GQ menu.";
  width = GumpArtWidth(kBackgroundArt);
  // Missing background art would otherwise give a window without width.
  if (width <= 0) width = 300;
  height = 300;
  rowStride = width;
  // The thumb needs this value at construction. Resize and Redraw repeat the same formula whenever
  // the height may differ.
  trackEnd = height - GumpArtHeight(kGripArt) - 56;
  auto* thumbGump = new CThumbGump(256, 72, 1, trackEnd, this, 31);
  thumbGump->Link(this);
  thumb = thumbGump;
  auto* ok =
      new CButtonGump(65, 240, 0, CButtonGump::kPush, 0, &CallOwnerButtonPressed, 2074, 2075, 0);
  ok->hoverArt = 2076;
  // kOk and kCancel are the ids SendEscalation tells apart.
  ok->idValue = kOk;
  ok->storeId = 1;
  ok->Link(this);
  auto* cancel =
      new CButtonGump(190, 240, 0, CButtonGump::kPush, 0, &CallOwnerButtonPressed, 2071, 2072, 0);
  cancel->hoverArt = 2073;
  cancel->idValue = kCancel;
  cancel->storeId = 1;
  cancel->Link(this);
  auto* grip = new CButtonGump(137, height - GumpArtHeight(kGripArt) - 3, 0, CButtonGump::kPush, 0,
                               &OnResizeHandlePressed, kGripArt, kGripArt, 0);
  grip->hoverArt = kGripArt + 1;
  grip->Link(this);
  // The lower bound of 1 keeps the frame from having an empty size when the art is missing.
  if (GumpImage* art = SetFrameImage(1, std::max(1, GumpArtWidth(2516)), std::max(1, GumpArtHeight(2516))))
    DrawGump(SpanCopy, 2516, 0, 0, art->pixels.data(), art->width, art->height);
  Link(nullptr);
  Resize(width, 300, 0);
}

CEscalateGump::~CEscalateGump() {
  // A window destroyed in the middle of a drag must give up the mouse capture, or the capture
  // would refer to a deleted object.
  if (pressedDown) SetCapturedGump(nullptr);
}

void CEscalateGump::ThumbTo(int32_t position) {
  // The thumb is held by a raw pointer, so it is checked before use. The range is kept at 1 or
  // more even when a small height makes trackEnd zero or negative.
  if (thumb && IsValidObject(thumb)) static_cast<CThumbGump*>(thumb)->SetPosition(position, std::max(1, trackEnd));
}

// Paints the background, prompt, separator, note and caret into frame 0. The Unicode font is
// global state, so the previous one is selected again at the end.
void CEscalateGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  const int32_t previous = GetUnicodeFontIndex();
  SelectUnicodeFont(1);
  const uint16_t colour = UnicodeControlColourOfHue(kTextHue - 1);
  // The text's extent is known only after drawing it, so a pass that has to change the scroll
  // starts over. The limit of four passes guarantees an end.
  for (int32_t pass = 0; pass < 4; ++pass) {
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
    DrawVerticalStretchedArt(kBackgroundArt, 2, *image, GumpArtHeight(2093) - 1, GumpArtHeight(kGripArt));
    const GumpRect clip{90, 60, std::max(90, width - 70), std::max(60, height - 70)};
    trackEnd = height - GumpArtHeight(kGripArt) - 56;
    int32_t promptWidth = 0, promptHeight = 0, third = 0;
    const int32_t promptWrap = std::max(1, width - 160);
    MeasureWrappedUnicodeText(prompt, promptWrap, promptWidth, promptHeight, third);
    DrawWrappedUnicodeText(image->pixels.data(), promptWrap, image->width, prompt, 90, 61 - scroll,
                           colour, clip, false);
    // The layout hangs together vertically: with a prompt 40 high and no scroll the separator is
    // at 75 and the note starts at 125. Scrolling moves all of it up together.
    const int32_t separatorY = promptHeight + 35 - scroll;
    if (separatorY >= 0 && separatorY < height)
      DrawHorizontalStretchedArt(40, separatorY, 92, *image,
                                 GumpRect{40, 0, std::max(40, width - 45), height});
    // The note below it, wrapped with the font's own line heights; the
    // caret is drawn over the text at its character's place, so showing it
    // never changes the wrapping.
    const int32_t noteY = separatorY + 50;
    const GumpRect noteClip{40, 60, std::max(40, width - 50), std::max(60, height - 70)};
    const int32_t noteWrap = std::max(1, width - 90);
    int32_t bottom = noteY;
    if (!note.empty()) {
      DrawWrappedUnicodeText(image->pixels.data(), noteWrap, image->width, note, 40, noteY, colour,
                             noteClip, false);
      int32_t noteWidth = 0, noteHeight = 0, noteThird = 0;
      MeasureWrappedUnicodeText(note, noteWrap, noteWidth, noteHeight, noteThird);
      bottom = noteY + noteHeight;
    }
    if (focused) {
      int32_t caretX = 0, caretY = 0;
      MeasureWrappedUnicodeTextEx(caret, note, noteWrap, caretX, caretY);
      DrawUnicodeText(image->pixels.data(), image->width, u"_", 40 + caretX, noteY + caretY, colour,
                      noteClip);
    }
    // Follows typing at the end of the note. At height 300 the clip ends at 230, so a note ending
    // at 245 adds 15 to the scroll and the next pass ends exactly at 230. The cleared flag keeps
    // that pass from following again.
    if (focused && bottom > noteClip.bottom && scrollToCaret && caret == int32_t(note.size())) {
      ThumbTo(trackEnd);
      scroll += bottom - noteClip.bottom;
      savedScroll = scroll;
      scrollToCaret = 0;
      continue;
    }
    // Adding the scroll back gives the unscrolled bottom, so the limit does not depend on the
    // current position: 230 with scroll 15 at height 300 allows 45.
    maxScroll = std::max(0, bottom + scroll - height + 100);
    // Deleting text or enlarging the window can lower the limit beneath the present scroll.
    if (scroll > maxScroll) {
      scroll = maxScroll;
      continue;
    }
    break;
  }
  // The request lasts for one repaint; left set, it would pull the view back to the caret while
  // the thumb is being dragged.
  scrollToCaret = 0;
  SelectUnicodeFont(previous);
}

void CEscalateGump::Draw(const GumpRect& rect) { DrawSimple(rect); }

bool CEscalateGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px < width && py < height;
}

void CEscalateGump::Insert(char16_t c) {
  if (note.size() >= size_t(kEscalationNoteLimit)) return;
  scrollToCaret = 1;
  // The caret must lie between 0 and the note's length, which the key handler's bounds checks
  // maintain.
  note.insert(size_t(caret), 1, c);
  ++caret;
}

// Edits the note or moves the caret, then repaints. Cases that change nothing return early,
// without a repaint.
void CEscalateGump::HandleKey(int32_t key) {
  const int32_t length = int32_t(note.size());
  switch (key) {
    case 8:
      if (caret == 0) return;
      --caret;
      // Backspace is a step left followed by the delete case, whose nested call does the repaint.
      HandleKey(0xE02E);
      return;
    case 9: return;
    case 27: ReleaseFocus(); return;
    case 0xE023:
    case 0xE028:
      if (caret == length) return;
      ThumbTo(trackEnd);
      scroll = savedScroll;
      caret = length;
      break;
    case 0xE024:
    case 0xE026:
      if (caret == 0) return;
      ThumbTo(0);
      scroll = 0;
      caret = 0;
      break;
    case 0xE025:
      if (caret > 0) --caret;
      break;
    case 0xE027:
      if (caret < length) ++caret;
      break;
    case 0xE02E:
      if (caret < length) note.erase(size_t(caret), 1);
      break;
    // The carriage return is stored directly because the default case refuses control characters.
    case 13: Insert(u'\r'); break;
    default:
      // Codes from 0xE000 up are commands, so one without a case above must not end up as text;
      // characters the font cannot draw are refused too.
      if (key < 0x20 || key >= 0xE000 || key > 0xFFFF || !UnicodeFontHasGlyph(char16_t(key))) return;
      Insert(char16_t(key));
      break;
  }
  Redraw();
}

void CEscalateGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  pressedDown = 1;
  const uint32_t now = ClockNow();
  // State 1 is a first press and 2 a repeated one. HandleLeftButtonUp takes the focus only in
  // state 1.
  if (clickState == 1 && TickDiff(clickDeadline, now) <= GetDoubleClickTime()) {
    clickState = 2;
  } else {
    clickState = 1;
    clickDeadline = now + GetDoubleClickTime();
  }
}

void CEscalateGump::HandleLeftButtonUp(int32_t, int32_t) {
  pressedDown = 0;
  if (clickState == 1 && !focused) {
    // The old focus is released first, and focused is set after the focus is taken, since the
    // release path through EndTextInput clears that flag. The caret goes to the end of the note
    // wherever the click landed.
    ReleaseFocus();
    SetFocusGump(this);
    focused = 1;
    ThumbTo(trackEnd);
    scroll = savedScroll;
    caret = int32_t(note.size());
    Redraw();
  }
  SetCapturedGump(nullptr);
}

void CEscalateGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (pressedDown) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CEscalateGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  // Maps the thumb's travel onto the scroll range in whole pixels: position 50 of 200 with a
  // maxScroll of 45 gives 11. An empty range gives 0 and avoids a division by zero.
  const int32_t next = range > 0 ? position * maxScroll / range : 0;
  if (next == scroll) return;
  scroll = next;
  Redraw();
}

void CEscalateGump::EndTextInput() {
  const bool had = focused != 0;
  focused = 0;
  // Leaving state 1 makes the next press count as a first one, so a single click can take the
  // focus again.
  clickState = 2;
  if (had) Redraw();
}

// Only the height follows the request. Children in the lower half keep their distance from the
// bottom edge: growing from 300 to 400 moves a button from 240 to 340.
void CEscalateGump::Resize(int32_t newWidth, int32_t newHeight, int32_t) {
  const int32_t oldWidth = width, oldHeight = height;
  newWidth = oldWidth;  // the width never changes
  newHeight = std::max(newHeight, 1);
  for (CGump* c = firstChild; c; c = c->next) {
    if (c == thumb) continue;
    if (c->x > oldWidth / 2) c->x += newWidth - oldWidth;
    if (c->y > oldHeight / 2) c->y += newHeight - oldHeight;
  }
  width = newWidth;
  height = newHeight;
  rowStride = width;
  trackEnd = height - GumpArtHeight(kGripArt) - 56;
  if (thumb && IsValidObject(thumb)) {
    auto* t = static_cast<CThumbGump*>(thumb);
    // The thumb is skipped in the loop above and gets a new lower limit instead, never above its
    // minimum.
    t->maximumY = std::max(t->minimumY, trackEnd - t->height);
  }
  // Frame 0 must have the new size before Redraw paints into it.
  SetFrameImage(0, width, height);
  ThumbTo(trackEnd);
  Redraw();
}

void CEscalateGump::HandleButtonPressed(int32_t buttonId) { SendEscalation(buttonId); }

// Both known ids end in deleting this window, so a caller, HandleButtonPressed included, must not
// touch it afterwards. Other ids do nothing.
void CEscalateGump::SendEscalation(int32_t buttonId) {
  if (buttonId == kCancel) {
    delete this;
    return;
  }
  if (buttonId != kOk) return;
  PacketBuffer packet;
  const std::string number = std::to_string(callId);
  // The global form names the call by its page id text and sends the number as an argument. The
  // other form sends the number, followed by the note's length and units.
  if (PageQueueCall.callId == kGlobalQueueCallId) {
    BuildPageQueueCommand(packet, PageQueueCall.id, "ESCALATE", std::u16string(number.begin(), number.end()),
                          note);
  } else {
    BuildTextCommand(packet, 0xEF, number);
    // The length is in bytes, two per unit: the full 255 units give 510, well within 16 bits.
    WriteUInt16BE(packet, uint16_t(note.size() * 2));
    WriteWideChars(packet, std::span<const char16_t>(note.data(), note.size()));
  }
  SendToMainConnection(packet);
  // The view that opened this window may be gone, or replaced by a newer
  // one: only the current view is closed.
  if (CGump* view = PageQueueView.Get()) {
    // The handle is cleared before the deletion so that it cannot lead to a view being destroyed.
    PageQueueView.Reset();
    delete view;
  }
  delete this;
}
