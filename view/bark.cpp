/*
 * Shows timed texts over world objects and in a system stack, plus the line of typed text. Each
 * object, like the system stack, points at the newest text of a doubly linked chain; creating a
 * text writes its journal line, puts it at the head, raises the older ones and restacks.
 * ExpireTimedGumps later deletes texts whose time is up, and RefreshWorldAnchoredGumps moves
 * chains along with their objects. The prefix mode and speaker name are globals consumed by the
 * next journal line, so they must be set right before a text is made. g_Restacking stops a
 * deletion during restacking from starting another round of deletions.
 */
#include "view/bark.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/clock.h"
#include "core/config.h"
#include "core/hues.h"
#include "core/language.h"
#include "core/options.h"
#include "core/window_state.h"
#include "world/target_request.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "platform/display.h"
#include "view/cursor.h"
#include "view/journal.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "view/world_view_gump.h"
#include "world/player.h"
#include "world/terrain.h"
#include "world/view_projection.h"
#include "world/world_objects.h"

uint8_t g_BarkPrefixMode = 1;
std::string g_LastSpeakerName;

namespace {
// The newest system text; older ones are reached through `older`. Objects keep the same kind of
// head in overheadTexts.
CBarkGump* g_SystemHead = nullptr;
// Set while old texts are dropped, so their destructors do not restack.
bool g_Restacking = false;

int32_t GameAreaWidth() { return GetScreenWidth(); }
int32_t GameAreaHeight() { return GetScreenHeight(); }

uint16_t WideColour(int32_t hue) {
  // Hue numbers count from 1, so hue 1 reads entry 0. Zero, negative or unknown hues fall back to
  // white.
  const HueEntry* e = hue > 0 ? GetHueEntry(hue - 1) : nullptr;
  return e ? e->colours[30] : uint16_t(0x7FFF);
}

bool LiesInContainer(const CStaticObject* o) {
  return o && o->IsDynamic() && o->parent && !o->parent->IsMobile();
}
}  // namespace

namespace {
// Reading the prefix also resets it, so it may be called once per text; a second call would return
// an empty string.
std::string JournalPrefix() {
  std::string prefix;
  if (g_BarkPrefixMode == 2) prefix = g_LastSpeakerName + ": ";
  else if (g_BarkPrefixMode == 3) prefix = "You see: ";
  g_BarkPrefixMode = 1;
  g_LastSpeakerName.clear();
  return prefix;
}
bool InClosedContainer(const CStaticObject* o) {
  if (!LiesInContainer(o)) return false;
  CGump* window = o->parent->openContainerGump;
  // A window pointer that no longer passes the validity check counts as closed, the same as none.
  return !window || !IsValidObject(window);
}
}  // namespace

bool JournalTextOfClosedContainer(const CStaticObject* o, const char* text, int32_t h) {
  // Leaves before JournalPrefix is called, so the prefix is still there for the text the caller
  // then creates.
  if (!InClosedContainer(o)) return false;
  AddJournalLine(JournalPrefix() + (text ? text : ""), h);
  return true;
}

bool JournalTextOfClosedContainer(const CStaticObject* o, const char16_t* text, int32_t h) {
  if (!InClosedContainer(o)) return false;
  const std::string prefix = JournalPrefix();
  std::u16string line(prefix.begin(), prefix.end());
  line += text ? text : u"";
  AddJournalLineWide(line, h);
  return true;
}

void SetNextBarkSpeaker(std::string_view name, uint8_t prefixMode) {
  g_LastSpeakerName.assign(name.substr(0, std::min<size_t>(name.size(), 29)));
  g_BarkPrefixMode = prefixMode;
}

CBarkGump* SystemMessageHead() { return g_SystemHead; }

uint32_t BarkLifetime(int32_t height) {
  // At least one line: a text under 15 pixels would otherwise vanish at once.
  const int32_t lines = GetBoolOption(u"ScaleBarkTimes") ? std::max(1, height / 15) : 1;
  const int32_t modifier = std::max(0, GetIntOption(u"BarkTimeModifier"));
  // Multiplied in 64 bits before dividing. A height of 45 with scaling on and a modifier of 100
  // gives 3 * 100 * 4000 / 100 = 12000; a modifier of 0 or less gives 0.
  return static_cast<uint32_t>(int64_t(lines) * modifier * 4000 / 100);
}

CBarkGump::CBarkGump(CStaticObject* o, const char* t, int32_t h, int32_t f, CGump* shownIn_,
                     bool p)
    : object(o), text(t ? t : ""), language(GetLanguageCode()), hue(h), font(f),
      shownIn(shownIn_), pinned(p) {
  debugName = "bark gump";
  Construct(false);
}

CBarkGump::CBarkGump(CStaticObject* o, const char16_t* t, const char* lang, int32_t h, int32_t f,
                     CGump* shownIn_, bool p)
    : object(o), wide(true), wideText(t ? t : u""), language(lang && *lang ? lang : "enu"),
      hue(h), font(f), shownIn(shownIn_), pinned(p) {
  if (language.size() > 3) language.resize(3);
  debugName = "bark gump";
  Construct(true);
}

CBarkGump::CBarkGump(BareForm, CStaticObject* o)
    : object(o), wide(true), language("enu") {
  debugName = "bark gump";
  owner = LiveRef<CWorldObject>(object);
  inContainer = LiesInContainer(object);
}

CBarkGump* CBarkGump::ChainHead() {
  CBarkGump* head = this;
  while (head->newer) head = head->newer;
  return head;
}

bool CBarkGump::ObjectAnchor(int32_t& ax, int32_t& ay) const {
  if (!object || inContainer) return false;
  const WorldScreenPoint corner = WorldViewCorner();
  const WorldRect& r = object->screenRect;
  // The middle of the object's screen rectangle, moved into view coordinates: edges 100 and 144
  // with the corner at 20 give 102.
  ax = (r.left + r.right) / 2 - corner.x;
  if (object->IsMobile()) {
    const auto* m = static_cast<const CMobile*>(object);
    ay = (m->graphic == 47 ? r.bottom - 146 : r.top + 4) + m->pixelOffsetY - corner.y;
  } else {
    ay = r.top + 4 - corner.y;
  }
  return true;
}

// Runs from the constructors once the text fields are set. The steps depend on each other: the
// journal takes the prefix, the chain and anchor come next, measuring gives the size that placing
// needs, and only a placed and linked text can be restacked.
void CBarkGump::Construct(bool wideText_) {
  owner = LiveRef<CWorldObject>(object);
  // Read first, because JournalPrefix sets the mode back to 1.
  const bool label = g_BarkPrefixMode == 3;
  // The journal line carries the speaker's prefix; the text shown does not.
  const std::string prefix = JournalPrefix();
  const size_t before = g_JournalSuspended ? 0 : JournalCount();
  if (wideText_) {
    std::u16string line(prefix.begin(), prefix.end());
    line += wideText;
    AddJournalLineWide(line, hue);
  } else {
    AddJournalLine(prefix + text, hue);
  }
  // The last entry is tagged only when a line was added. In a full journal the count may stand
  // still although a line went in, so reaching kJournalLines is accepted as well.
  if (!g_JournalSuspended && (JournalCount() != before || JournalCount() == kJournalLines))
    TagLastJournalEntry(font, object == nullptr);

  int32_t wrap = 320;
  GumpRect limitRect{0, 0, GameAreaWidth() - 1, GameAreaHeight() - 1};
  // Where the text is centred when that is not the object's anchor.
  bool placedAtPoint = false;
  int32_t placeX = 0, placeY = 0;
  if (object) {
    wrap = 200;
    inContainer = LiesInContainer(object);
    // The new text becomes the head; both directions of the link are set here, since the
    // destructor and Restack walk either way.
    older = object->overheadTexts;
    if (older) older->newer = this;
    object->overheadTexts = this;
    if (inContainer) {
      limitRect = {0, 0, ScreenBufferWidth() - 1, ScreenBufferHeight() - 1};
      CGump* window = shownIn.Get();
      // The window named by the creator wins; the container's own open window is the fallback.
      if (!window) window = object->parent->openContainerGump;
      if (window && IsValidObject(window)) {
        int32_t sx = 0, sy = 0;
        window->LocalToScreen(sx, sy);
        // The text stands where the window was last pressed, converted from window to screen
        // coordinates.
        anchorX = sx + window->pressX;
        anchorY = sy + window->pressY;
      } else {
        // Nothing shows a closed container's text: it goes at the next frame.
        visible = 0;
      }
    } else {
      ObjectAnchor(anchorX, anchorY);
      // What the player sees of an item on the ground stands where the
      // world view was clicked; it follows the item from there.
      if (label && !object->parent && !object->IsMobile() && !object->IsCorpse()) {
        if (const CWorldViewGump* view = GetWorldViewGump()) {
          // Only the placing changes. The anchor stays the object's, so FollowObject later adds
          // just the distance the object has moved.
          placedAtPoint = true;
          placeX = view->x + view->pressX;
          placeY = view->y + view->pressY;
        }
      }
    }
  } else {
    older = g_SystemHead;
    if (older) older->newer = this;
    g_SystemHead = this;
    // System texts start at the left edge, above the bottom by 45 pixels, or 48 for wide ones.
    anchorX = 0;
    anchorY = std::min(GameAreaHeight(), ScreenBufferHeight()) - (wide ? 48 : 45);
  }

  int32_t w = 0, h = 0;
  if (wide) {
    // The selected Unicode font is shared state, so it is put back after measuring.
    const int32_t previous = GetUnicodeFontIndex();
    SelectUnicodeFont(GetFontOption(u"BarkFontNumber"));
    int32_t third = 0;
    // An empty text is measured as a space and so still gets a line's height.
    MeasureWrappedUnicodeText(wideText.empty() ? std::u16string_view(u" ") : wideText, wrap, w, h,
                              third);
    SelectUnicodeFont(previous);
    // Room for one pixel of outline on each side; RenderText draws at (1, 1) to match.
    w += 2;
    h += 2;
  } else {
    int32_t baseline = 0;
    MeasureWrappedAsciiText(font, text.empty() ? std::string_view(" ") : std::string_view(text),
                            wrap, w, h, baseline, 0);
  }
  width = std::max(w, 1);
  height = std::max(h, 1);

  const int32_t limitX = limitRect.right, limitY = limitRect.bottom;
  if (!placedAtPoint) {
    placeX = anchorX;
    placeY = anchorY;
  }
  // Object texts are centred on the point, system texts start at it. With placeX 10 and width 60
  // this gives -20, shown at 0, while unclampedX keeps -20 for later moves.
  int32_t px = object ? placeX - width / 2 : placeX;
  unclampedX = px;
  // The inner max keeps the upper bound from falling below 0 when the text is wider than the area,
  // which std::clamp does not allow.
  px = std::clamp(px, 0, std::max(0, limitX - width));
  int32_t py = placeY - height;
  unclampedY = py;
  py = std::clamp(py, 0, std::max(0, limitY - height));
  x = px;
  y = py;

  // Called during construction, so this runs CBarkGump's own RenderText even when a derived kind
  // is being built.
  RenderText(hue);

  for (CBarkGump* o = older; o; o = o->older) {
    // Older texts rise by the new one's height. The unclamped position carries the shift, so a
    // text held at the top edge does not lose track of its place in the stack.
    o->unclampedY -= height;
    o->y = std::clamp(o->unclampedY, 0, std::max(0, limitY + 1 - o->height));
  }
  timerStart = ClockNow();
  // An invisible text gets lifetime 0 and is removed by the first expiry pass after the clock has
  // advanced.
  lifetime = visible ? BarkLifetime(height) : 0;
  Link(nullptr, true);
  Restack();
}

CBarkGump::~CBarkGump() {
  CBarkGump* const olderText = older;
  // A text in the middle or at the old end is bypassed through its newer neighbour; a head instead
  // hands its place to the next older text, on the object or in the system stack.
  if (newer) {
    newer->older = older;
  } else if (object && object->overheadTexts == this) {
    object->overheadTexts = older;
  } else if (!object && g_SystemHead == this) {
    g_SystemHead = older;
  }
  if (older) older->newer = newer;
  older = newer = nullptr;
  if (!g_Restacking && object && olderText && IsValidObject(olderText)) {
    CBarkGump* head = olderText->ChainHead();
    // Following recomputes y from the unclamped position, which undoes an earlier push to an edge
    // before Restack decides again.
    for (CBarkGump* b = head; b; b = b->older) b->FollowObject();
    // A chain that fitted still fits with one text less; nothing is dropped
    // here, so a walk over the chain's texts stays valid.
    g_Restacking = true;
    head->Restack();
    g_Restacking = false;
  }
}

void CBarkGump::LimitY(int32_t limit) {
  y = std::clamp(unclampedY, 0, std::max(0, limit + 1 - height));
}

// Works on the whole chain, whichever of its texts it is called on. First it sums the heights and
// drops texts from the old end, then it lays the rest out from the edge they cross; a chain that
// crosses neither keeps its positions.
void CBarkGump::Restack() {
  const bool viewRelative = IsViewportRelative();
  const int32_t limit = (viewRelative ? GameAreaHeight() : ScreenBufferHeight()) - 1;
  CBarkGump* head = ChainHead();
  CBarkGump* oldest = head;
  int32_t total = 0;
  for (CBarkGump* b = head; b; b = b->older) {
    total += b->height;
    oldest = b;
  }
  if (!g_Restacking) {
    g_Restacking = true;
    // With a limit of 479 and heights 200, 200 and 100, the total of 500 drops the oldest and
    // leaves 300. Reaching this text ends the loop even if the chain is still too tall.
    while (total > limit && oldest != this && oldest) {
      // Taken before the delete, since the destructor unlinks the text.
      CBarkGump* next = oldest->newer;
      total -= oldest->height;
      delete oldest;
      oldest = next;
    }
    g_Restacking = false;
  }
  if (!oldest) return;
  // The oldest text is the topmost. When it would stick out above, the chain is packed downwards
  // from 0: heights 30 and 15 get y 0 and 30.
  if (oldest->unclampedY < 0) {
    int32_t top = 0;
    for (CBarkGump* b = oldest; b; b = b->newer) {
      b->y = top;
      top += b->height;
    }
  } else if (head->unclampedY + head->height > limit + 1) {
    // When the newest would stick out below, the chain is packed upwards from the bottom edge
    // instead.
    int32_t bottom = limit + 1;
    for (CBarkGump* b = head; b; b = b->older) {
      b->y = bottom - b->height;
      bottom = b->y;
    }
  }
}

void CBarkGump::FollowObject() {
  // Texts in containers stay with their window's click point, and those over the player keep their
  // place in the view.
  if (!object || inContainer || object == g_PlayerObject) return;
  // `object` is a plain pointer, so the live reference is asked before ObjectAnchor reads through
  // it.
  if (!owner.Get()) return;
  int32_t ax = 0, ay = 0;
  if (!ObjectAnchor(ax, ay)) return;
  // Moving by the difference keeps each text's offset in the stack and from the click point: an
  // anchor going from 100 to 112 adds 12.
  unclampedX += ax - anchorX;
  unclampedY += ay - anchorY;
  anchorX = ax;
  anchorY = ay;
  x = std::clamp(unclampedX, 0, std::max(0, GameAreaWidth() - 1 - width));
  y = std::clamp(unclampedY, 0, std::max(0, GameAreaHeight() - 1 - height));
}

// Repaints the whole image in the given hue at the size Construct measured, so hovering can
// recolour a text without laying it out again.
void CBarkGump::RenderText(int32_t renderHue) {
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  rowStride = width;
  const GumpRect clip{0, 0, width, height};
  if (wide) {
    const int32_t previous = GetUnicodeFontIndex();
    SelectUnicodeFont(GetFontOption(u"BarkFontNumber"));
    DrawWrappedUnicodeText(image->pixels.data(), width - 2, width, wideText, 1, 1,
                           WideColour(renderHue), clip, true);
    SelectUnicodeFont(previous);
    // Drawn after the letters, because the outline is derived from the pixels already in the
    // image.
    DrawTextOutline(image->pixels.data(), width, height, 1);
  } else {
    DrawAsciiTextWrapped(0, 0, font, renderHue, text, width, image->pixels.data(), width, clip, 0,
                         0, true);
  }
}

void CBarkGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpImage* image = FrameImage(0);
  if (!image || image->width == 0) return;
  const GumpRect r = ScreenRectangle();
  // A text with another overlapping it in front is drawn half blended, the others opaque apart
  // from their transparent pixels.
  BlitToScreen(IsOverlappedByBarkInFront(this) ? SpanHalfBlendTransparent : SpanCopyTransparent,
               image->pixels.data(), image->width, image->width, image->height, r.left, r.top,
               rect);
}

void CBarkGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  pressX = px;
  pressY = py;
  held = true;
  // State 0 is idle, 1 waits to see whether a second press follows, 2 means it came before
  // HandleMouseTick ended the wait.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
}

void CBarkGump::HandleMouseTick() {
  if (clickState != 1 || TickDiff(ClockNow(), pressTime) <= GetDoubleClickTime()) return;
  // Reset before OnSingleClick, which may delete this text; nothing may be touched after that
  // call.
  clickState = 0;
  // Still held after the waiting time is a long press, not a click, so its release is ignored when
  // it comes.
  if (held) swallowRelease = true;
  else OnSingleClick();
}

void CBarkGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = false;
  if (swallowRelease) {
    swallowRelease = false;
    clickState = 0;
  } else if (clickState == 2) {
    clickState = 0;
    CWorldObject* o = owner.Get();
    if (o && (o->IsMobile() || o->IsCorpse())) {
      // The capture is dropped before the double click is passed on, since this text may not exist
      // afterwards.
      SetCapturedGump(nullptr);
      DoubleClickWorldObject(o);  // may delete this text with its object
      return;
    }
  }
  SetCapturedGump(nullptr);
}

void CBarkGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Must stay last: no member may be used once the text has deleted itself.
  delete this;
}

void CBarkGump::HandleMouseOver(int32_t, int32_t) {
  // A text takes no keys: the pointer passing over one leaves the keyboard
  // with the window being typed into.
  if (g_TopLevelHead != this) BringToFront(1);
  // Hue 53 marks the text under the pointer; HandleMouseLeave paints it back in its own hue.
  if (!IsEquipInfoGump()) RenderText(53);
}

void CBarkGump::HandleMouseLeave() { RenderText(hue); }

namespace {
// A harmful target on an innocent, or a beneficial one on a mobile whose
// notoriety makes helping it a crime, is confirmed first where the facet
// warns of criminal acts.
bool TargetMayFlagCriminal(const CWorldObject* o, uint8_t kind) {
  if (!o->IsMobile() || !GetBoolOption(u"NotorietyQuery") || !CurrentFacetUsesCriminalWarning())
    return false;
  const int32_t notoriety = static_cast<const CMobile*>(o)->GetNotoriety();
  return (kind == 1 && notoriety == 1) || (kind == 2 && notoriety >= 4 && notoriety <= 6);
}

std::u16string WidenBytes(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Going through uint8_t keeps bytes from 0x80 up positive: 0xE9 becomes U+00E9, not U+FFE9 where
  // char is signed.
  for (char c : text) out += static_cast<char16_t>(static_cast<uint8_t>(c));
  return out;
}

// The translation client's answer: the text over its object, the journal
// line naming the speaker the request named.
void AttachTranslatedSpeech(CGump*, CWorldObject* object, const char16_t* speaker,
                            const char16_t* text) {
  if (!object || !object->IsDynamic()) return;
  if (speaker && *speaker) {
    std::string name;
    // Each UTF-16 unit outside ASCII becomes one question mark, so a surrogate pair yields two.
    for (const char16_t* u = speaker; *u; ++u) name += *u < 0x80 ? static_cast<char>(*u) : '?';
    SetNextBarkSpeaker(name, 2);
  }
  OnTranslatedSpeech(object->serial, text);
  // Nothing was made for a vanished object: no later text takes the name.
  g_BarkPrefixMode = 1;
  g_LastSpeakerName.clear();
}
}  // namespace

namespace {
SpeechTranslator& Translator() {
  // Built at first use, so registering a translator does not depend on the order in which static
  // objects are initialised.
  static SpeechTranslator translator;
  return translator;
}
}  // namespace

void SetSpeechTranslator(SpeechTranslator translator) { Translator() = std::move(translator); }

bool RequestSpeechTranslation(CStaticObject* object, std::u16string_view speaker,
                              const std::u16string& text, const char* language) {
  if (!GetBoolOption(u"TranslationServerAutomatic")) return false;
  if (!Translator()) return false;
  // A string view need not end in a null, so the name is copied; the pointer handed on is valid
  // until this call returns.
  const std::u16string name(speaker);
  return Translator()(language, name.empty() ? nullptr : name.c_str(), text.c_str(),
                      &AttachTranslatedSpeech, object);
}

void CBarkGump::OnSingleClick() {
  CWorldObject* o = owner.Get();
  if (!o) return;
  TargetCallback callback = TargetingFlag ? GetPendingTargetCallback() : nullptr;
  if (callback && (o->IsMobile() || o->IsCorpse())) {
    if (TargetMayFlagCriminal(o, GetPendingTargetKind())) {
      ConfirmCriminalTarget(o->serial);
      // The target callback is not run here; the confirmation gets the serial, and no translation
      // is requested for this click.
      return;
    }
    // Notices whether this text survived the callback. Without it the next line could read members
    // of a deleted text.
    GumpHandle self(this);
    callback(o);  // may delete the object and with it this text
    if (!self.Get() || !(o = owner.Get())) return;
  }
  // Reached both without a pending target and after one was served, as long as the text and its
  // object are still there.
  RequestSpeechTranslation(object, {}, wide ? wideText : WidenBytes(text), language.c_str());
}

bool IsOverlappedByBarkInFront(const CGump* gump) {
  if (!gump) return false;
  const GumpRect r = gump->ScreenRectangle();
  // Walks towards the front, so texts behind the gump are not considered.
  for (const CGump* g = gump->prev; g; g = g->prev) {
    if (!IsValidObject(g)) break;
    if (!g->IsBarkGump() || !g->visible) continue;
    const GumpRect o = g->ScreenRectangle();
    // Edges that merely touch do not overlap: 0..50 and 50..90 give false.
    if (o.left < r.right && r.left < o.right && o.top < r.bottom && r.top < o.bottom) return true;
  }
  return false;
}

void BlitRowsHalfTranslucent(int32_t rows, int32_t w, uint16_t* destination,
                             const uint16_t* source, int32_t destinationStride,
                             int32_t sourceStride) {
  if (!destination || !source || w <= 0) return;
  // Strides count pixels, not bytes, and may exceed the width. Zero or negative row counts draw
  // nothing.
  for (int32_t r = 0; r < rows; ++r)
    SpanHalfBlendTransparent(destination + r * destinationStride, source + r * sourceStride, w);
}

void OnTranslatedSpeech(uint32_t serial, const char16_t* text) {
  CItem* item = FindObjectBySerial(serial);
  if (!item) return;
  item->TrimOverheadTexts();
  // The pointer is not kept: the text links itself while being constructed and is later deleted by
  // expiry, a click or restacking.
  new CUnicodeBarkGump(item, text, 53, GetFontOption(u"BarkFontNumber"), GetLanguageCode(), 0);
}

void ExpireTimedGumps() {
  CGump* const saved = g_SweepCursor;
  g_SweepCursor = g_TopLevelHead;
  const uint32_t now = ClockNow();
  while (CGump* g = g_SweepCursor) {
    if (!IsValidObject(g)) break;
    // Advanced before the delete, because the current gump's links are gone afterwards. The
    // earlier cursor is restored at the end so that a sweep inside another leaves the outer one
    // its place.
    g_SweepCursor = g->next;
    if (!g->IsBarkGump()) continue;
    auto* b = static_cast<CBarkGump*>(g);
    // The comparison is strict, so a text lives through the tick in which its lifetime is exactly
    // used up.
    if (TickDiff(now, b->timerStart) > b->lifetime) delete b;
  }
  g_SweepCursor = saved;
}

void RefreshWorldAnchoredGumps() {
  CGump* const saved = g_SweepCursor;
  g_SweepCursor = g_TopLevelHead;
  while (CGump* g = g_SweepCursor) {
    if (!IsValidObject(g)) break;
    g_SweepCursor = g->next;
    if (g->IsBarkGump()) {
      auto* b = static_cast<CBarkGump*>(g);
      // The chain is handled once, from its newest text, so that no text is moved twice in a pass.
      if (b->newer) continue;  // stacked under another text
      for (CBarkGump* t = b; t; t = t->older) t->FollowObject();
      // System texts have no object to follow and keep the place Construct gave them.
      if (b->object) b->Restack();
    } else if (g->IsDamageNumberGump()) {
      UpdateDamageNumberAnchor(g);
    } else if (g->IsNamePlateGump()) {
      UpdateNamePlatePosition(g);
    }
  }
  g_SweepCursor = saved;
}

// ---- the status line -------------------------------------------------------------

namespace {
uint32_t g_LastFrameCounterCall = 0;
int32_t DesktopHeight() {
  int w = 0, h = 0;
  platform::GetDisplay().DesktopSize(w, h);
  return h;
}
}  // namespace

CStatusLineGump::CStatusLineGump(const char* t, int32_t h, int32_t f, bool wideLine) {
  debugName = "status line gump";
  x = 0;
  y = GameAreaHeight();
  const int32_t screenHeight = DesktopHeight();
  if (std::abs(GameAreaHeight() - screenHeight) <= 20) y = screenHeight - 45;
  Link(nullptr, true);
  if (wideLine) {
    std::u16string w(t ? t : "", t ? t + std::char_traits<char>::length(t) : nullptr);
    SetTextWide(w.c_str(), h);
  } else {
    SetText(t, h, f);
  }
}

CStatusLineGump::~CStatusLineGump() = default;
// The line itself does nothing with clicks; the handlers just give the mouse capture back.
void CStatusLineGump::HandleLeftButtonDown(int32_t, int32_t) { SetCapturedGump(nullptr); }
void CStatusLineGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }
void CStatusLineGump::HandleRightButtonDown(int32_t, int32_t) { SetCapturedGump(nullptr); }
void CStatusLineGump::HandleRightButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

void CStatusLineGump::SetText(const char* t, int32_t h, int32_t f) {
  // Copied first: `t` may point into the shown text itself (the hues'
  // refresh), which is replaced below.
  std::string given = t ? t : "";
  // The line never holds the keyboard: coming to the front leaves the focus
  // with the window being typed into (a book, a text entry), which a new
  // focus holder's refresh of this line would otherwise lose at once.
  if (g_TopLevelHead != this) BringToFront(1);
  std::string shown = given;
  if (g_Config.frameCounter) {
    const uint32_t now = ClockNow();
    // Time since the previous SetText, so the figure is a frame rate only while the text is set
    // once per frame: 20 ms shows 50, and 0 ms shows 0 instead of dividing by zero.
    const uint32_t ms = TickDiff(now, g_LastFrameCounterCall);
    g_LastFrameCounterCall = now;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3u fps ", ms ? 1000u / ms : 0u);
    shown = buffer + given;
  }
  // The text as given, without the counter: the hue refresh of every frame
  // sets it again, and the counter goes before it anew, not before the last
  // frame's counter.
  shownText = std::move(given);
  shownWide.clear();
  shownHue = h;
  // The text and hue are stored already, but a missing font leaves the previous picture and
  // position.
  if (!AsciiFontExists(f)) return;
  int32_t w = 0, hh = 0, baseline = 0;
  MeasureAsciiText(f, shown, w, hh, baseline);
  w = std::max(w, 2);
  hh = std::max(hh, 1);
  width = w;
  height = hh;
  x = 0;
  y = GameAreaHeight() - hh;
  GumpImage* image = SetFrameImage(0, w, hh);
  if (!image) return;
  rowStride = w;
  DrawAsciiText(0, baseline, f, h, shown, image->pixels.data(), w, GumpRect{0, 0, w, hh});
}

void CStatusLineGump::SetTextWide(const char16_t* t, int32_t h) {
  // As in SetText: the focus stays where it is.
  if (g_TopLevelHead != this) BringToFront(1);
  shownWide = t ? t : u"";
  // One of the two stored forms is filled and the other cleared, which tells which kind of text is
  // showing.
  shownText.clear();
  shownHue = h;
  const int32_t previous = GetUnicodeFontIndex();
  SelectUnicodeFont(GetFontOption(u"BarkFontNumber"));
  int32_t w = 0, hh = 0, third = 0;
  MeasureUnicodeText(shownWide.empty() ? std::u16string_view(u" ") : shownWide, w, hh, third);
  w = std::max(w + 2, 2);
  hh = std::max(hh + 2, 1);
  width = w;
  height = hh;
  x = 0;
  const int32_t screenHeight = DesktopHeight();
  // When the area is at least as tall as the desktop, the line stays 25 pixels clear of the
  // bottom: 1080 with a height of 20 gives 1035. A smaller area of 600 gives 580.
  y = GameAreaHeight() >= screenHeight ? screenHeight - hh - 25 : GameAreaHeight() - hh;
  if (GumpImage* image = SetFrameImage(0, w, hh)) {
    rowStride = w;
    DrawUnicodeText(image->pixels.data(), w, shownWide, 1, 1, WideColour(h), GumpRect{0, 0, w, hh});
    DrawTextOutline(image->pixels.data(), w, hh, 1);
  }
  SelectUnicodeFont(previous);
}

// ---- system messages ---------------------------------------------------------------

void ShowSystemMessage(int32_t hue, int32_t font, const char* text) {
  if (!AsciiFontExists(font)) return;
  // Keeps a prefix mode set for some other text from reaching this message's journal line.
  g_BarkPrefixMode = 1;
  new CBarkGump(nullptr, text, hue, font, 0, false);
}

void ShowSystemMessageWide(int32_t hue, int32_t font, const char16_t* text, const char* language) {
  g_BarkPrefixMode = 1;
  // `font` goes to the journal tag; measuring and drawing use the BarkFontNumber option.
  new CUnicodeBarkGump(nullptr, text, hue, font, language, 0);
}

// The loop ends because each destructor moves the head on to the next older text.
void ClearSystemMessages() {
  while (CBarkGump* head = g_SystemHead) delete head;
}
