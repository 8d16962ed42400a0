// The bulletin message window: a view of one message, or a compose window
// with its subject field and a small word-wrapping body editor; both scroll
// and grow taller, and their buttons post, reply, scroll and resize.
#include <algorithm>
#include <string>

#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "core/window_state.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/unicode_input.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/object_windows.h"
#include "ui/resize.h"
#include "world/world_objects.h"

namespace {

// Each window keeps two images: frame 1 holds the art, labels and header values, and frame 0 is a
// copy of it with the visible body lines and caret drawn on top. Keys and clicks change bodyLines,
// the caret and firstVisibleLine, and RenderText then rebuilds frame 0 from that state. In a
// compose window bodyLines has one spare empty entry beyond lineCount, so the caret can stand
// below the last line; the editing methods keep that entry in place. A change of height makes both
// images anew, background first. The button callbacks receive a plain CGump and check it before
// touching the window.
constexpr uint16_t kTextColour = 0x8842;
constexpr int32_t kBackgroundArt = 2080, kResizeArt = 2094, kResizeHoverArt = 2095;
constexpr int32_t kUpArt = 2084, kDownArt = 2085, kThumbArt = 2088, kDividerArt = 2091;
constexpr int32_t kRuleArt = 2101, kComposeTitleArt = 2179, kReplyArt = 2180, kPostArt = 2182;
constexpr int32_t kMinimumHeight = 260;

constexpr int32_t kKeyPageUp = 0xE021, kKeyPageDown = 0xE022, kKeyEnd = 0xE023,
                  kKeyHome = 0xE024, kKeyLeft = 0xE025, kKeyUp = 0xE026, kKeyRight = 0xE027,
                  kKeyDown = 0xE028;

// Selects Unicode font 1 for the length of a scope and puts the earlier font back on every way
// out, early returns included. Measuring and drawing must happen under the same font, or wrap
// positions and caret offsets would not match the text.
class UnicodeFontOne {
 public:
  UnicodeFontOne() : saved_(GetUnicodeFontIndex()) { SelectUnicodeFont(1); }
  ~UnicodeFontOne() { SelectUnicodeFont(saved_); }
  // A copy would restore the saved font a second time, at the end of its own scope.
  UnicodeFontOne(const UnicodeFontOne&) = delete;
  UnicodeFontOne& operator=(const UnicodeFontOne&) = delete;

 private:
  int32_t saved_;
};

// The live check comes before the type question, so a window that has already gone is not asked
// for its type. Null means the callback has nothing to do.
CBBMsgGump* AsMessageWindow(CGump* g) {
  return g && IsValidObject(g) && g->IsBBMsgGump() ? static_cast<CBBMsgGump*>(g) : nullptr;
}

int32_t ResizeArtHeight() { return std::max(GumpArtHeight(kResizeArt), 0); }

// The same art fills both picture arguments; a caller that wants another hover picture sets
// hoverArt on the returned button, as the constructor does for the resize button.
CButtonGump* AddArtButton(CGump* parent, int32_t x, int32_t y, int32_t kind, ButtonCallback cb,
                          int32_t art) {
  auto* b = new CButtonGump(x, y, 0, kind, 0, cb, art, art, 0);
  b->Link(parent, false);
  return b;
}

// The clip rectangle kept inside an image.
GumpRect Inside(const GumpImage& image, GumpRect r) {
  // Left and top are clamped first because they are the lower bounds for right and bottom. A
  // rectangle wholly outside becomes empty instead of inverted: in an image 200 wide, 250 to 300
  // turns into 200 to 200.
  r.left = std::clamp<int32_t>(r.left, 0, image.width);
  r.right = std::clamp<int32_t>(r.right, r.left, image.width);
  r.top = std::clamp<int32_t>(r.top, 0, image.height);
  r.bottom = std::clamp<int32_t>(r.bottom, r.top, image.height);
  return r;
}

// Where a text must break at `width` pixels, the space after the break
// staying on the upper line; 0 when it needs no break.
size_t SplitIndex(std::u16string_view text, int32_t width) {
  UnicodeFontOne font;
  const int32_t at = FindUnicodeWrapPosition(text, width);
  if (at < 0) return 0;
  // With position 4 in "hello world" the split is 5, and the space there moves it to 6, giving
  // "hello " and "world".
  size_t split = size_t(at) + 1;
  if (split < text.size() && text[split] == u' ') ++split;
  // If nothing but that space is left over, there is no lower line to make, so "hello " counts as
  // needing no break.
  return split < text.size() ? split : 0;
}

}  // namespace

CBBMsgGump::CBBMsgGump(CItem* o, uint32_t reply, std::u16string_view p, std::u16string_view s,
                       std::u16string_view t, bool isCompose)
    : CGump(0, 0, 0, o, 2, 0, 0),
      compose(isCompose),
      replyTo(reply),
      poster(p.substr(0, kPosterChars)),
      subject(s.substr(0, kSubjectChars)),
      time(t.substr(0, kStoredTimeChars)) {
  debugName = "bbmsg gump";
  // Lets the message item find its open window.
  if (o) o->openGump = this;
  // This is the spare line the caret stands on while the post is still empty.
  if (compose) bodyLines.emplace_back();
  width = std::max(GumpArtWidth(kBackgroundArt), 1);
  height = 300;
  rowStride = width;
  // Placed 100 pixels right of centre but kept on screen. On a screen 500 wide a window 400 wide
  // would start at 150 and is held at 100; on a screen narrower than the window it starts at 0.
  x = std::clamp((GetScreenWidth() - width) / 2 + 100, 0, std::max(GetScreenWidth() - width, 0));
  y = std::max((GetScreenHeight() - height) / 2, 0);
  int32_t w = 0;
  MeasureAsciiText(9, "Aq", w, lineHeight, baseline);
  // A click in the body divides by the line height, so it must not be zero.
  lineHeight = std::max(lineHeight, 1);
  bodyBottom = height - ResizeArtHeight() - 50;
  SetFrameImage(0, width, height);
  SetFrameImage(1, width, height);
  // Must come before RenderText, which starts from a copy of this image.
  PaintBackground();
  if (compose) {
    int32_t lw = 0, lh = 0, third = 0;
    {
      UnicodeFontOne font;
      MeasureUnicodeText(u"Subject:", lw, lh, third);
    }
    // The field starts after the measured label, and the start and the 211 - lw argument add up to
    // 245 whatever the label's width, the same right limit the header text is clipped to.
    subjectInput = new CUnicodeInputControlGump(30 + lw + 4, baseline + 74, 0, 211 - lw, 20, 0, 60,
                                                9, 8, 1, 0, 0);
    subjectInput->SetText(subject);
    subjectInput->HandleKey(kKeyEnd);
    subjectInput->Link(this);
    // Typing starts in the subject, so the body shows no caret until it is clicked.
    SetFocusGump(subjectInput);
  }
  RenderText();
  // Needs bodyBottom, the lower end of the thumb's travel, which Resize later shifts through
  // maximumY.
  thumb = new CThumbGump(254, kBodyTop, 1, bodyBottom, this, kThumbArt);
  thumb->Link(this, false);
  thumb->SetPosition(0, 1);
  const int32_t bottomArt = ResizeArtHeight();
  resizeButton = AddArtButton(this, 139, height - bottomArt - 3, CButtonGump::kPush,
                              &OnMessageResizeClicked, kResizeArt);
  resizeButton->hoverArt = kResizeHoverArt;
  upArrow = AddArtButton(this, 246, 106, CButtonGump::kAutoRepeat, &OnMessageScrollUpClicked, kUpArt);
  downArrow = AddArtButton(this, 246, height - bottomArt - 52, CButtonGump::kAutoRepeat,
                           &OnMessageScrollDownClicked, kDownArt);
  // One button slot serves both modes: compose picks the post callback and art, a read view the
  // reply ones.
  button = AddArtButton(this, 37, height - bottomArt - 24, CButtonGump::kPush,
                        compose ? &OnMessagePostClicked : &OnMessageReplyClicked,
                        compose ? kPostArt : kReplyArt);
  button->pixelExactHit = 0;
}

CBBMsgGump::~CBBMsgGump() = default;

void CBBMsgGump::PaintBackground() {
  GumpImage* image = FrameImage(1);
  if (!image) return;
  // The art is drawn with a transparent copy that leaves skipped pixels as they were, so the image
  // has to start empty.
  std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
  const int32_t bottomArt = ResizeArtHeight();
  DrawVerticalStretchedArt(kBackgroundArt, 2, *image, 0, bottomArt);
  uint16_t* px = image->pixels.data();
  if (compose) DrawGump(SpanCopyTransparent, kComposeTitleArt, 97, 12, px, image->width, image->height);
  DrawGump(SpanCopyTransparent, kDividerArt, 30, 34, px, image->width, image->height);
  DrawGump(SpanCopyTransparent, kDividerArt, 30, height - bottomArt - 48, px, image->width,
           image->height);
  {
    UnicodeFontOne font;
    // Header text stops at 245, just left of the scroll arrows at 246, so a long name cannot run
    // under them.
    const GumpRect clip = Inside(*image, {0, 0, 245, height});
    auto labelled = [&](std::u16string_view label, std::u16string_view value, int32_t ty,
                        bool withValue) {
      int32_t w = 0, h = 0, third = 0;
      MeasureUnicodeText(label, w, h, third);
      DrawUnicodeTextCropped(px, image->width, label, 30, ty, kTextColour, clip);
      if (withValue)
        DrawUnicodeTextCropped(px, image->width, value, 30 + w + 4, ty, kTextColour, clip);
    };
    labelled(u"Author:", poster, baseline + 40, true);
    labelled(u"Time:", time, baseline + 58, true);
    // In a compose window the input control shows the subject, so just the label is painted here.
    labelled(u"Subject:", subject, baseline + 76, !compose);
  }
  // The rule under the header, cut at the body's right edge.
  const int32_t ruleWidth = GumpArtWidth(kRuleArt);
  // With a width of zero the loop below would not advance and would not end.
  if (ruleWidth > 0) {
    const GumpRect clip = Inside(*image, {0, 0, kBodyRight, image->height});
    for (int32_t rx = 30; rx < kBodyRight; rx += ruleWidth)
      DrawGumpClipped(SpanCopyTransparent, kRuleArt, clip, rx, 110, px, image->width, image->height);
  }
}

// Fills a read view before it is shown and does not redraw, so RenderText has to follow. A compose
// window ignores it, because an appended line would land behind the spare entry and break the
// match between lineCount and bodyLines.
void CBBMsgGump::AddBodyLine(std::u16string_view line) {
  if (compose) return;
  bodyLines.emplace_back(line.substr(0, kMaxLineChars));
  ++lineCount;
}

void CBBMsgGump::RenderText() {
  GumpImage* image = FrameImage(0);
  const GumpImage* background = FrameImage(1);
  if (!image || !background) return;
  // Starting from the background wipes the old text and caret. Both frames are given the same size
  // wherever they are set, so the copied pixels fit.
  image->pixels = background->pixels;
  UnicodeFontOne font;
  uint16_t* px = image->pixels.data();
  const GumpRect body = Inside(*image, {kBodyLeft, kBodyTop, kBodyRight + 1, bodyBottom + 1});
  const bool focused = FocusedGump.Get() == this;
  for (int32_t k = 0;; ++k) {
    const int32_t index = firstVisibleLine + k;
    const int32_t ty = kBodyTop + k * lineHeight;
    // Stops at the first line whose lower edge would reach bodyBottom. With a body from 120 to 200
    // and lines of 16, lines ending at 136, 152, 168 and 184 are drawn; the fifth would end at 200
    // and is left out.
    if (index >= lineCount || ty + lineHeight >= bodyBottom) break;
    const std::u16string& line = bodyLines[size_t(index)];
    DrawUnicodeTextCropped(px, image->width, line, kBodyLeft, ty, kTextColour, body);
    // The caret is an underscore placed after the measured width of the characters before it,
    // three pixels below the line's top.
    if (focused && index == caretLine)
      DrawUnicodeText(px, image->width, u"_",
                      kBodyLeft + MeasureUnicodeStringPrefix(caretColumn, line), ty + 3,
                      kTextColour, body);
  }
  // The spare line is outside the loop's range, so a caret standing there is drawn separately, at
  // the left edge since that line is empty.
  if (focused && compose && caretLine == lineCount)
    DrawUnicodeText(px, image->width, u"_", kBodyLeft,
                    kBodyTop + (lineCount - firstVisibleLine) * lineHeight + 3, kTextColour,
                    Inside(*image, {0, kBodyTop, width, bodyBottom}));
}

// Counts by lineCount, so the spare entry of a compose window is not posted.
std::vector<std::u16string> CBBMsgGump::PostLines() const {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < lineCount && i < int32_t(bodyLines.size()); ++i)
    out.push_back(bodyLines[size_t(i)].substr(0, kMaxLineChars));
  return out;
}

// What the user typed lives in the input control; the subject field still has the constructor's
// text and serves when there is no live control.
std::u16string CBBMsgGump::PostSubject() const {
  if (subjectInput && IsValidObject(subjectInput)) return subjectInput->Text();
  return subject;
}

// ---- editing -----------------------------------------------------------------------

void CBBMsgGump::ClampColumn() {
  // A compose caret may stand one past the last line, on the spare entry; a read view's caret
  // stops at the last line.
  caretLine = std::clamp(caretLine, 0, compose ? lineCount : std::max(lineCount - 1, 0));
  const int32_t length =
      caretLine < int32_t(bodyLines.size()) ? int32_t(bodyLines[size_t(caretLine)].size()) : 0;
  caretColumn = std::clamp(caretColumn, 0, length);
}

// Moves the view and the thumb without redrawing; HandleKey renders once at its end.
void CBBMsgGump::ScrollDownOne() {
  ++firstVisibleLine;
  if (thumb && IsValidObject(thumb)) thumb->SetPosition(firstVisibleLine, lineCount);
}

// Moves the text from split onward to the front of the next line, with no separator added. The
// next line may become too long in turn, which callers handle by going on downward.
void CBBMsgGump::BreakAt(int32_t line, int32_t split) {
  std::u16string& text = bodyLines[size_t(line)];
  // Both parts must be non-empty.
  if (split <= 0 || split >= int32_t(text.size())) return;
  if (line == lineCount - 1) {
    // At the line limit there is no room for a new line, so the text after the break is dropped
    // and cutFlag tells Insert.
    if (lineCount + 1 >= kMaxBodyLines) {
      bodyLines[size_t(line)].resize(size_t(split));
      cutFlag = true;
      return;
    }
    ++lineCount;
    // The old spare entry now takes the tail and this one becomes the new spare. Growing the
    // vector can move its strings, so the reference is taken again below.
    bodyLines.emplace_back();
  }
  std::u16string& upper = bodyLines[size_t(line)];
  bodyLines[size_t(line) + 1].insert(0, upper.substr(size_t(split)));
  upper.resize(size_t(split));
  // The caret follows its character: with a split at 6, column 8 becomes column 2 of the next
  // line. The view scrolls if that line ends below the body.
  if (line == caretLine && caretColumn >= split) {
    caretLine = line + 1;
    caretColumn -= split;
    if (kBodyTop + (line - firstVisibleLine + 2) * lineHeight > bodyBottom) ScrollDownOne();
  }
}

// Returns true when a tail was carried down, so the caller should look at the next line too. No
// break needed, or a tail cut at the line limit, gives false.
bool CBBMsgGump::WrapLine(int32_t line) {
  if (line < 0 || line >= lineCount || line + 1 >= int32_t(bodyLines.size())) return false;
  const size_t split = SplitIndex(bodyLines[size_t(line)], kWrapWidth);
  if (split == 0) return false;
  // The flag is cleared to learn whether this break cut anything, then merged with its earlier
  // value so a previous cut is not forgotten.
  const bool wasCut = cutFlag;
  cutFlag = false;
  BreakAt(line, int32_t(split));
  const bool cut = cutFlag;
  cutFlag = cut || wasCut;
  return !cut;
}

void CBBMsgGump::Rewrap(int32_t from) {
  // A line the word wrap left longer than a line holds (typing, a join, a
  // carried tail, characters with no width) is broken at 80 characters.
  for (int32_t i = std::max(from, 0); i < lineCount; ++i) {
    if (int32_t(bodyLines[size_t(i)].size()) <= kMaxLineChars) continue;
    WrapLine(i);
    if (int32_t(bodyLines[size_t(i)].size()) > kMaxLineChars) BreakAt(i, kMaxLineChars);
  }
}

void CBBMsgGump::Insert(char16_t character) {
  // Typing on the spare entry turns it into a counted line and adds a new spare; at the line limit
  // the character is refused.
  if (caretLine == lineCount) {
    if (lineCount + 1 >= kMaxBodyLines) return;
    ++lineCount;
    bodyLines.emplace_back();
  }
  ClampColumn();
  const int32_t line = caretLine;
  bodyLines[size_t(line)].insert(size_t(caretColumn), 1, character);
  ++caretColumn;
  cutFlag = false;
  bool broke = WrapLine(line);
  // The cut removed text from the end of this line, so the step just taken is undone; ClampColumn
  // below settles the rest.
  if (cutFlag) --caretColumn;
  // Carried words can overflow the following lines, so wrapping goes on until a line takes its
  // tail without breaking.
  for (int32_t l = line + 1; broke && l < lineCount; ++l) broke = WrapLine(l);
  Rewrap(line);
  ClampColumn();
}

void CBBMsgGump::Backspace() {
  ClampColumn();
  if (caretColumn > 0) {
    bodyLines[size_t(caretLine)].erase(size_t(caretColumn) - 1, 1);
    --caretColumn;
  } else if (caretLine > 0) {
    const int32_t previous = caretLine - 1;
    const int32_t oldLength = int32_t(bodyLines[size_t(previous)].size());
    const std::u16string joined = bodyLines[size_t(previous)] + bodyLines[size_t(caretLine)];
    // At column 0 the line is joined to the one above. If the joined text is too wide it is
    // divided again between the same two lines and the line count stays.
    const size_t split = SplitIndex(joined, kJoinWidth);
    if (split != 0) {
      bodyLines[size_t(previous)] = joined.substr(0, split);
      bodyLines[size_t(caretLine)] = joined.substr(split);
    } else {
      bodyLines[size_t(previous)] = joined;
      // With the caret on the spare entry there is no counted line to remove, so the vector keeps
      // its size.
      if (caretLine < lineCount) {
        bodyLines.erase(bodyLines.begin() + caretLine);
        --lineCount;
      }
      bodyLines.back().clear();
    }
    caretLine = previous;
    // The caret goes to the seam: joining "abc" and "def" leaves it at column 3.
    caretColumn = oldLength;
    Rewrap(previous);
  }
  // A single empty line counts as no text, which returns the editor to its starting state of zero
  // lines and one spare.
  if (lineCount == 1 && bodyLines[0].empty()) {
    lineCount = 0;
    bodyLines.resize(1);
  }
  ClampColumn();
}

void CBBMsgGump::Enter() {
  if (lineCount + 1 >= kMaxBodyLines) return;
  ClampColumn();
  if (caretLine == lineCount) {
    ++lineCount;
    bodyLines.emplace_back();
  } else {
    std::u16string& line = bodyLines[size_t(caretLine)];
    // The tail is copied out before the insert below, which may move the strings and leave the
    // line reference dangling.
    std::u16string tail = line.substr(size_t(caretColumn));
    line.resize(size_t(caretColumn));
    bodyLines.insert(bodyLines.begin() + caretLine + 1, std::move(tail));
    ++lineCount;
  }
  ++caretLine;
  caretColumn = 0;
  // Scrolls directly because the thumb needs its new line count below whether or not the view
  // moved.
  if (kBodyTop + (caretLine - firstVisibleLine + 1) * lineHeight > bodyBottom) ++firstVisibleLine;
  if (thumb && IsValidObject(thumb)) thumb->SetPosition(firstVisibleLine, lineCount);
}

void CBBMsgGump::HandleKey(int32_t key) {
  if (!compose) return;
  // Makes the lookup on the next line valid, since the clamped caret lies at most on the spare
  // entry.
  ClampColumn();
  const int32_t length = int32_t(bodyLines[size_t(caretLine)].size());
  switch (key) {
    case 8: Backspace(); break;
    case 13: Enter(); break;
    case kKeyPageUp: caretLine = 0; break;
    case kKeyPageDown: caretLine = std::max(lineCount - 1, 0); break;
    case kKeyEnd: caretColumn = length; break;
    case kKeyHome: caretColumn = 0; break;
    case kKeyLeft:
      if (caretColumn > 0) {
        --caretColumn;
      } else if (caretLine > 0) {
        --caretLine;
        caretColumn = int32_t(bodyLines[size_t(caretLine)].size());
      }
      break;
    case kKeyUp:
      if (caretLine == 0) break;
      --caretLine;
      // The view follows by one line when the caret passes its top edge.
      if (caretLine < firstVisibleLine) {
        firstVisibleLine = std::max(firstVisibleLine - 1, 0);
        if (thumb && IsValidObject(thumb)) thumb->SetPosition(firstVisibleLine, lineCount);
      }
      break;
    case kKeyRight:
      if (caretColumn < length) {
        ++caretColumn;
      } else if (caretLine < lineCount &&
                 (caretLine + 2) * lineHeight <= bodyBottom - kBodyTop) {
        ++caretLine;
        caretColumn = 0;
      }
      break;
    case kKeyDown:
      if (caretLine >= lineCount) break;
      ++caretLine;
      if (kBodyTop + (caretLine - firstVisibleLine + 1) * lineHeight > bodyBottom) ScrollDownOne();
      break;
    default:
      // Tab, Escape, the other control codes and the navigation keys the
      // editor does not use never become characters of the post.
      if (key < 32 || key > 0xFFFF || (key >= 0xE000 && key <= 0xE0FF)) return;
      Insert(char16_t(key));
      break;
  }
  ClampColumn();
  RenderText();
}

// ---- pointer, scrolling, size --------------------------------------------------------

void CBBMsgGump::Draw(const GumpRect& rect) { CGump::Draw(rect); }

bool CBBMsgGump::HitTest(int32_t px, int32_t py) {
  return px >= 0 && py >= 0 && px < width && py < height;
}

void CBBMsgGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  dragging = 1;
  dragAnchorX = px;
  dragAnchorY = py;
  if (!compose || px < kBodyLeft || px > kBodyRight || py < kBodyTop || py > bodyBottom) return;
  SetFocusGump(this);
  caretLine = std::min(firstVisibleLine + (py - kBodyTop) / lineHeight, lineCount);
  if (caretLine < lineCount) {
    UnicodeFontOne font;
    caretColumn = CountUnicodeCharsFitting(bodyLines[size_t(caretLine)], px - kBodyLeft);
  } else {
    caretColumn = 0;
  }
  ClampColumn();
  RenderText();
}

void CBBMsgGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
}

void CBBMsgGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  delete this;
}

void CBBMsgGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // The coordinates are relative to the window, so the distance from the grabbed point is how far
  // it still has to move.
  if (dragging) MoveBy(px - dragAnchorX, py - dragAnchorY, 1, nullptr, 1);
}

void CBBMsgGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  if (lineCount < 1) return;
  const int32_t line = range > 0 ? int32_t(int64_t(position) * lineCount / range) : 0;
  firstVisibleLine = std::clamp(line, 0, lineCount - 1);
  RenderText();
}

void CBBMsgGump::Resize(int32_t, int32_t newHeight, int32_t) {
  if (newHeight <= 0 || newHeight == height) return;
  const int32_t difference = newHeight - height;
  // Children below the middle of the old height move with the bottom edge. Going from 300 to 360
  // shifts the down arrow and the lower buttons by 60, while the up arrow at 106 and the subject
  // field stay.
  const int32_t half = height / 2;
  for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) {
    if (c == thumb) continue;
    if (c->y > half) c->y += difference;
  }
  if (thumb && IsValidObject(thumb)) thumb->maximumY += difference;
  height = newHeight;
  SetFrameImage(0, width, height);
  SetFrameImage(1, width, height);
  // Has to be updated before RenderText, which decides by it how many lines fit.
  bodyBottom = height - ResizeArtHeight() - 50;
  PaintBackground();
  RenderText();
}

// The caret is drawn only while this window has the focus, so losing it calls for a redraw.
void CBBMsgGump::HandleFocusReleased() { RenderText(); }

// ---- the buttons ---------------------------------------------------------------------

void OnMessagePostClicked(CGump* window) {
  CBBMsgGump* w = AsMessageWindow(window);
  if (!w) return;
  CWorldObject* o = w->owner.Get();
  const std::vector<std::u16string> lines = w->PostLines();
  // The views point into lines, which must live until the packet is built.
  const std::vector<std::u16string_view> views(lines.begin(), lines.end());
  const std::u16string subject = w->PostSubject();
  PacketBuffer packet;
  BuildBulletinPost(packet, 5, o ? o->serial : 0, w->replyTo, subject, views);
  SendToMainConnection(packet);
  delete w;
}

void OnMessageReplyClicked(CGump* window) {
  CBBMsgGump* w = AsMessageWindow(window);
  if (!w) return;
  CWorldObject* o = w->owner.Get();
  // A reply needs the board's own window: the message must lie in a container whose open window is
  // a bulletin board, otherwise the click does nothing.
  if (!o || !o->IsItem() || !o->parent || !o->parent->IsContainer()) return;
  CGump* open = o->parent->openContainerGump;
  if (!open || !IsValidObject(open) || !open->IsBulletinBoardGump()) return;
  std::u16string subject = u"RE: " + w->subject;
  if (subject.size() > size_t(CBBMsgGump::kSubjectChars))
    subject.resize(size_t(CBBMsgGump::kSubjectChars));
  // An existing replyTo is passed on, so a reply to a reply names the same message; a message
  // without one is named by its own serial.
  static_cast<CBulletinBoardGump*>(open)->PostMessage(w->replyTo ? w->replyTo : o->serial, subject);
}

void OnMessageResizeClicked(CGump* window) {
  if (CBBMsgGump* w = AsMessageWindow(window)) OpenResizeFrame(w, kMinimumHeight);
}

void OnMessageScrollUpClicked(CGump* window) {
  CBBMsgGump* w = AsMessageWindow(window);
  if (!w) return;
  if (w->firstVisibleLine > 0) --w->firstVisibleLine;
  w->RenderText();
  if (w->thumb && IsValidObject(w->thumb)) w->thumb->SetPosition(w->firstVisibleLine, w->lineCount);
}

void OnMessageScrollDownClicked(CGump* window) {
  CBBMsgGump* w = AsMessageWindow(window);
  if (!w) return;
  // Scrolling may go on until the last line is the top one.
  if (w->firstVisibleLine + 1 < w->lineCount) ++w->firstVisibleLine;
  w->RenderText();
  if (w->thumb && IsValidObject(w->thumb)) w->thumb->SetPosition(w->firstVisibleLine, w->lineCount);
}
