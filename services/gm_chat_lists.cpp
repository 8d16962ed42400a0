/*
 * Supplies the pieces of the GM chat window: a plain panel, a list of coloured text lines and a
 * scroll bar, which report to their parent panel. The list keeps its lines oldest first and draws
 * them upwards from the newest, placing them by contentHeight and scrollPosition, which must stay
 * in step with the stored line heights. A text change is measured, announced to the parent and
 * then redrawn. The parent may destroy the list in response, so a handle is tested before the list
 * is touched again.
 */
#include "services/gm_chat_lists.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/options.h"
#include "core/wide_string.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "view/cursor.h"

namespace {

// Font index, space width and text shadow are global, so the chat values are installed for one
// scope and the previous ones put back when it ends. Code that measures or draws chat text has to
// hold one of these, or stored heights and drawn rows would disagree.
class ChatFontScope {
 public:
  ChatFontScope() : font_(GetUnicodeFontIndex()), space_(GetSpaceWidth()), shadow_(GetTextShadow()) {
    SelectUnicodeFont(GetFontOption(u"ChatFontNumber"));
    SetSpaceWidth(g_Config.chatSpaceWidth);
    SetTextShadow(g_Config.chatAntiAlias);
  }
  ~ChatFontScope() {
    SelectUnicodeFont(font_);
    SetSpaceWidth(space_);
    SetTextShadow(shadow_);
  }
  ChatFontScope(const ChatFontScope&) = delete;
  ChatFontScope& operator=(const ChatFontScope&) = delete;

 private:
  int32_t font_, space_;
  bool shadow_;
};

// The parent's panel operations, whatever family the parent belongs to.
CPanelGump* ParentPanel(const CGump* gump) {
  // Callers get null for a missing parent, an invalid one or one that is not a panel, and then
  // drop the event.
  if (!gump->parent || !IsValidObject(gump->parent)) return nullptr;
  return dynamic_cast<CPanelGump*>(gump->parent);
}

}  // namespace

CGmChatPanelGump::CGmChatPanelGump(CGump* parent_) : CPanelGump(parent_) {
  debugName = "gm chat panel gump";
}

CWideString& CGmChatPanelGump::GetToolTipString(CWideString& result, int32_t x_, int32_t y_) {
  // Names the CGump version explicitly, so whatever tooltip CPanelGump might supply is bypassed.
  return CGump::GetToolTipString(result, x_, y_);
}

CGmChatLineListGump::CGmChatLineListGump(CGump* parent_, int32_t wrap_, int32_t hover_,
                                         int32_t maximumLines_, int32_t ownerCode_,
                                         int32_t background_)
    : CGmChatPanelGump(parent_) {
  debugName = "gm chat line list gump";
  wrap = wrap_;
  hover = hover_;
  maximumLines = std::max(maximumLines_, 1);
  ownerCode = ownerCode_;
  background = background_;
}

int32_t CGmChatLineListGump::Measure(std::u16string_view text) const {
  ChatFontScope font;
  int32_t w = 0, h = 0, third = 0;
  if (wrap) {
    // Text is drawn from x 2, so wrapping at width - 4 leaves 2 pixels on both sides. Redraw has
    // to wrap at the same width.
    MeasureWrappedUnicodeText(text, width - 4, w, h, third);
  } else {
    MeasureUnicodeText(text, w, h, third);
  }
  return std::max(h, 18);
}

void CGmChatLineListGump::Notify() {
  if (CPanelGump* owner = ParentPanel(this))
    owner->HandleContentSizeChanged(scrollPosition, contentHeight, ownerCode);
}

void CGmChatLineListGump::SetRect(int32_t px, int32_t py, int32_t w, int32_t h) {
  x = px;
  y = py;
  width = std::clamp(w, 1, kMaxGumpImageSide);
  height = std::clamp(h, 1, kMaxGumpImageSide);
  rowStride = width;
  SetFrameImage(0, width, height);
  // A new width changes where text wraps, so the stored heights are no longer valid.
  RemeasureAll();
}

void CGmChatLineListGump::AddLine(std::u16string_view text, int32_t colour, int32_t second,
                                  int32_t extra1, int32_t extra2, const char* tag) {
  if (lineCount >= maximumLines && !lines_.empty()) {
    // At the limit the oldest node is moved to the end and overwritten, so lineCount stays put.
    // Its height leaves both totals: 180 and 180 with an 18 pixel oldest line become 162 and 162.
    // A pointer to that line then refers to the new text.
    lines_.splice(lines_.end(), lines_, lines_.begin());
    const int32_t h = lines_.back().height;
    contentHeight -= h;
    scrollPosition = std::max(scrollPosition - h, 0);
  } else {
    lines_.emplace_back();
    ++lineCount;
  }
  ChatLine& line = lines_.back();
  line.text.assign(text);
  line.colour = colour;
  line.secondColour = second;
  line.extra1 = extra1;
  line.extra2 = extra2;
  std::memset(line.tag, 0, sizeof line.tag);
  // At most three characters are copied into the cleared four-byte tag, so it stays terminated.
  for (size_t i = 0; tag && i < 3 && tag[i]; ++i) line.tag[i] = tag[i];
  line.height = Measure(line.text);
  // Compared before contentHeight grows. At 162 and 162, an 18 pixel line moves both to 180 and
  // the view follows; a view scrolled back to 126 stays there.
  if (scrollPosition == contentHeight) scrollPosition += line.height;
  contentHeight += line.height;
  GumpHandle self(this);
  Notify();
  if (self.Get()) Redraw();
}

void CGmChatLineListGump::RemeasureAll() {
  contentHeight = 0;
  for (ChatLine& line : lines_) {
    line.height = Measure(line.text);
    contentHeight += line.height;
  }
  // A scrolled-back view is not kept; the list returns to its newest line.
  scrollPosition = contentHeight;
  GumpHandle self(this);
  Notify();
  if (self.Get()) Redraw();
}

void CGmChatLineListGump::RemeasureNewest() {
  if (lines_.empty()) return;
  ChatLine& line = lines_.back();
  // Sampled before the height changes, since afterwards the two values would differ. If an edit
  // wraps an 18 pixel line to 36, a view at the bottom moves down by 18 with it.
  const bool atBottom = scrollPosition == contentHeight;
  const int32_t before = line.height;
  line.height = Measure(line.text);
  contentHeight += line.height - before;
  if (atBottom) scrollPosition = contentHeight;
  GumpHandle self(this);
  Notify();
  if (self.Get()) Redraw();
}

void CGmChatLineListGump::AppendToNewest(std::u16string_view text) {
  if (lines_.empty()) return;
  std::u16string& line = lines_.back().text;
  bool enter = false;
  // A trailing $ stands for Enter: "hello$" adds "hello" to the newest line and then submits it. A
  // $ elsewhere is kept as text.
  if (!text.empty() && text.back() == u'$') {
    text.remove_suffix(1);
    enter = true;
  }
  // Caps the line at 1023 characters, as HandleKey does for typing; with 1020 present, three more
  // are taken and the rest is dropped.
  const size_t room = line.size() < 1023 ? 1023 - line.size() : 0;
  line.append(text.substr(0, std::min(room, text.size())));
  if (caret > int32_t(line.size())) caret = int32_t(line.size());
  GumpHandle self(this);
  RemeasureNewest();
  if (enter && self.Get()) HandleKey(13);
}

const ChatLine* CGmChatLineListGump::LineAtCursor(int32_t* topOut) {
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  ScreenToLocal(px, py);
  if (!HitTest(px, py)) return nullptr;
  // At the bottom this equals height. With contentHeight 180, scrollPosition 144 and height 100 it
  // is 136, so 18 pixel lines start at 118, 100 and 82, and the third newest is the first in view.
  // Redraw uses the same arithmetic, and both must agree for clicks to hit the drawn line.
  int64_t bottom = int64_t(contentHeight) - scrollPosition + height;
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    const int64_t top = bottom - it->height;
    if (top < height && top <= py && py < top + it->height) {
      if (topOut) *topOut = int32_t(top);
      return &*it;
    }
    if (top < 0) return nullptr;
    bottom = top;
  }
  return nullptr;
}

void CGmChatLineListGump::Redraw() {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  ChatFontScope font;
  bool filled = false;
  // INT32_MIN is excluded because negating it would overflow.
  if (background < 0 && background != INT32_MIN) {
    const int32_t art = -background;
    int32_t w = 0, h = 0;
    GetGumpSizeCapped(art, w, h);
    // Art of size zero would keep the tiling loops from advancing; it falls through to the plain
    // fill, with colour 0.
    if (w > 0 && h > 0) {
      const GumpRect clip{0, 0, image->width, image->height};
      for (int32_t ty = 0; ty < image->height; ty += h)
        for (int32_t tx = 0; tx < image->width; tx += w)
          DrawGumpClipped(SpanCopy, art, clip, tx, ty, image->pixels.data(), image->width,
                          image->height);
      filled = true;
    }
  }
  if (!filled) {
    uint16_t colour = uint16_t(std::max(background, 0));
    if (IsUse565()) colour = ConvertTo565(colour);
    std::fill(image->pixels.begin(), image->pixels.end(), colour);
  }
  const int32_t w = image->width, h = image->height;
  const GumpRect clip{0, 0, w, h};
  int64_t bottom = int64_t(contentHeight) - scrollPosition + h;
  int64_t newestTop = 0;
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    const int64_t top = bottom - it->height;
    if (it == lines_.rbegin()) newestTop = top;
    if (top < h && top + it->height > 0) {
      if (wrap) {
        DrawWrappedUnicodeTextHighlighted(image->pixels.data(), w - 4, w, it->text, 2,
                                          int32_t(top), uint16_t(it->colour), clip,
                                          uint16_t(it->secondColour), it->extra1, it->extra2);
      } else {
        DrawUnicodeTextHighlighted(image->pixels.data(), w, it->text, 2, int32_t(top),
                                   uint16_t(it->colour), clip, uint16_t(it->secondColour),
                                   it->extra1, it->extra2);
      }
    }
    if (top < 0) break;
    bottom = top;
  }
  // The caret belongs to the newest line alone and is hidden at -1. In a wrapped list cy carries
  // it down to the right row.
  if (caret >= 0 && !lines_.empty() && newestTop < h) {
    const std::u16string& text = lines_.back().text;
    const int32_t at = std::clamp<int32_t>(caret, 0, int32_t(text.size()));
    int32_t cx = 0, cy = 0;
    if (wrap) {
      MeasureWrappedUnicodeTextEx(at, text, w - 4, cx, cy);
    } else {
      cx = MeasureUnicodeStringPrefix(at, text);
    }
    DrawUnicodeText(image->pixels.data(), w, u"_", 2 + cx, int32_t(newestTop) + cy, 0x7FFF, clip);
  }
  if (hover) {
    int32_t top = 0;
    // The line is looked up from the current mouse position, so the mouse handlers only need to
    // call Redraw to move the highlight.
    if (const ChatLine* line = LineAtCursor(&top))
      InvertRect(GumpRect{0, std::max(top, 0), w, std::min(top + line->height, h)});
  }
}

void CGmChatLineListGump::HandleKey(int32_t key) {
  if (lines_.empty()) return;
  GumpHandle self(this);
  std::u16string& text = lines_.back().text;
  const int32_t length = int32_t(text.size());
  // The caret is -1 without focus; a character typed then goes to the front and leaves the caret
  // at 1.
  const int32_t at = std::clamp(caret, 0, length);
  constexpr int32_t kEnd = 0xE023, kHome = 0xE024, kLeft = 0xE025, kUp = 0xE026,
                    kRight = 0xE027, kDown = 0xE028, kDelete = 0xE02E;
  auto deleteAt = [&](int32_t c) {
    if (c >= 0 && c < int32_t(text.size())) text.erase(size_t(c), 1);
  };
  switch (key) {
    case 8:
      if (caret > 0) {
        // With the caret at 3 in "abcd", it moves to 2 and the c is removed, leaving "abd".
        caret = at - 1;
        deleteAt(caret);
      }
      break;
    case 9:
      return;
    case 13: {
      // Text and style are copied because the owner's handler may change or destroy the list, and
      // AddLine may overwrite this very line.
      const std::u16string entered = text;
      const ChatLine style = lines_.back();
      CPanelGump* owner = ParentPanel(this);
      const bool accepted = owner && owner->HandleLineEntered(entered, this);
      if (!self.Get()) return;
      // An accepted line stays as history and a blank one in the same colours becomes the line
      // being edited. A refused line, or one without an owner, remains editable.
      if (accepted) {
        caret = 0;
        AddLine(u"", style.colour, style.secondColour, style.extra1, style.extra2, nullptr);
        return;
      }
      break;
    }
    case 27:
      ReleaseFocus();
      return;
    case kEnd:
    case kDown:
      caret = length;
      break;
    case kHome:
    case kUp:
      caret = 0;
      break;
    case kLeft:
      if (caret > 0) caret = at - 1;
      break;
    case kRight:
      if (caret >= 0 && caret < length) caret = at + 1;
      break;
    case kDelete:
      deleteAt(caret);
      break;
    default: {
      if (key < 32 || key > 0xFFFF) return;
      bool glyph = false;
      {
        // The glyph test depends on the selected font, so it runs under the chat font.
        ChatFontScope font;
        glyph = UnicodeFontHasGlyph(char16_t(key));
      }
      if (!glyph || length > 1022) return;
      text.insert(size_t(at), 1, char16_t(key));
      caret = at + 1;
      break;
    }
  }
  RemeasureNewest();
}

void CGmChatLineListGump::HandleFocusLost() {
  caret = -1;
  Redraw();
}

void CGmChatLineListGump::HandleMouseOver(int32_t px, int32_t py) {
  if (hover) {
    Redraw();
  } else {
    CPanelGump::HandleMouseOver(px, py);
  }
}

void CGmChatLineListGump::HandleMouseLeave() {
  if (hover) {
    Redraw();
  } else {
    CPanelGump::HandleMouseLeave();
  }
}

void CGmChatLineListGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (hover) {
    Redraw();
  } else {
    CPanelGump::HandleCapturedMouseMove(px, py);
  }
}

CGmChatScrollBarGump::CGmChatScrollBarGump(CGump* parent_) : CScrollBarGump(parent_) {
  debugName = "gm chat scroll bar gump";
}

void CGmChatScrollBarGump::SetRect(int32_t px, int32_t py, int32_t h) {
  Relayout(px, py, h);
  int32_t w = 0, artH = 0;
  GetGumpSizeCapped(256, w, artH);
  width = std::clamp(w + 2, 0, kMaxGumpImageSide);
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, width, height)) TileGumpVertically(*image, 256, 0, 0, height);
}

CWideString& CGmChatScrollBarGump::GetToolTipString(CWideString& result, int32_t x_, int32_t y_) {
  return CGump::GetToolTipString(result, x_, y_);
}

void CGmChatScrollBarGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  // Passes this bar instead of the thumb, so an owner can tell which bar moved.
  if (CPanelGump* owner = ParentPanel(this)) owner->HandleScrollBarMove(position, range, this);
}

void CGmChatScrollBarGump::HandleButtonPressed(int32_t buttonId) {
  if (CPanelGump* owner = ParentPanel(this)) owner->HandleScrollBarButton(buttonId, this);
}
