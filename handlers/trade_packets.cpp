// Server packets of trading, vendors, books, bulletin boards and maps: they
// find their objects by serial and open or fill the matching windows.
//
// Texts are decoded within their fields and cut to the window's fields;
// counted lists stop at the packet end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/remap.h"
#include "core/session.h"
#include "core/text.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/handler_reading.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "ui/controls.h"
#include "ui/gump_manager.h"
#include "view/speech.h"
#include "windows/object_windows.h"
#include "world/world_objects.h"

namespace {

using namespace handler_reading;

CMobile* FindMobile(uint32_t serial) {
  CItem* o = FindObjectBySerial(serial);
  return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

CContainerItem* FindContainer(uint32_t serial) {
  CItem* o = FindObjectBySerial(serial);
  return o && o->IsContainer() ? static_cast<CContainerItem*>(o) : nullptr;
}

// Every top-level window that passes the test, collected first so that
// deleting one does not disturb the walk.
template <typename Test>
std::vector<CGump*> TopLevelWindows(Test test) {
  std::vector<CGump*> found;
  for (CGump* g = TopLevelHead(); g; g = g->next) {
    // An invalid entry ends the walk, as its next pointer cannot be relied on; windows found
    // before it are still returned.
    if (!IsValidObject(g)) break;
    if (test(g)) found.push_back(g);
  }
  return found;
}

template <typename Test>
CGump* FirstTopLevelWindow(Test test) {
  const std::vector<CGump*> found = TopLevelWindows(test);
  return found.empty() ? nullptr : found.front();
}

// UTF-8 from a field (up to its first NUL) into at most maxChars units,
// without control characters.
std::u16string DecodeUtf8Field(std::span<const uint8_t> field, size_t maxChars) {
  std::string bytes;
  for (uint8_t b : field) {
    if (b == 0) break;
    bytes.push_back(static_cast<char>(b));
  }
  // The extra unit is room for the terminator, and the NUL filling ends the loop below even if
  // nothing is converted. Control characters are dropped after the cut to maxChars, so they use up
  // room, and the result can be shorter than the limit although more text followed.
  std::vector<char16_t> units(maxChars + 1, u'\0');
  Utf8ToWide(units.data(), bytes.c_str(), units.size());
  std::u16string out;
  for (char16_t u : units) {
    if (u == 0) break;
    if (u >= 0x20) out.push_back(u);
  }
  return out;
}

std::string_view AsChars(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A text of a byte length and its UTF-8 bytes; false at the packet end.
bool ReadShortText(Packet packet, size_t& pos, size_t maxChars, std::u16string& out) {
  uint8_t length = 0;
  std::span<const uint8_t> bytes;
  if (!ReadUInt8(packet, pos, length) || !ReadBytesInPlace(packet, pos, bytes, length))
    return false;
  out = DecodeUtf8Field(bytes, maxChars);
  return true;
}

CTradeGump* FindTradeWindow(uint32_t container) {
  return static_cast<CTradeGump*>(FirstTopLevelWindow([container](CGump* g) {
    // The type test must come before the cast. Either of the two containers identifies the window,
    // so callers need not know which one a packet names.
    if (!g->IsTradeGump()) return false;
    const CTradeGump* t = static_cast<const CTradeGump*>(g);
    return t->firstContainer == container || t->secondContainer == container;
  }));
}

void SetTradeCheck(CToggleControlGump* box, bool on) {
  if (!box || !IsValidObject(box)) return;
  box->checked = on ? 1 : 0;
  box->Redraw();
}

}  // namespace

// ---- secure trade 0x6F -------------------------------------------------------------------

void HandleSecureTradePacket(Packet packet) {
  size_t pos = 0;
  uint8_t action = 0;
  // What the three numbers mean depends on the action. To open, they are the partner and the two
  // containers; to close, only the first counts, and it is a container; for the check boxes, the
  // first is a container and the others are the two states.
  uint32_t first = 0, second = 0, third = 0;
  if (!ReadUInt8(packet, pos, action) || !ReadUInt32BE(packet, pos, first) ||
      !ReadUInt32BE(packet, pos, second) || !ReadUInt32BE(packet, pos, third))
    return;
  switch (action) {
    case 0: {
      CMobile* partner = FindMobile(first);
      if (!partner) return;
      // A trade from an ignored mobile opens no window: it is answered with action 1 on the second
      // serial, the same number that closes a window when it arrives here.
      if (IsIgnored(first)) {
        PacketBuffer p;
        BuildSecureTradeAction(p, 1, second, 0);
        SendToMainConnection(p);
        return;
      }
      std::string name;
      // The name is optional. If the present byte is missing or 0, or fewer than 30 bytes follow
      // it, the window opens with an empty name.
      uint8_t present = 0;
      std::span<const uint8_t> field;
      if (ReadUInt8(packet, pos, present) && present &&
          ReadBytesInPlace(packet, pos, field, 30))
        name = CleanServerText(AsChars(field), 29);
      CTradeGump* trade = new CTradeGump(partner, second, third, name);
      trade->Link(nullptr);
      break;
    }
    case 1: {
      if (!FindContainer(first)) return;
      if (CTradeGump* trade = FindTradeWindow(first)) delete trade;
      break;
    }
    case 2: {
      if (!FindContainer(first)) return;
      CTradeGump* trade = FindTradeWindow(first);
      if (!trade) return;
      SetTradeCheck(trade->checkBoxes[0], second != 0);
      SetTradeCheck(trade->checkBoxes[1], third != 0);
      break;
    }
    default: break;
  }
}

// ---- vendors ----------------------------------------------------------------------------

void HandlePriceListPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint8_t count = 0;
  if (!ReadUInt32BE(packet, pos, serial) || serial == 0) return;
  CContainerItem* container = FindContainer(serial);
  if (!container) return;
  // Old prices and names are wiped before the count is read, so items that the packet does not
  // reach end up with price 0 and no name rather than stale ones.
  for (CItem* i = container->contents; i; i = i->contentNext) {
    i->vendorPrice = 0;
    i->vendorName.clear();
  }
  if (!ReadUInt8(packet, pos, count)) return;
  CItem* item = container->contents;
  // The entries carry no item serials: the first belongs to the first item of the contents, the
  // second to the next, and so on, so the contents must be in the order the server used. The walk
  // ends at the shorter of the two lists.
  for (uint8_t n = 0; n < count && item; ++n, item = item->contentNext) {
    uint32_t price = 0;
    uint8_t length = 0;
    std::span<const uint8_t> name;
    if (!ReadUInt32BE(packet, pos, price) || !ReadUInt8(packet, pos, length) ||
        !ReadBytesInPlace(packet, pos, name, length))
      break;
    // Reached only when the whole entry has been read, so price and name stay in step. A length of
    // 5 keeps four bytes as the name; a length of 0 or 1 leaves it empty.
    item->vendorPrice = price;
    // The last byte is the terminator, whatever it holds.
    if (length > 1) item->vendorName = CleanServerText(AsChars(name.first(length - 1u)), 255);
  }
}

void HandleSellListPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t count = 0;
  if (!ReadUInt32BE(packet, pos, serial) || serial == 0 || !ReadUInt16BE(packet, pos, count) ||
      count == 0)
    return;
  std::vector<SellEntry> entries;
  for (uint16_t n = 0; n < count; ++n) {
    SellEntry e;
    uint16_t length = 0;
    std::span<const uint8_t> name;
    // An entry cut off by the packet end is dropped, and the window still opens with those read
    // before it.
    if (!ReadUInt32BE(packet, pos, e.serial) || !ReadUInt16BE(packet, pos, e.graphic) ||
        !ReadUInt16BE(packet, pos, e.hue) || !ReadUInt16BE(packet, pos, e.amount) ||
        !ReadUInt16BE(packet, pos, e.price) || !ReadUInt16BE(packet, pos, length) ||
        !ReadBytesInPlace(packet, pos, name, length))
      break;
    if (g_ArtDefRemap) {
      // Item graphics are keyed 0x4000 higher in the remap table, so the offset is added for the
      // search and taken off the result: 0x0100 is looked up as 0x4100, and an answer of 0x4200
      // becomes 0x0200. The entry's own hue is used only where the server sent hue 0.
      if (const DefRemapEntry* r = g_ArtDefRemap->FindEntry(e.graphic + 0x4000)) {
        if (e.hue == 0) e.hue = static_cast<uint16_t>(r->trailing);
        e.graphic = static_cast<uint16_t>((g_ArtDefRemap->Lookup(e.graphic + 0x4000, 0) - 0x4000) &
                                          0xFFFF);
      }
    }
    e.name = CleanServerText(AsChars(name), 255);
    entries.push_back(std::move(e));
  }
  CMobile* vendor = FindMobile(serial);
  if (!vendor) return;
  // An open shop of the same vendor is deleted before the new one is made; a window of another
  // kind found for the vendor is left open.
  if (CGump* open = FindGumpForObject(vendor, false, true, TopLevelHead(), false))
    if (IsValidObject(open) && open->IsShopGump()) delete open;
  CShopGump* shop = new CShopGump(100, 0, vendor, static_cast<int32_t>(entries.size()), entries);
  shop->Link(nullptr);
  if (CGump* bill = shop->bill.Get()) bill->BringToFront(0);
}

void HandleBuyFinishedPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint8_t flag = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt8(packet, pos, flag)) return;
  CItem* vendor = FindObjectBySerial(serial);
  if (!vendor || flag > 1) return;
  const std::vector<CGump*> shops = TopLevelWindows(
      [vendor](CGump* g) { return g->IsShopGump() && g->owner.Get() == vendor; });
  for (CGump* g : shops) {
    // Deleting one shop may take others with it, so each collected pointer is tested again before
    // use.
    if (!IsValidObject(g)) continue;
    CShopGump* shop = static_cast<CShopGump*>(g);
    if (flag == 1) {
      // The purchase is answered: the bill starts empty for the next one.
      shop->sent = false;
      shop->shoppingList.clear();
      shop->Redraw();
      if (CGump* bill = shop->bill.Get()) {
        auto* b = static_cast<CBillGump*>(bill);
        b->firstVisible = -1;
        // The total follows the emptied list, or the bill still asks for gold.
        b->ComputeTotal();
        b->Redraw();
      }
    } else {
      // Has to be set before the delete, the last moment at which the window can still learn who
      // closed it.
      shop->closedByServer = true;
      delete shop;
    }
  }
}

// ---- books --------------------------------------------------------------------------------

namespace {


void TakeBookHeader(Packet packet, int32_t form) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint8_t writable = 0, second = 0;
  uint16_t pages = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt8(packet, pos, writable) ||
      !ReadUInt8(packet, pos, second) || !ReadUInt16BE(packet, pos, pages))
    return;
  std::span<const uint8_t> titleBytes, authorBytes;
  // Form 1 has fixed fields of 60 and 30 bytes; the other form puts a 16-bit length before each
  // text. The spans point into the packet and are decoded only after the book has been found.
  if (form == 1) {
    if (!ReadBytesInPlace(packet, pos, titleBytes, 60) ||
        !ReadBytesInPlace(packet, pos, authorBytes, 30))
      return;
  } else {
    uint16_t length = 0;
    if (!ReadUInt16BE(packet, pos, length) || !ReadBytesInPlace(packet, pos, titleBytes, length) ||
        !ReadUInt16BE(packet, pos, length) || !ReadBytesInPlace(packet, pos, authorBytes, length))
      return;
  }
  CItem* book = FindObjectBySerial(serial);
  if (!book) return;
  const std::u16string title = DecodeUtf8Field(titleBytes, CBookGump::kTitleChars);
  const std::u16string author = DecodeUtf8Field(authorBytes, CBookGump::kAuthorChars);
  // A book that is already open gets just the new title and author; the page count, the writable
  // flag and the second byte are used only for a new window.
  if (CBookGump* open = FindBookWindow(book)) {
    open->UpdateHeader(title, author);
    return;
  }
  CBookGump* window =
      new CBookGump(0, 0, 510, book, title, author, pages, writable != 0, second, form);
  window->Link(nullptr);
}

}  // namespace

void HandleBookHeaderPacket(Packet packet) { TakeBookHeader(packet, 1); }
void HandleBookHeaderLongPacket(Packet packet) { TakeBookHeader(packet, 2); }

void HandleBookPagesPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t pageCount = 0;
  if (!ReadUInt32BE(packet, pos, serial)) return;
  CItem* book = FindObjectBySerial(serial);
  if (!book) return;
  CBookGump* window = FindBookWindow(book);
  if (!window || !ReadUInt16BE(packet, pos, pageCount)) return;
  for (uint16_t p = 0; p < pageCount; ++p) {
    uint16_t number = 0, lines = 0;
    if (!ReadUInt16BE(packet, pos, number) || !ReadUInt16BE(packet, pos, lines)) break;
    // Every line is read; those past a page's 20 are dropped.
    std::vector<std::u16string> kept;
    // When the packet ends inside a page, the lines read so far are still stored, and this flag
    // then stops the outer loop.
    bool ended = false;
    for (uint16_t l = 0; l < lines; ++l) {
      std::string_view text;
      if (!ReadCString(packet, pos, text)) {
        ended = true;
        break;
      }
      // Skips only the storing: the text has been read, so pos stands at the next line and the
      // following page starts in the right place.
      if (l >= CBookGump::kPageLines) continue;
      kept.push_back(DecodeUtf8Field(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
          CBookGump::kLineChars));
    }
    // A window closed by an earlier page's redraw takes nothing more.
    if (!IsValidObject(window) || FindBookWindow(book) != window) return;
    window->StorePage(number, kept);
    if (ended) break;
  }
}

// ---- bulletin boards -----------------------------------------------------------------------

void HandleBulletinBoardPacket(Packet packet) {
  // Action 0 opens a board, 1 adds the line of one message to it and 2 brings a message's full
  // text. Actions 1 and 2 share the message serial and three short texts; only action 1 has a
  // parent serial between them.
  size_t pos = 0;
  uint8_t action = 0;
  uint32_t boardSerial = 0;
  if (!ReadUInt8(packet, pos, action) || !ReadUInt32BE(packet, pos, boardSerial)) return;
  if (action == 0) {
    std::span<const uint8_t> nameBytes;
    if (!ReadBytesInPlace(packet, pos, nameBytes, 30)) return;
    CItem* board = FindObjectBySerial(boardSerial);
    if (!board) return;
    CGump* open = FirstTopLevelWindow(
        [board](CGump* g) { return g->IsBulletinBoardGump() && g->owner.Get() == board; });
    if (open) {
      open->BringToFront(0);
      open->ClampToScreen();
      return;
    }
    const std::u16string name = DecodeUtf8Field(nameBytes, CBulletinBoardGump::kNameChars);
    (new CBulletinBoardGump(board, name))->Link(nullptr);
    return;
  }
  if (action != 1 && action != 2) return;
  // Any body ends the request in flight, even a short one or one for a
  // vanished message.
  if (action == 2) g_BulletinRequestPending = false;
  uint32_t messageSerial = 0;
  if (!ReadUInt32BE(packet, pos, messageSerial)) return;
  uint32_t parentSerial = 0;
  if (action == 1 && !ReadUInt32BE(packet, pos, parentSerial)) return;
  std::u16string poster, subject, time;
  if (!ReadShortText(packet, pos, CBBMsgGump::kPosterChars, poster) ||
      !ReadShortText(packet, pos, CBBMsgGump::kSubjectChars, subject) ||
      !ReadShortText(packet, pos, CBBMsgGump::kTimeChars, time))
    return;
  if (action == 1) {
    CContainerItem* board = FindContainer(boardSerial);
    CItem* message = FindObjectBySerial(messageSerial);
    if (!board || !message) return;
    CGump* window = FirstTopLevelWindow(
        [board](CGump* g) { return g->IsBulletinBoardGump() && g->owner.Get() == board; });
    if (!window) return;
    // A parent serial of 0, or one that is not known, gives null; the line is added all the same.
    CItem* parent = parentSerial ? FindObjectBySerial(parentSerial) : nullptr;
    static_cast<CBulletinBoardGump*>(window)->AddMessageLine(message, parent, poster, subject,
                                                             time);
    return;
  }
  CItem* message = FindObjectBySerial(messageSerial);
  if (!message) return;
  uint16_t unused = 0;
  uint8_t pairs = 0, lineCount = 0;
  // These words and the counted 32-bit values are read only to move pos to the lines. The results
  // of the first two reads are ignored, and a packet that ends here still opens a window, with no
  // body lines.
  ReadUInt16BE(packet, pos, unused);
  ReadUInt16BE(packet, pos, unused);
  if (ReadUInt8(packet, pos, pairs))
    for (uint8_t i = 0; i < pairs; ++i) {
      uint32_t pair = 0;
      if (!ReadUInt32BE(packet, pos, pair)) break;
    }
  // The packet names no parent for action 2, so the one held in g_BulletinRequestParent is used.
  CBBMsgGump* window =
      new CBBMsgGump(message, g_BulletinRequestParent, poster, subject, time, false);
  if (ReadUInt8(packet, pos, lineCount)) {
    for (uint8_t l = 0; l < lineCount; ++l) {
      uint8_t length = 0;
      std::span<const uint8_t> bytes;
      if (!ReadUInt8(packet, pos, length) || !ReadBytesInPlace(packet, pos, bytes, length)) break;
      if (l >= CBBMsgGump::kMaxBodyLines) continue;
      // The length counts the NUL; a length of 0 is an empty line.
      const size_t chars = length > 0 ? length - 1u : 0u;
      window->AddBodyLine(DecodeUtf8Field(bytes.first(chars), chars));
    }
  }
  window->RenderText();
  window->Link(nullptr);
}

// ---- maps ----------------------------------------------------------------------------------

void HandleMapGumpPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint16_t art = 0;
  uint16_t values[6] = {};
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt16BE(packet, pos, art)) return;
  // All six words must be present, or no window opens; the last two are the area's sizes tested
  // below.
  for (uint16_t& v : values)
    if (!ReadUInt16BE(packet, pos, v)) return;
  CItem* item = FindObjectBySerial(serial);
  if (!item || !item->IsMapItem() || art < 5021) return;
  // The area sizes the window and its count buffer: nothing opens for an
  // empty one or one beyond the screen buffer.
  if (!IsAcceptableCourseArea(values[4], values[5])) return;
  (new CCourseGump(0, 0, art, static_cast<CMapItem*>(item), values))->Link(nullptr);
}

void HandleMapPinPacket(Packet packet) {
  size_t pos = 0;
  uint32_t serial = 0;
  uint8_t action = 0, pin = 0;
  uint16_t x = 0, y = 0;
  if (!ReadUInt32BE(packet, pos, serial) || !ReadUInt8(packet, pos, action) ||
      !ReadUInt8(packet, pos, pin) || !ReadUInt16BE(packet, pos, x) ||
      !ReadUInt16BE(packet, pos, y))
    return;
  // The packet's positions are shifted by a fixed 24 and 31, so 100, 50 becomes 124, 81. The sum
  // wraps at 16 bits.
  x = static_cast<uint16_t>(x + 24);
  y = static_cast<uint16_t>(y + 31);
  CItem* item = FindObjectBySerial(serial);
  if (!item || !item->IsMapItem()) return;
  CMapItem* map = static_cast<CMapItem*>(item);
  // Pins are changed only while the map's window is open; without it the packet is dropped before
  // EditPins is reached.
  CGump* g = map->mapWindow.Get();
  if (!g || !IsValidObject(g) || !g->IsCourseGump()) return;
  CCourseGump* course = static_cast<CCourseGump*>(g);
  // Actions 1 to 5 go to EditPins, and the map is rendered again afterwards to show the result.
  // For action 7 the pin byte is no pin but the edit switch, with 1 as on. Action 6 and those
  // above 8 do nothing.
  if (action >= 1 && action <= 5) {
    map->EditPins(action, pin, x, y);
    course->RenderMap();
  } else if (action == 7) {
    course->editMode = pin == 1;
    course->UpdateEditControls();
  } else if (action == 8) {
    ShowSystemMessage(0, 3, "Request to edit denied.");
  }
}
