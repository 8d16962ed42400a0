// The windows of trading, buying and selling, books, bulletin boards and
// maps, with the state the server's packets write into them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gump.h"

class CItem;
class CMapItem;
class CMobile;
class CToggleControlGump;

// ---- trading -------------------------------------------------------------------------------

class CTradeGump : public CGump {
 public:
  // The trade with a partner over the two trade containers.
  CTradeGump(CMobile* partner, uint32_t firstContainer, uint32_t secondContainer,
             std::string_view partnerName);
  ~CTradeGump() override;
  bool IsTradeGump() const override { return true; }

  uint32_t partnerSerial = 0;
  uint32_t firstContainer = 0;
  uint32_t secondContainer = 0;
  std::string partnerName;
  // The player's and the partner's acceptance boxes.
  CToggleControlGump* checkBoxes[2] = {};
};

// ---- buying and selling --------------------------------------------------------------------

struct SellEntry {
  uint32_t serial = 0;
  uint16_t graphic = 0;
  uint16_t hue = 0;
  uint16_t amount = 0;
  uint16_t price = 0;
  std::string name;
};

class CShopGump;

class CBillGump : public CGump {
 public:
  explicit CBillGump(CShopGump* shop);
  ~CBillGump() override;
  bool IsBillGump() const override { return true; }
  void Redraw();
};

class CShopGump : public CGump {
 public:
  // The sell form: the player's items the vendor would buy.
  CShopGump(int32_t x, int32_t y, CMobile* vendor, int32_t count,
            std::span<const SellEntry> entries);
  ~CShopGump() override;
  bool IsShopGump() const override { return true; }
  CGump* ShopPartner() const override { return bill.Get(); }

  bool sellForm = false;
  std::vector<SellEntry> entries;
  // The lines the player chose, until the purchase goes through.
  std::vector<uint32_t> purchases;
  // Set before the server's close deletes the window: it then sends nothing.
  bool closedByServer = false;
  GumpHandle bill;
  void Redraw();
};

// ---- books ---------------------------------------------------------------------------------

class CBookGump : public CGump {
 public:
  static constexpr int kTitleChars = 59;
  static constexpr int kAuthorChars = 29;
  static constexpr int kPageLines = 20;
  static constexpr int kLineChars = 79;
  // A writable book holds at most this many pages.
  static constexpr int kMaxPages = 256;
  struct Page {
    char16_t lines[kPageLines][kLineChars + 1] = {};
    int32_t lineCount = 0;
  };

  // Form 1 for the short header, 2 for the long one.
  CBookGump(int32_t x, int32_t y, int32_t art, CItem* book, std::u16string_view title,
            std::u16string_view author, uint16_t pageCount, bool writable, uint8_t secondFlag,
            int32_t form);
  ~CBookGump() override;
  bool IsBookGump() const override { return true; }

  char16_t title[kTitleChars + 1] = {};
  char16_t author[kAuthorChars + 1] = {};
  int32_t titleEditPosition = 0;
  int32_t authorEditPosition = 0;
  bool writable = false;
  uint8_t secondFlag = 0;
  int32_t form = 1;
  int32_t pageCount = 0;
  // The first of the two pages in view (1-based).
  int32_t firstVisiblePage = 1;
  // Every page of a writable book; the two in view of a read-only one.
  std::vector<Page> pages;
  void Redraw();
};

// ---- bulletin boards -----------------------------------------------------------------------

class CBulletinBoardGump : public CGump {
 public:
  static constexpr int kNameChars = 31;
  CBulletinBoardGump(CItem* board, std::u16string_view name);
  ~CBulletinBoardGump() override;
  bool IsBulletinBoardGump() const override { return true; }

  std::u16string name;
  // One summary line; `parent` is null for a thread's first message.
  void AddMessageLine(CItem* message, CItem* parent, std::u16string_view poster,
                      std::u16string_view subject, std::u16string_view time);
};

class CBBMsgGump : public CGump {
 public:
  static constexpr int kPosterChars = 29;
  static constexpr int kSubjectChars = 79;
  static constexpr int kTimeChars = 79;
  static constexpr int kMaxBodyLines = 80;
  CBBMsgGump(CItem* message, std::string_view playerPosterName, std::u16string_view poster,
             std::u16string_view subject, std::u16string_view time);
  ~CBBMsgGump() override;
  bool IsBBMsgGump() const override { return true; }

  std::u16string poster, subject, time;
  std::vector<std::u16string> bodyLines;
  void AddBodyLine(std::u16string_view line);
  void RenderText();
};

// ---- maps ----------------------------------------------------------------------------------

class CCourseGump : public CGump {
 public:
  // `values` are the world rectangle and the window size, in wire order.
  CCourseGump(int32_t x, int32_t y, int32_t art, CMapItem* map, const uint16_t (&values)[6]);
  ~CCourseGump() override;
  bool IsCourseGump() const override { return true; }

  uint16_t values[6] = {};
  bool editMode = false;
  void RenderMap();
  // The edit button takes the art of the current mode and is centred
  // again; the pin controls follow the mode.
  void UpdateEditControls();
};
