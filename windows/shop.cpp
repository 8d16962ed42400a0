// The vendor windows: the shop lists what can be bought or sold and owns the
// shopping list; the bill beside it shows that list, its total and the
// player's gold, and signs and sends it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/language.h"
#include "core/session.h"
#include "core/wide_string.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/status_record.h"
#include "world/target_request.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/factory.h"
#include "ui/gump_manager.h"
#include "ui/html_document.h"
#include "ui/html_gump.h"
#include "ui/screen.h"
#include "ui/art_image.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "ui/sprite.h"
#include "windows/game_windows.h"
#include "windows/item_props.h"
#include "windows/object_windows.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/world_objects.h"

namespace {

// Runs a trade with a vendor as two linked windows. The shop builds its rows from the vendor's
// containers at layers 26 and 27, or from a copied sell list, and a double click on a row changes
// shoppingList. The bill reads that same list, and its row buttons call back into the shop's
// quantity methods, which end in ChangeQuantity and refresh the bill. Accepting starts a signature
// that Update draws step by step while scrolling and clicks that change quantities are refused;
// when it is complete the shop sends the list. Deleting either window deletes the other.
constexpr int32_t kBuyArt = 2160, kSellArt = 2162, kBillBuyArt = 2161, kBillSellArt = 2163;
constexpr int32_t kThumbArt = 2088;
// The bill's place relative to the shop. Dragging the shop adds it and dragging the bill subtracts
// it, so the pair stays together.
constexpr int32_t kBillOffsetX = 170, kBillOffsetY = 214;
// The shop's list, shrunk by 2 for drawing.
constexpr GumpRect kShopList{30, 58, 228, 236};
constexpr GumpRect kShopRows{32, 60, 226, 234};
// The separator strips run across the row area.
GumpRect SeparatorClip(const GumpImage& image) {
  return GumpRect{kShopRows.left, 0, kShopRows.right, image.height};
}
constexpr GumpRect kBillList{17, 66, 243, 156};
constexpr GumpRect kBillRows{19, 68, 241, 154};
constexpr int32_t kMaxSignature = 124;

uint32_t DefaultClock() { return ClockNow(); }
// 0x10 is the virtual-key code of Shift.
bool DefaultShift() { return platform::GetDisplay().IsKeyDown(0x10); }

// The step through uint8_t keeps bytes from 0x80 up positive: 0xE9 becomes 0x00E9 and not 0xFFE9.
std::u16string Widen(std::string_view text) {
  std::u16string out;
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  return out;
}

// A backslash before each '<' and each backslash: the markup shows as text.
std::u16string EscapeMarkup(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'<' || c == u'\\') out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

// The second character is read only when the first one matches, so an empty code stops at its
// terminator.
bool EnglishClient() {
  const char* code = GetLanguageCode();
  return code && (code[0] == 'e' || code[0] == 'E') && (code[1] == 'n' || code[1] == 'N');
}

// A price of 25 reads " at 25 gp" for an English client and " : 25" for others.
std::u16string PriceSuffix(uint32_t price) {
  return Widen((EnglishClient() ? " at " : " : ") + std::to_string(price) + (EnglishClient() ? " gp" : ""));
}

std::u16string FromWide(const CWideString& w) {
  return w.CStr() ? std::u16string(w.CStr(), static_cast<size_t>(w.Length())) : std::u16string();
}

// Missing art counts as 44 high, the least height of a shop row.
int32_t StaticArtHeight(uint16_t graphic) {
  const auto* art = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + graphic));
  return art ? art->height : 44;
}

// The flags of the row-text views: read-only, no scroll bar, no frame.
constexpr uint32_t kRowTextFlags = 0x86;
// The shop lays its row texts out 110 wide; the bill measures its
// message-number names 100 wide.
constexpr int32_t kShopTextWidth = 110, kBillTextWidth = 100;

// The height of a row text wrapped at `width`, as its view lays it out.
int32_t RowTextHeight(std::u16string_view text, int32_t width) {
  // The flags must match those MakeRowTexts gives the views, or the measured height would differ
  // from what is drawn.
  CHtmlDocument document(text, kRowTextFlags, 0x7FFF);
  int32_t w = 0, h = 0;
  document.Measure(width, w, h);
  return h;
}

// What a shop row shows, from its vendor item or its sell entry.
struct ShopRowFacts {
  uint32_t serial = 0, price = 0;
  uint16_t graphic = 0, hue = 0;
  int32_t amount = 0;
  std::string name;
};

// A buy row carries its item and a sell row an index into entries. A row that resolves to neither
// gives zeros and an empty name.
ShopRowFacts FactsOf(const CShopGump::Row& r, const std::vector<SellEntry>& entries) {
  ShopRowFacts f;
  if (r.item) {
    f.serial = r.item->serial;
    f.graphic = r.item->graphic;
    f.hue = r.item->hue;
    f.price = r.item->vendorPrice;
    f.name = r.item->vendorName;
    // An item from layer 27 is offered one at a time, whatever its own amount says.
    f.amount = r.layer == 27 ? 1 : r.item->amount;
  } else if (r.sellIndex >= 0 && static_cast<size_t>(r.sellIndex) < entries.size()) {
    const SellEntry& e = entries[static_cast<size_t>(r.sellIndex)];
    f.serial = e.serial;
    f.graphic = e.graphic;
    f.hue = e.hue;
    f.price = e.price;
    f.name = e.name;
    f.amount = e.amount;
  }
  return f;
}

// The gap between two rows of the vendor list, where the separator lies.
constexpr int32_t kShopRowGap = 18;

// Coordinates are those of the shop's image, and top excludes the gap above the row.
struct ShopRowSpan {
  int32_t row = 0;
  int32_t top = 0;
  int32_t height = 0;      // at least 44
  int32_t textHeight = 0;  // the wrapped text's, cut at the list's bottom
  bool separatorAbove = false;
  ShopRowFacts facts;
  std::u16string text;
};

// The one row layout that drawing and hit testing share: a row is as high
// as its art or its wrapped text, at least 44, so that a long name pushes
// the next row down instead of running over it.
std::vector<ShopRowSpan> LayoutShopRows(const std::vector<CShopGump::Row>& rows,
                                        const std::vector<SellEntry>& entries, int32_t first) {
  std::vector<ShopRowSpan> spans;
  // Rows start at 66. With three rows of the least height they sit at 66, 66 + 44 + 18 = 128 and
  // 190.
  int32_t y = kShopList.top + 8;
  for (int32_t i = std::max(first, 0); i < static_cast<int32_t>(rows.size()) && y <= kShopRows.bottom;
       ++i) {
    ShopRowSpan s;
    s.row = i;
    if (i != first) {
      s.separatorAbove = y + kShopRowGap < kShopRows.bottom;
      y += kShopRowGap;
    }
    s.facts = FactsOf(rows[static_cast<size_t>(i)], entries);
    s.text = BuildShopRowText(s.facts.serial, s.facts.name, s.facts.price);
    s.top = y;
    // Text is cut at the area's bottom: a row at 190 has 234 - 2 - 190 = 42 left. For a row that
    // starts below the area this is negative, and Redraw then gives it no text view.
    s.textHeight = std::min(RowTextHeight(s.text, kShopTextWidth), kShopRows.bottom - 2 - y);
    // The row's height uses the cut text height, so long text at the bottom does not stretch the
    // row past the list.
    s.height = std::max({StaticArtHeight(s.facts.graphic), s.textHeight, 44});
    y += s.height;
    spans.push_back(std::move(s));
  }
  return spans;
}

void ShopScrollUp(CGump* g) { static_cast<CShopGump*>(g)->ScrollUp(); }
void ShopScrollDown(CGump* g) { static_cast<CShopGump*>(g)->ScrollDown(); }
void BillScrollUp(CGump* g) { static_cast<CBillGump*>(g)->ScrollUp(); }
void BillScrollDown(CGump* g) { static_cast<CBillGump*>(g)->ScrollDown(); }
void BillAccept(CGump* g) { static_cast<CBillGump*>(g)->Accept(); }
void BillClear(CGump* g) { static_cast<CBillGump*>(g)->Clear(); }
// pressedButtonId holds the serial that CBillGump::Redraw stored in the button's idValue. The cast
// back to unsigned restores serials above 0x7FFFFFFF.
void BillRaise(CGump* g) {
  static_cast<CBillGump*>(g)->ChangeRow(static_cast<uint32_t>(g->pressedButtonId), true);
}
void BillLower(CGump* g) {
  static_cast<CBillGump*>(g)->ChangeRow(static_cast<uint32_t>(g->pressedButtonId), false);
}

CButtonGump* AddRectButton(CGump* parent, const GumpRect& r, int32_t kind, ButtonCallback cb) {
  auto* b = new CButtonGump(CButtonGump::RectangleForm{}, r.left, r.top, r.right, r.bottom, 0,
                            kind, 0, cb, 0);
  b->Link(parent, false);
  return b;
}

// The views are made once and start hidden; each Redraw hands them out to the rows in order. The
// flags are the same value as kRowTextFlags.
void MakeRowTexts(CGump* parent, CHtmlGump** texts, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    texts[i] = new CHtmlGump(parent, 0, 0x86, 0, true);
    texts[i]->SetText(u" ", 0x7FFF);
    texts[i]->visible = 0;
  }
}

// Starts every repaint of a shop or bill from its plain background, so numbers and pictures of the
// last paint vanish. Missing art gives a 1 by 1 window, and null means there is nothing to paint
// on.
GumpImage* PaintBackground(CGump* g, int32_t art) {
  int32_t w = 0, h = 0;
  GetGumpSize(art, w, h);
  if (w <= 0 || h <= 0) w = 1, h = 1;
  GumpImage* image = g->SetFrameImage(0, w, h);
  if (!image) return nullptr;
  g->width = w;
  g->height = h;
  g->rowStride = w;
  DrawGump(SpanCopy, art, 0, 0, image->pixels.data(), image->width, image->height);
  return image;
}

// Pixel 0 counts as transparent, so the window takes no clicks where its picture has holes. The
// bounds are tested before the pixel is read.
bool OpaqueAt(const CGump* g, int32_t x, int32_t y) {
  const GumpImage* image = g->FrameImage(0);
  return image && x >= 0 && y >= 0 && x < image->width && y < image->height && image->At(x, y) != 0;
}

// Child positions are relative to the window, so the point is shifted for each child. This lets
// buttons work over transparent parts of the background.
bool ChildHit(CGump* g, int32_t x, int32_t y) {
  for (CGump* c = g->firstChild; c; c = c->next)
    if (c->visible && c->HitTest(x - c->x, y - c->y)) return true;
  return false;
}

void DrawNumberRight(GumpImage& image, int32_t right, int32_t minLeft, int32_t top, int32_t hue,
                     const std::string& text) {
  int32_t w = 0, h = 0, ascent = 0;
  MeasureAsciiText(9, text, w, h, ascent);
  // Right-aligned, but not past the left limit: with right 226 and limit 32, a width of 20 starts
  // at 206 and a width of 200 starts at 32.
  const int32_t left = std::max(right - w, minLeft);
  const GumpRect clip{0, 0, image.width, image.height};
  DrawAsciiText(left, top + ascent, 9, hue, text, image.pixels.data(), image.width, clip);
}

void DrawNumberAt(GumpImage& image, int32_t x, int32_t top, int32_t hue, const std::string& text) {
  int32_t w = 0, h = 0, ascent = 0;
  MeasureAsciiText(9, text, w, h, ascent);
  const GumpRect clip{0, 0, image.width, image.height};
  DrawAsciiText(x, top + ascent, 9, hue, text, image.pixels.data(), image.width, clip);
}

// The item's properties follow the pointer over a row and hide elsewhere.
void HoverVendorRow(uint32_t serial) {
  if (serial != 0) ShowItemProperties(serial, false, 1);
  else HideItemProperties();
}

// A single click on a row answers a target cursor with the item, or pins
// the item's properties. The target callback may close this window, so
// nothing of it is touched afterwards.
void SingleClickVendorRow(uint32_t serial) {
  if (TargetingFlag) {
    // While a callback is pending the click belongs to the target cursor, even if the object is no
    // longer found. Without one the click falls through to the properties.
    if (TargetCallback callback = GetPendingTargetCallback()) {
      if (CWorldObject* o = FindObjectBySerial(serial)) callback(o);
      return;
    }
  }
  ShowItemProperties(serial, true, 1);
}

// The gold of the player's last full status: the status usually comes
// before the shop opens, and the bill should not show 0 until the next one.
uint32_t KnownPlayerGold() {
  // The status record counts only if it carries the player's own serial and its form is above 0;
  // otherwise the gold is taken as 0.
  const CPlayerMobile* player = g_PlayerObject;
  return player && g_StatusRecord.serial == player->serial && g_StatusRecord.form > 0
             ? g_StatusRecord.gold
             : 0;
}

// Makes the buy form. A request without an object, or with one that is not a mobile, yields no
// window.
CGump* CreateShopWindow(const GumpCreateRequest& request) {
  CWorldObject* o = request.object;
  if (!o || !o->IsMobile()) return nullptr;
  return new CShopGump(request.x, request.y, static_cast<CMobile*>(o));
}

}  // namespace

// Time and the Shift key are read through these pointers, so both can be replaced together for
// shop and bill; the bill uses this same clock.
uint32_t (*CShopGump::clock)() = &DefaultClock;
bool (*CShopGump::shiftHeld)() = &DefaultShift;

// Callers raise the counter before asking, so a run of clicks from 0 gets nine steps of 1, ten of
// 2, thirty of 5, and then 10 each time.
int32_t QuantityStepForCount(int32_t counter) {
  if (counter < 10) return 1;
  if (counter < 20) return 2;
  if (counter < 50) return 5;
  return 10;
}

namespace {
// The localised message a vendor name stands for: a decimal number that
// reads back identically; -1 for any other name.
int32_t MessageNumberOf(std::string_view name) {
  // At most ten digits pass, so stoull can neither throw nor overflow. "1015" gives 1015, "007"
  // reads back as "7" and is refused, and "3000000000" is above the signed limit.
  if (name.empty() || name.size() > 10 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  const unsigned long long number = std::stoull(std::string(name));
  return number <= 0x7FFFFFFF && std::to_string(number) == name ? static_cast<int32_t>(number) : -1;
}
}  // namespace

std::u16string BuildShopRowText(uint32_t serial, std::string_view name, uint32_t price) {
  CWideString cached;
  // The name comes from the first source that has one: the cached property line, then the
  // localised message a numeric name stands for, then the vendor's own text. The last two are
  // escaped, because the row views would read their characters as markup.
  GetPropertyNameLine(serial, cached, false, false);
  // The cached name line is markup by design and is kept as it comes.
  if (cached.Length() > 0) return FromWide(cached) + PriceSuffix(price);
  if (const int32_t number = MessageNumberOf(name); number >= 0) {
    CWideString message;
    GetClilocString(message, number);
    return EscapeMarkup(FromWide(message)) + PriceSuffix(price);
  }
  return EscapeMarkup(Widen(name)) + Widen(" at " + std::to_string(price) + "gp");
}

// ---- the shop ------------------------------------------------------------------------------

CShopGump::CShopGump(int32_t x_, int32_t y_, CMobile* vendor_)
    : CGump(x_, y_, 0, vendor_, 1, 0, 0), vendor(vendor_) {
  debugName = "shop gump";
  artId = kBuyArt;
  vendorSerial = vendor_ ? vendor_->serial : 0;
  // Set before the bill is made, because the bill's constructor already paints this figure.
  gold = KnownPlayerGold();
  // The window takes the vendor's openGump if that is free or no longer valid, and boundWindow2
  // otherwise. The destructor clears whichever of them still points here.
  if (vendor_) {
    if (!vendor_->openGump || !IsValidObject(vendor_->openGump)) vendor_->openGump = this;
    else vendor_->boundWindow2 = LiveRef<CGump>(this);
  }
  const std::vector<Row> rows = Rows();
  // The first item of layer 26 starts out highlighted.
  if (CContainerItem* c = ShopContainer(26); c && c->contents) selectedSerial = c->contents->serial;
  (void)rows;
  PaintBackground(this, artId);
  // Redraw reads the row texts and the thumb, so both exist before the first call.
  MakeRowTexts(this, rowTexts, kRowTexts);
  thumb = new CThumbGump(236, 66, 1, 188, this, kThumbArt);
  thumb->Link(this, false);
  thumb->SetPosition(0, 1);
  AddRectButton(this, {232, 48, 251, 61}, CButtonGump::kAutoRepeat, &ShopScrollUp);
  AddRectButton(this, {234, 192, 252, 206}, CButtonGump::kAutoRepeat, &ShopScrollDown);
  // The bill reads this shop's list while it is being constructed, so it is made after the list
  // and the shop's own state are ready.
  bill = new CBillGump(x + kBillOffsetX, y + kBillOffsetY, this, false);
  Redraw();
}

CShopGump::CShopGump(int32_t x_, int32_t y_, CMobile* vendor_, int32_t count,
                     std::span<const SellEntry> list)
    : CGump(x_, y_, 0, vendor_, 1, 0, 0), sellForm(true), vendor(vendor_) {
  debugName = "shop gump";
  artId = kSellArt;
  vendorSerial = vendor_ ? vendor_->serial : 0;
  // Takes the smaller of the list's length and count: 5 entries with count 3 keep 3, and a
  // negative count keeps none. The cap at 0xFFFF lets each index fit the 16-bit sellIndex. The
  // entries are copied because a span does not own its data.
  const size_t n = std::min<size_t>(list.size(), static_cast<size_t>(std::clamp(count, 0, 0xFFFF)));
  entries.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
  for (SellEntry& e : entries)
    if (e.name.size() > 255) e.name.resize(255);
  if (vendor_) {
    if (!vendor_->openGump || !IsValidObject(vendor_->openGump)) vendor_->openGump = this;
    else vendor_->boundWindow2 = LiveRef<CGump>(this);
  }
  // From here the setup follows the buy form, with a bill of the sell kind.
  PaintBackground(this, artId);
  MakeRowTexts(this, rowTexts, kRowTexts);
  thumb = new CThumbGump(236, 66, 1, 188, this, kThumbArt);
  thumb->Link(this, false);
  thumb->SetPosition(0, 1);
  AddRectButton(this, {232, 48, 251, 61}, CButtonGump::kAutoRepeat, &ShopScrollUp);
  AddRectButton(this, {234, 192, 252, 206}, CButtonGump::kAutoRepeat, &ShopScrollDown);
  bill = new CBillGump(x + kBillOffsetX, y + kBillOffsetY, this, true);
  Redraw();
}

CShopGump::~CShopGump() {
  // The vendor may have vanished before the window; the handle is then empty and there is nothing
  // to unhook.
  if (CWorldObject* v = vendor.Get()) {
    if (v->openGump == this) v->openGump = nullptr;
    if (v->IsMobile()) {
      auto* m = static_cast<CMobile*>(v);
      if (m->boundWindow2.Get() == this) m->boundWindow2.Reset();
      CContainerItem* a = ShopContainer(26);
      CContainerItem* b = ShopContainer(27);
      // The client forgets the stock until the vendor is opened again.
      if (a && b && !sellForm) {
        a->ReleaseContents();
        b->ReleaseContents();
      }
    }
  }
  // Each window deletes the other, so both links are cut before the delete. Otherwise the bill's
  // destructor would find this shop and delete it a second time.
  if (CGump* b = bill.Get()) {
    bill.Reset();
    static_cast<CBillGump*>(b)->shop.Reset();
    delete b;
  }
}

// Null covers a missing vendor, a layer out of range, an empty layer and an item that is no
// container. The callers treat all of these as a container with nothing in it.
CContainerItem* CShopGump::ShopContainer(int32_t layer) const {
  CWorldObject* v = vendor.Get();
  if (!v || !v->IsMobile() || layer < 0 || layer >= kMobileLayers) return nullptr;
  CItem* i = static_cast<CMobile*>(v)->layers[layer];
  return i && i->IsContainer() ? static_cast<CContainerItem*>(i) : nullptr;
}

CItem* CShopGump::FindVendorItem(int32_t layer, uint32_t serial) const {
  CContainerItem* c = ShopContainer(layer);
  for (CItem* i = c ? c->contents : nullptr; i; i = i->contentNext)
    if (i->serial == serial) return i;
  return nullptr;
}

// Built afresh from the live containers on each call, so the item pointers are good only until the
// stock changes. Layer 26 comes before layer 27, and firstVisible and RowAt count in this order.
// For a sell list the row number equals the entry's index.
std::vector<CShopGump::Row> CShopGump::Rows() const {
  std::vector<Row> rows;
  if (sellForm) {
    for (size_t i = 0; i < entries.size(); ++i) rows.push_back({nullptr, 0, static_cast<int32_t>(i)});
    return rows;
  }
  for (int32_t layer : {26, 27}) {
    CContainerItem* c = ShopContainer(layer);
    for (CItem* i = c ? c->contents : nullptr; i; i = i->contentNext)
      rows.push_back({i, static_cast<uint8_t>(layer), -1});
  }
  return rows;
}

// The pointer leads into the vector, so adding or removing an entry makes it invalid.
ShoppingEntry* CShopGump::FindShoppingEntry(uint32_t serial) {
  for (ShoppingEntry& e : shoppingList)
    if (e.serial == serial) return &e;
  return nullptr;
}

bool CShopGump::BillSigning() const {
  CGump* b = bill.Get();
  return b && static_cast<CBillGump*>(b)->signing;
}

// Returns the amount on offer, not a position; 0 stands for not found. The buy form looks in layer
// 26 only.
uint32_t CShopGump::FindEntryBySerial(uint32_t serial) const {
  if (sellForm) {
    for (const SellEntry& e : entries)
      if (e.serial == serial) return e.amount;
    return 0;
  }
  const CItem* i = FindVendorItem(26, serial);
  return i ? i->amount : 0u;
}

namespace {
// Removes entry `index` of the list; the bill's first visible entry moves to
// the next entry, or the previous one when there is none.
void RemoveShoppingEntry(CShopGump& shop, size_t index) {
  shop.shoppingList.erase(shop.shoppingList.begin() + static_cast<std::ptrdiff_t>(index));
  CGump* b = shop.bill.Get();
  if (!b) return;
  auto* bill = static_cast<CBillGump*>(b);
  // With firstVisible 2, removing entry 0 moves it to 1 so the same entry stays on top. Removing
  // entry 2 of three leaves two entries and shows the last, 1. An emptied list gives -1.
  const int32_t i = static_cast<int32_t>(index);
  const int32_t n = static_cast<int32_t>(shop.shoppingList.size());
  if (n == 0) bill->firstVisible = -1;
  else if (bill->firstVisible > i) --bill->firstVisible;
  else if (bill->firstVisible == i && i >= n) bill->firstVisible = n - 1;
}

// The total is computed first because Redraw prints it.
void AfterQuantityChange(CShopGump& shop) {
  if (CGump* b = shop.bill.Get()) {
    static_cast<CBillGump*>(b)->ComputeTotal();
    static_cast<CBillGump*>(b)->Redraw();
  }
}

// The shared rule of both forms; `layer27` holds the quantity at 1.
void ChangeQuantity(CShopGump& shop, ShoppingEntry key, int32_t limit, bool layer27,
                    int32_t delta) {
  // limit is what the vendor still offers. From quantity 5, a delta of 10 with limit 12 gives 12,
  // and a delta of -5 gives 0, which removes the entry. The sum is 64-bit, so a large delta cannot
  // wrap.
  auto it = std::find_if(shop.shoppingList.begin(), shop.shoppingList.end(),
                         [&](const ShoppingEntry& e) { return e.serial == key.serial; });
  if (it != shop.shoppingList.end()) {
    int64_t q = int64_t{it->quantity} + delta;
    // Any rise above 1 is pulled back to 1 here; lowering to 0 still takes the other branch and
    // removes the entry.
    if (layer27 && limit > 0 && q > 1) {
      it->quantity = 1;
    } else {
      // A vanished item (limit 0) can still be lowered.
      if (limit > 0 || delta > 0) q = std::min<int64_t>(q, limit);
      // Raising or lowering a listed entry leaves it at 999 or less.
      if (q >= 1000) q = 999;
      if (q > 0) it->quantity = static_cast<uint16_t>(q);
      else RemoveShoppingEntry(shop, static_cast<size_t>(it - shop.shoppingList.begin()));
    }
  } else {
    // An entry not on the list cannot be lowered, and one with nothing on offer cannot be added;
    // the bill then needs no refresh.
    if (delta <= 0 || limit <= 0) return;
    key.quantity = static_cast<uint16_t>(std::min<int64_t>(std::min<int64_t>(delta, limit), 0xFFFF));
    shop.shoppingList.push_back(key);
    if (shop.shoppingList.size() == 1)
      if (CGump* b = shop.bill.Get()) static_cast<CBillGump*>(b)->firstVisible = 0;
  }
  AfterQuantityChange(shop);
}
}  // namespace

void CShopGump::ChangeBuyQuantity(uint8_t layer, uint32_t serial, int32_t delta) {
  const CItem* item = FindVendorItem(layer, serial);
  // An item that has left its container has nothing left to buy.
  const int32_t limit = !item ? 0 : layer == 27 ? 1 : item->amount;
  ShoppingEntry key;
  key.layer = layer;
  key.serial = serial;
  ChangeQuantity(*this, key, limit, layer == 27, delta);
}

// The index goes into the new entry, so the bill can later find name and price without a search.
void CShopGump::ChangeSellQuantity(int32_t index, int32_t delta) {
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) return;
  const SellEntry& e = entries[static_cast<size_t>(index)];
  ShoppingEntry key;
  key.serial = e.serial;
  key.sellIndex = static_cast<uint16_t>(index);
  ChangeQuantity(*this, key, e.amount, false, delta);
}

// Acts on the row chosen by the last press. Shift asks for the item's whole amount in the buy
// form, while other clicks take a step that grows with repeatCounter. The sell form does not look
// at Shift.
void CShopGump::AddSelectedRow(bool shift) {
  if (BillSigning()) return;
  if (!sellForm) {
    if (pressedSerial == 0) return;
    if (shift) {
      const CItem* item = FindVendorItem(pressedLayer, pressedSerial);
      if (item) ChangeBuyQuantity(pressedLayer, pressedSerial, item->amount);
    } else {
      // Counting stops at 100, well past the last threshold of QuantityStepForCount.
      repeatCounter = std::min(repeatCounter + 1, 100);
      ChangeBuyQuantity(pressedLayer, pressedSerial, QuantityStepForCount(repeatCounter));
    }
  } else {
    if (entries.empty()) return;
    repeatCounter = std::min(repeatCounter + 1, 100);
    ChangeSellQuantity(selected, QuantityStepForCount(repeatCounter));
  }
  Redraw();
}

// Brings a listed entry back in line after the vendor's stock changed. Enough stock leaves it
// alone, less stock lowers it with a message, and an item that left its container is taken off.
// Once the list is sent it stays as it was.
void CShopGump::OnVendorItemChanged(CItem* item) {
  if (sellForm || sent || !item) return;
  auto it = std::find_if(shoppingList.begin(), shoppingList.end(),
                         [&](const ShoppingEntry& e) { return e.serial == item->serial; });
  if (it == shoppingList.end()) return;
  CContainerItem* c = ShopContainer(it->layer);
  const bool found = c && item->parent == c;
  // Layer 27 entries are held at one, so a change of amount cannot make them too many.
  if (found && it->layer == 27) return;
  if (found && item->amount >= it->quantity) return;
  if (found) {
    char text[320];
    std::snprintf(text, sizeof text, "%s dropped to quantity (%d).", item->vendorName.c_str(),
                  static_cast<int>(item->amount));
    ShowSystemMessage(0, 0, text);
    // An entry holds at least one: one that drops to none leaves the list,
    // as any entry lowered to nothing does.
    if (item->amount > 0)
      it->quantity = item->amount;
    else
      RemoveShoppingEntry(*this, static_cast<size_t>(it - shoppingList.begin()));
  } else {
    RemoveShoppingEntry(*this, static_cast<size_t>(it - shoppingList.begin()));
    ShowSystemMessage(0, 0, "Item removed from shopping list.");
  }
  AfterQuantityChange(*this);
}

void CShopGump::SendShoppingList() {
  // Set before the packet is built; from now on stock updates for this shop are ignored.
  sent = true;
  PacketBuffer p;
  // A sell line needs only serial and quantity, while a buy line also names the layer the item
  // came from.
  if (sellForm) {
    std::vector<SellLine> lines;
    for (const ShoppingEntry& e : shoppingList) lines.push_back({e.serial, e.quantity});
    BuildSellItems(p, vendorSerial, lines);
  } else {
    std::vector<BuyLine> lines;
    for (const ShoppingEntry& e : shoppingList) lines.push_back({e.layer, e.serial, e.quantity});
    BuildBuyItems(p, vendorSerial, 2, lines);
  }
  SendToMainConnection(p);
}

void CShopGump::ScrollUp() {
  if (BillSigning() || firstVisible <= 0) return;
  --firstVisible;
  // Redraw may pull firstVisible back into range, so the thumb is placed after it. Its range is
  // the last row's index, and at least 1 for short lists.
  Redraw();
  if (thumb) thumb->SetPosition(firstVisible, std::max<int32_t>(static_cast<int32_t>(Rows().size()) - 1, 1));
}

void CShopGump::ScrollDown() {
  if (BillSigning()) return;
  const int32_t n = static_cast<int32_t>(Rows().size());
  // The last row may stand alone at the top, but the list does not scroll beyond it.
  if (firstVisible >= n - 1) return;
  ++firstVisible;
  Redraw();
  if (thumb) thumb->SetPosition(firstVisible, std::max(n - 1, 1));
}

void CShopGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  if (BillSigning()) return;
  const int64_t n = static_cast<int64_t>(Rows().size());
  if (range <= 0 || n == 0) return;
  // Maps the thumb's place to a row: position 94 of 188 with 10 rows gives 5, and 188 gives 10,
  // which is held at 9. The product is 64-bit so it cannot overflow.
  firstVisible = static_cast<int32_t>(std::clamp<int64_t>(int64_t{position} * n / range, 0, n - 1));
  Redraw();
}

// One event moves one row, however many notches it reports.
void CShopGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  if (notches > 0) ScrollUp();
  else if (notches < 0) ScrollDown();
}

// Uses the layout that Redraw draws from, so a click meets the row that is seen. A row at 66 with
// height 44 answers from 66 to 127. The number returned counts from the start of the list, or is
// -1.
int32_t CShopGump::RowAt(int32_t px, int32_t py) const {
  if (px < kShopList.left || px >= kShopList.right || py < kShopList.top || py >= kShopList.bottom)
    return -1;
  // A row's span runs on over the gap that parts it from the next, so the
  // separator between two rows belongs to the upper one.
  for (const ShopRowSpan& s : LayoutShopRows(Rows(), entries, firstVisible))
    if (py >= s.top && py < s.top + s.height + kShopRowGap) return s.row;
  return -1;
}

bool CShopGump::HitTest(int32_t px, int32_t py) { return OpaqueAt(this, px, py) || ChildHit(this, px, py); }

// The press selects and highlights the row at once, but adding to the list waits for the release.
// A second press before HandleMouseTick resets clickState makes it 2.
void CShopGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(0);
  pressX = px;
  pressY = py;
  held = true;
  moved = false;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = clock();
  }
  const int32_t row = RowAt(px, py);
  // Remembered for the whole drag: a press that began on a row does not move the window.
  pressHitRow = row >= 0;
  pressedRow = row;
  if (row < 0) return;
  const std::vector<Row> rows = Rows();
  const Row& r = rows[static_cast<size_t>(row)];
  if (sellForm) {
    selected = r.sellIndex;
  } else {
    pressedSerial = selectedSerial = r.item->serial;
    pressedLayer = r.layer;
  }
  Redraw();
}

void CShopGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!held) return;
  // A move of more than 4 in either direction turns the press into a drag and cancels its clicks,
  // so a slightly shaky double click still counts.
  if (!moved && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
    moved = true;
    clickState = 0;
  }
  if (moved && !pressHitRow) {
    MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
    // The bill is placed from the shop's new position and not moved by the same distance, so the
    // two cannot drift apart.
    if (CGump* b = bill.Get()) b->MoveTo(x + kBillOffsetX, y + kBillOffsetY, 1, nullptr, 1);
  }
}

void CShopGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = false;
  if (moved) {
    moved = false;
  } else if (clickState == 2) {
    // Reset before the action, so that the next press starts a new click.
    clickState = 0;
    if (pressHitRow) AddSelectedRow(shiftHeld());
  }
  if (CapturedGump.Get() == this) CapturedGump.Reset();
}

// A single click acts only after the double-click time has passed, when it can no longer be the
// first half of a double click.
void CShopGump::HandleMouseTick() {
  if (clickState != 1 || clock() - pressTime < platform::GetDisplay().DoubleClickTimeMs()) return;
  clickState = 0;
  if (held) {
    // A long press is treated as a drag, so its release does nothing.
    moved = true;
    return;
  }
  const uint32_t serial = RowSerial(RowAt(pressX, pressY));
  // Last statement on purpose: a target callback may have deleted this window.
  if (serial != 0) SingleClickVendorRow(serial);
}

// Gives 0 for a row that is not there. The bounds are tested again because the rows are rebuilt
// here and may have shrunk.
uint32_t CShopGump::RowSerial(int32_t row) const {
  if (row < 0) return 0;
  const std::vector<Row> rows = Rows();
  if (row >= static_cast<int32_t>(rows.size())) return 0;
  const Row& r = rows[static_cast<size_t>(row)];
  if (r.item) return r.item->serial;
  return r.sellIndex >= 0 && r.sellIndex < static_cast<int32_t>(entries.size())
             ? entries[static_cast<size_t>(r.sellIndex)].serial
             : 0;
}

void CShopGump::HandleMouseOver(int32_t px, int32_t py) {
  ResetCursorForKind(0);
  HoverVendorRow(RowSerial(RowAt(px, py)));
}

void CShopGump::HandleRightButtonUp(int32_t, int32_t) { delete this; }

void CShopGump::Draw(const GumpRect& rect) { CGump::Draw(rect); }

// Hides all row texts, repaints the background, then draws each visible row from the shared layout
// and shows one text view for it.
void CShopGump::Redraw() {
  for (CHtmlGump* t : rowTexts) t->visible = 0;
  GumpImage* image = PaintBackground(this, artId);
  if (!image) return;
  const std::vector<Row> rows = Rows();
  // The stock may have shrunk since the last paint, so the first row is pulled back to the last
  // one left, or to 0.
  if (firstVisible >= static_cast<int32_t>(rows.size())) firstVisible = std::max<int32_t>(0, static_cast<int32_t>(rows.size()) - 1);
  const std::vector<ShopRowSpan> spans = LayoutShopRows(rows, entries, firstVisible);
  // Set after PaintBackground, which provides the image that the art blits write to.
  SetBlitTarget(image->pixels.data(), image->width, image->height);
  int32_t used = 0;
  int32_t yEnd = kShopList.top + 8;
  for (const ShopRowSpan& s : spans) {
    const Row& r = rows[static_cast<size_t>(s.row)];
    if (s.separatorAbove)
      DrawHorizontalStretchedArt(kShopRows.left, s.top - kShopRowGap, 57, *image, SeparatorClip(*image));
    const uint32_t serial = s.facts.serial;
    const uint16_t graphic = s.facts.graphic, hue = s.facts.hue;
    int32_t amount = s.facts.amount;
    // The number shown is what remains after the bill: a stock of 20 with 5 on the list shows 15.
    // This is why changes made in the bill must also redraw the shop.
    for (const ShoppingEntry& e : shoppingList)
      if (e.serial == serial) amount -= e.quantity;
    const bool highlighted = sellForm ? r.sellIndex == selected : serial == selectedSerial;
    const int32_t textHue = highlighted ? 33 : 543;
    const int32_t colour = highlighted ? 0x4800 : 13540;
    // A row beyond the number of text views, or one with no room for text, is still drawn with its
    // art and amount.
    if (s.textHeight > 0 && used < kRowTexts) {
      CHtmlGump* t = rowTexts[used++];
      t->SetRect(kShopRows.left + 60, s.top + 2, kShopTextWidth, s.textHeight);
      t->SetText(s.text, colour);
      t->visible = 1;
    }
    DrawNumberRight(*image, kShopRows.right, kShopRows.left, s.top + s.height - 29, textHue,
                    std::to_string(amount));
    if (const auto* art = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + graphic))) {
      // Art lower than 44 is centred in that height: 20 high starts 12 below the row's top.
      const int32_t top = art->height >= 44 ? s.top : s.top + (44 - art->height) / 2;
      if (hue != 0) {
        // The hue index counts from 0, so hue 5 selects index 4. It is set just before the blit
        // that uses it.
        CurrentHueIndex = hue > 60000 ? 1 : hue - 1;
        BlitRleImageClipped(SpanHueByRed, art, kShopRows, kShopRows.left, top);
      } else {
        BlitRleImageClipped(SpanCopy, art, kShopRows, kShopRows.left, top);
      }
    }
    yEnd = s.top + s.height;
  }
  // A closing strip follows the last row only if that row ends inside the area.
  if (!spans.empty() && yEnd <= kShopRows.bottom)
    DrawHorizontalStretchedArt(kShopRows.left, yEnd, 57, *image, SeparatorClip(*image));
}

// ---- the bill ------------------------------------------------------------------------------

namespace {

struct BillRowSpan {
  int32_t entry = 0;
  int32_t top = 0;
  int32_t height = 0;
  std::u16string text;
};

// The 8-bit name and unit price of a shopping entry, from its sell entry or
// its vendor item; an item no longer there has neither.
void BillEntryFacts(const CShopGump& s, bool sellForm, const ShoppingEntry& e, std::string& name,
                    uint32_t& price) {
  // Cleared first because LayoutBillRows reuses the same variables for each entry, and an entry
  // without an item must not show the previous name.
  name.clear();
  price = 0;
  if (sellForm) {
    if (e.sellIndex < s.entries.size()) {
      name = s.entries[e.sellIndex].name;
      price = s.entries[e.sellIndex].price;
    }
  } else if (const CItem* item = s.FindVendorItem(e.layer, e.serial)) {
    name = item->vendorName;
    price = item->vendorPrice;
  }
}

// The bill's rows from the first visible entry, shared by drawing and hit
// testing: 35 high, or as high as a localised name's text wrapped 100 wide
// when that is taller.
std::vector<BillRowSpan> LayoutBillRows(const CShopGump& s, bool sellForm, int32_t first) {
  std::vector<BillRowSpan> spans;
  const int32_t n = static_cast<int32_t>(s.shoppingList.size());
  std::string name;
  uint32_t price = 0;
  // Rows of height 35 start at 68, 103 and 138. The next would be at 173, past the bottom at 154,
  // so the loop ends.
  for (int32_t i = std::max(first, 0), y = kBillRows.top; i < n && y <= kBillRows.bottom; ++i) {
    const ShoppingEntry& e = s.shoppingList[static_cast<size_t>(i)];
    BillEntryFacts(s, sellForm, e, name, price);
    BillRowSpan span;
    span.entry = i;
    span.top = y;
    span.text = BuildShopRowText(e.serial, name, price);
    span.height = CBillGump::kRowHeight;
    if (MessageNumberOf(name) >= 0)
      span.height = std::max(span.height, RowTextHeight(span.text, kBillTextWidth));
    y += span.height;
    spans.push_back(std::move(span));
  }
  return spans;
}

}  // namespace


CBillGump::CBillGump(int32_t x_, int32_t y_, CShopGump* shop_, bool sell)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0), shop(shop_), sellForm(sell) {
  debugName = "bill gump";
  artId = sell ? kBillSellArt : kBillBuyArt;
  // -1 stands for an empty list, and RowAt then finds no row.
  firstVisible = shop_ && !shop_->shoppingList.empty() ? 0 : -1;
  PaintBackground(this, artId);
  MakeRowTexts(this, rowTexts, kRowTexts);
  thumb = new CThumbGump(236, 66, 1, 154, this, kThumbArt);
  thumb->Link(this, false);
  thumb->SetPosition(0, 1);
  AddRectButton(this, {232, 50, 251, 62}, CButtonGump::kAutoRepeat, &BillScrollUp);
  AddRectButton(this, {232, 156, 251, 171}, CButtonGump::kAutoRepeat, &BillScrollDown);
  AddRectButton(this, {34, 196, 54, 218}, CButtonGump::kPush, &BillAccept);
  AddRectButton(this, {207, 200, 223, 215}, CButtonGump::kPush, &BillClear);
  // Linked without a parent, so the bill is a window of its own and not a child of the shop. The
  // two therefore delete each other through their destructors.
  Link(nullptr);
  ComputeTotal();
  Redraw();
}

CBillGump::~CBillGump() {
  // The mirror of the shop's destructor: both links are cut first, so the shop does not try to
  // delete this bill again.
  if (CGump* s = shop.Get()) {
    shop.Reset();
    static_cast<CShopGump*>(s)->bill.Reset();
    delete s;
  }
}

// Returns the quantity on the list, or 0 when the serial is not on it.
uint32_t CBillGump::FindEntryBySerial(uint32_t serial) const {
  const CGump* s = shop.Get();
  if (!s) return 0;
  for (const ShoppingEntry& e : static_cast<const CShopGump*>(s)->shoppingList)
    if (e.serial == serial) return e.quantity;
  return 0;
}

// Adds up price times quantity from scratch: 3 at 25 and 2 at 10 give 95. An entry whose item or
// sell entry is missing adds 0. The price is held in 64 bits so the product does not wrap.
void CBillGump::ComputeTotal() {
  total = 0;
  const CGump* g = shop.Get();
  if (!g) return;
  const auto* s = static_cast<const CShopGump*>(g);
  for (const ShoppingEntry& e : s->shoppingList) {
    uint64_t price = 0;
    if (sellForm) {
      if (e.sellIndex < s->entries.size()) price = s->entries[e.sellIndex].price;
    } else if (const CItem* i = s->FindVendorItem(e.layer, e.serial)) {
      price = i->vendorPrice;
    }
    total += price * e.quantity;
  }
}

void CBillGump::ScrollUp() {
  CGump* g = shop.Get();
  // The test also covers -1, the value for an empty list.
  if (signing || !g || firstVisible <= 0) return;
  --firstVisible;
  Redraw();
  thumb->SetPosition(firstVisible,
                     std::max<int32_t>(static_cast<int32_t>(static_cast<CShopGump*>(g)->shoppingList.size()) - 1, 1));
}

void CBillGump::ScrollDown() {
  CGump* g = shop.Get();
  if (signing || !g) return;
  const int32_t n = static_cast<int32_t>(static_cast<CShopGump*>(g)->shoppingList.size());
  if (firstVisible < 0 || firstVisible >= n - 1) return;
  ++firstVisible;
  Redraw();
  thumb->SetPosition(firstVisible, std::max(n - 1, 1));
}

void CBillGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  CGump* g = shop.Get();
  if (signing || !g) return;
  const int64_t n = static_cast<int64_t>(static_cast<CShopGump*>(g)->shoppingList.size());
  if (range <= 0 || n == 0) return;
  // The same mapping as the shop's thumb, counted over the entries of the list.
  firstVisible = static_cast<int32_t>(std::clamp<int64_t>(int64_t{position} * n / range, 0, n - 1));
  Redraw();
}

void CBillGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  if (notches > 0) ScrollUp();
  else if (notches < 0) ScrollDown();
}

// Only starts the signature; Update draws it and sends the list at its end. A second press while
// it runs is ignored.
void CBillGump::Accept() {
  if (signing) return;
  signing = true;
  signProgress = 0;
}

void CBillGump::Clear() {
  CGump* g = shop.Get();
  if (signing || !g) return;
  auto* s = static_cast<CShopGump*>(g);
  GumpHandle self(this);
  // Each turn lowers the front entry by its full quantity, for example 5 - 5 = 0, which removes
  // it. This way the total and firstVisible are updated by the usual path. The handle stops the
  // loop if the bill itself goes away.
  while (!s->shoppingList.empty() && self.Get()) {
    // A copy, because the entry is erased from the list during the call below.
    const ShoppingEntry e = s->shoppingList.front();
    if (sellForm) s->ChangeSellQuantity(e.sellIndex, -static_cast<int32_t>(e.quantity));
    else s->ChangeBuyQuantity(e.layer, e.serial, -static_cast<int32_t>(e.quantity));
  }
  // The amounts on offer rise again when entries leave the list, so the shop must be repainted
  // too.
  s->Redraw();
  thumb->SetPosition(0, 1);
}

void CBillGump::ChangeRow(uint32_t serial, bool raise) {
  CGump* g = shop.Get();
  if (signing || !g) return;
  auto* s = static_cast<CShopGump*>(g);
  ShoppingEntry* e = s->FindShoppingEntry(serial);
  if (!e) return;
  repeatCounter = std::min(repeatCounter + 1, 100);
  // The step grows with repeated presses in either direction: the tenth count gives 2 for raise
  // and -2 for lower.
  const int32_t step = QuantityStepForCount(repeatCounter) * (raise ? 1 : -1);
  if (sellForm) s->ChangeSellQuantity(e->sellIndex, step);
  else s->ChangeBuyQuantity(e->layer, e->serial, step);
  // ChangeQuantity has redrawn only the bill; the remaining amounts are painted by the shop.
  s->Redraw();
}

int32_t CBillGump::SignatureWidth() const {
  // The length is bounded by the buffer's size, so a name that fills it without a terminator is
  // still read correctly.
  const size_t n = strnlen(g_CharacterName, sizeof g_CharacterName);
  const std::string_view name(g_CharacterName, n);
  return std::min(AsciiTextWidth(5, static_cast<int32_t>(name.size()), name) + 2, kMaxSignature);
}

// Uncovers the signature 6 columns per call. With a width of 50 the eighth call reaches 48 and the
// ninth 54, which finishes it and sends the list.
void CBillGump::Update() {
  if (!signing) return;
  // An empty name would leave nothing to sign with, so a placeholder is written into the shared
  // name buffer.
  if (g_CharacterName[0] == 0) std::snprintf(g_CharacterName, sizeof g_CharacterName, "NoName");
  const std::string_view name(g_CharacterName, strnlen(g_CharacterName, sizeof g_CharacterName));
  const int32_t w = SignatureWidth();
  const int32_t reached = signProgress + 6;
  signProgress = std::min(reached, w);
  int32_t tw = 0, th = 0, ascent = 0;
  MeasureAsciiText(5, name, tw, th, ascent);
  if (GumpImage* image = FrameImage(0); image && w > 0 && th > 0) {
    // The whole name is drawn into a buffer and its first signProgress columns are copied. Copying
    // starts at column 0 each time, so a repaint of the bill in between does not leave a gap.
    GumpImage buffer(static_cast<uint16_t>(w), static_cast<uint16_t>(th));
    DrawAsciiText(0, ascent, 5, 902, name, buffer.pixels.data(), buffer.width,
                  GumpRect{0, 0, buffer.width, buffer.height});
    for (int32_t row = 0; row < th; ++row)
      for (int32_t col = 0; col < signProgress; ++col) {
        const int32_t dx = 74 + col, dy = 194 + row;
        const uint16_t p = buffer.At(col, row);
        // Zero pixels are skipped, so the bill's background shows between the letters.
        if (p && dx < image->width && dy < image->height) image->At(dx, dy) = p;
      }
  }
  if (reached >= w) {
    // Signing ends before the send, so the windows accept scrolling again once the list is out.
    signing = false;
    if (CGump* s = shop.Get()) static_cast<CShopGump*>(s)->SendShoppingList();
  }
}

// Returns an index into shoppingList, or -1. Rows follow one another without gaps here, unlike in
// the shop.
int32_t CBillGump::RowAt(int32_t px, int32_t py) const {
  const CGump* g = shop.Get();
  if (!g || firstVisible < 0 || px <= kBillRows.left || px >= kBillRows.right) return -1;
  for (const BillRowSpan& s : LayoutBillRows(*static_cast<const CShopGump*>(g), sellForm, firstVisible))
    if (py >= s.top && py < s.top + s.height) return s.entry;
  return -1;
}

bool CBillGump::HitTest(int32_t px, int32_t py) { return OpaqueAt(this, px, py) || ChildHit(this, px, py); }

void CBillGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // The shop is raised first and the bill after it, so the bill ends up on top of the pair.
  if (CGump* s = shop.Get()) s->BringToFront(0);
  BringToFront(0);
  pressX = px;
  pressY = py;
  held = true;
  moved = false;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = CShopGump::clock();
  }
}

void CBillGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!held) return;
  if (!moved && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
    moved = true;
    clickState = 0;
  }
  // Unlike the shop, the bill can be dragged by its rows as well. The shop follows at the fixed
  // offset.
  if (moved) {
    MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
    if (CGump* s = shop.Get()) s->MoveTo(x - kBillOffsetX, y - kBillOffsetY, 1, nullptr, 1);
  }
}

void CBillGump::HandleLeftButtonUp(int32_t, int32_t) {
  held = false;
  moved = false;
  // A second click on the bill has no action of its own; it only ends the click sequence.
  if (clickState == 2) clickState = 0;
  if (CapturedGump.Get() == this) CapturedGump.Reset();
}

void CBillGump::HandleRightButtonUp(int32_t, int32_t) { delete this; }

uint32_t CBillGump::RowSerial(int32_t row) const {
  const CGump* g = shop.Get();
  if (!g || row < 0) return 0;
  const auto& list = static_cast<const CShopGump*>(g)->shoppingList;
  return row < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(row)].serial : 0;
}

// The same waiting rule as in the shop, but a single click here pins the item's properties without
// answering a target cursor.
void CBillGump::HandleMouseTick() {
  if (clickState != 1 || CShopGump::clock() - pressTime < platform::GetDisplay().DoubleClickTimeMs())
    return;
  clickState = 0;
  if (held) {
    moved = true;
    return;
  }
  if (const uint32_t serial = RowSerial(RowAt(pressX, pressY)); serial != 0)
    ShowItemProperties(serial, true, 1);
}

void CBillGump::HandleMouseOver(int32_t px, int32_t py) {
  ResetCursorForKind(0);
  HoverVendorRow(RowSerial(RowAt(px, py)));
}

// The thumb draws over the whole redraw area; every other child (the row
// texts and row buttons) stays inside the list.
void CBillGump::Draw(const GumpRect& rect) {
  if (const GumpImage* image = FrameImage(0)) {
    int32_t sx = 0, sy = 0;
    LocalToScreen(sx, sy);
    const GumpRect r{sx, sy, sx + image->width, sy + image->height};
    if (RectsOverlapStrict(r, rect))
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                   image->height, sx, sy, rect);
  }
  int32_t lx = kBillList.left, ly = kBillList.top;
  LocalToScreen(lx, ly);
  // The redraw area cut down to the list, in screen coordinates. If nothing is left, only the
  // thumb is drawn.
  const GumpRect list{std::max(rect.left, lx), std::max(rect.top, ly),
                      std::min(rect.right, lx + (kBillList.right - kBillList.left)),
                      std::min(rect.bottom, ly + (kBillList.bottom - kBillList.top))};
  // Goes from the last child to the first, so earlier children are painted over later ones. The
  // previous link is read before the child draws.
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    CGump* p = c->prev;
    if (c == thumb) c->Draw(rect);
    else if (list.left < list.right && list.top < list.bottom) c->Draw(list);
    c = p;
  }
}

// Repaints the background, the visible rows and the sums, then matches the row buttons to the
// entries. total is printed as it stands, so ComputeTotal has to run before it when the list has
// changed.
void CBillGump::Redraw() {
  for (CHtmlGump* t : rowTexts) t->visible = 0;
  GumpImage* image = PaintBackground(this, artId);
  CGump* g = shop.Get();
  if (!image || !g) return;
  auto* s = static_cast<CShopGump*>(g);
  const int32_t n = static_cast<int32_t>(s->shoppingList.size());
  // An empty list gives -1, and the next line turns -1 back into 0 once there are entries.
  if (firstVisible >= n) firstVisible = n - 1;
  if (firstVisible < 0 && n > 0) firstVisible = 0;
  const std::vector<BillRowSpan> spans = LayoutBillRows(*s, sellForm, firstVisible);
  int32_t used = 0;
  for (const BillRowSpan& span : spans) {
    const ShoppingEntry& e = s->shoppingList[static_cast<size_t>(span.entry)];
    DrawNumberRight(*image, 44, kBillRows.left, span.top + 4, 543, std::to_string(e.quantity));
    if (used < kRowTexts) {
      CHtmlGump* t = rowTexts[used++];
      t->SetRect(54, span.top, 130, span.height);
      t->SetText(span.text, 13540);
      t->visible = 1;
    }
  }
  // Only the buy form shows the player's gold beside the total.
  if (sellForm) {
    DrawNumberAt(*image, 188, 172, 902, std::to_string(total));
  } else {
    DrawNumberAt(*image, 70, 171, 902, std::to_string(total));
    DrawNumberAt(*image, 188, 171, 902, std::to_string(s->gold));
  }
  // Row buttons: shown for the entries in view, hidden (never deleted) for
  // the rest.
  std::vector<uint32_t> shown;
  // Runs over every entry from the first visible one to the end, beyond those laid out, so that
  // buttons of entries that moved out of view are hidden.
  for (int32_t i = std::max(firstVisible, 0); i < n; ++i) {
    const size_t k = static_cast<size_t>(i - std::max(firstVisible, 0));
    // The pair sits 8 below its row's top; entries past the last row hide theirs.
    const int32_t y = k < spans.size() ? spans[k].top + 8 : kBillRows.bottom + 1;
    const uint32_t serial = s->shoppingList[static_cast<size_t>(i)].serial;
    // Buttons are kept per serial and reused, so an entry that scrolls back into view gets the
    // same pair.
    auto it = std::find_if(rowButtons.begin(), rowButtons.end(),
                           [&](const RowButtons& r) { return r.serial == serial; });
    if (it == rowButtons.end()) {
      RowButtons r;
      r.serial = serial;
      auto* up = new CButtonGump(kBillList.right - 42, y, 0, CButtonGump::kAutoRepeat, 0, &BillRaise, 55, 0, 0);
      auto* down = new CButtonGump(kBillList.right - 22, y, 0, CButtonGump::kAutoRepeat, 0, &BillLower, 56, 0, 0);
      for (CButtonGump* b : {up, down}) {
        // The serial travels in the button's id; BillRaise and BillLower read it back from
        // pressedButtonId.
        b->idValue = static_cast<int32_t>(serial);
        b->storeId = 1;
        b->Link(this, false);
      }
      r.raise = up;
      r.lower = down;
      rowButtons.push_back(r);
      // push_back may have moved the storage, so the iterator is taken again.
      it = rowButtons.end() - 1;
    }
    for (CGump* b : {it->raise.Get(), it->lower.Get()}) {
      if (!b) continue;
      if (y <= kBillRows.bottom) {
        b->y = y;
        // The button is cut at the list's bottom: at 146 only 154 - 146 = 8 of its 17 rows remain.
        b->height = std::min(17, kBillRows.bottom - y);
        b->visible = 1;
      } else {
        b->visible = 0;
      }
    }
    shown.push_back(serial);
  }
  // Catches entries scrolled off the top or taken off the list. Their buttons are hidden and not
  // deleted, since this redraw can run from inside the callback of one of these very buttons.
  for (RowButtons& r : rowButtons)
    if (std::find(shown.begin(), shown.end(), r.serial) == shown.end())
      for (CGump* b : {r.raise.Get(), r.lower.Get()})
        if (b) b->visible = 0;
}

// ---- services ------------------------------------------------------------------------------

void SetShopWindowsGold(uint32_t gold) {
  // The gold is stored in the shop and shown by its bill, so each bill is reached through its shop
  // and repainted.
  for (CGump* g = TopLevelHead(); g; g = g->next) {
    if (!IsValidObject(g)) break;
    if (!g->IsShopGump()) continue;
    static_cast<CShopGump*>(g)->gold = gold;
    if (CGump* b = static_cast<CShopGump*>(g)->bill.Get()) static_cast<CBillGump*>(b)->Redraw();
  }
}

namespace {

// Handles are collected first because work on one shop may close windows, which would break a walk
// over the live list. A shop deleted meanwhile shows up as an empty handle.
std::vector<GumpHandle> OpenShops() {
  std::vector<GumpHandle> shops;
  for (CGump* g = TopLevelHead(); g; g = g->next) {
    if (!IsValidObject(g)) break;
    if (g->IsShopGump()) shops.emplace_back(g);
  }
  return shops;
}

}  // namespace

// A null vendor means that every open shop is told. Shops that have sent their list are skipped.
void NotifyShopWindowsOfVendorItem(CItem* item, const CWorldObject* vendor) {
  if (!item) return;
  for (GumpHandle& h : OpenShops()) {
    auto* shop = static_cast<CShopGump*>(h.Get());
    if (!shop || shop->sent || (vendor && shop->vendor.Get() != vendor)) continue;
    shop->OnVendorItemChanged(item);
    // The handle is asked again, because handling the change may have closed the window.
    if (h.Get()) shop->Redraw();
  }
}

void NotifyShopWindowsOfVendorItem(CItem* item) { NotifyShopWindowsOfVendorItem(item, nullptr); }

void RedrawShopWindows() {
  for (GumpHandle& h : OpenShops()) {
    auto* shop = static_cast<CShopGump*>(h.Get());
    if (!shop) continue;
    shop->Redraw();
    if (CGump* b = shop->bill.Get()) static_cast<CBillGump*>(b)->Redraw();
  }
}

// True when an open shop offers the serial or its bill lists it. Asking the bill as well finds
// entries that the shop's own lookup does not cover, such as those from layer 27.
bool ShopWindowsList(uint32_t serial) {
  for (GumpHandle& h : OpenShops()) {
    auto* shop = static_cast<CShopGump*>(h.Get());
    if (!shop) continue;
    if ((shop->FindEntryBySerial(serial) & 0xFFFF) != 0) return true;
    if (CGump* b = shop->bill.Get(); b && (static_cast<CBillGump*>(b)->FindEntryBySerial(serial) & 0xFFFF) != 0)
      return true;
  }
  return false;
}

// Until this has run, the gump factory has no creator for its shop row.
void RegisterShopWindowCreator() { RegisterGumpCreator(GumpFactoryRow::kShop, &CreateShopWindow); }
