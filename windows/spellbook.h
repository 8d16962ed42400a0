// The spellbook window: index spreads list the book's spells by circle,
// each spell has a page of its own; a click on a name turns to its page, a
// double click casts it, and a page icon drags out as a spell icon. The
// combat-ability book shares its tabs, minimise button and turning.
#pragma once

#include <cstdint>

#include "windows/object_windows.h"

class CButtonGump;

// The initials of a kind 1 spell's words, drawn on its page; empty for
// any other id.
const char* SpellWordInitials(int32_t spellId);

class CSpellbookGump : public CBookGump {
 public:
  static constexpr int32_t kPreviousTab = 2235, kNextTab = 2236;
  static constexpr int32_t kPreviousTabX = 50, kNextTabX = 321, kTabY = 8;
  // (-1, -1) centres the window on the screen. The window links itself.
  CSpellbookGump(int32_t x, int32_t y, CItem* book);
  ~CSpellbookGump() override;

  // Turns to the index spread of the last spell cast when the book holds it.
  void OpenAtLastSpell();
  // The kind of the window's book item (0 when it is gone).
  int32_t GetBookType() const;
  // The spell id under a window point, -1 none; page icons only, or index
  // lines too.
  int32_t SpellAtPoint(int32_t x, int32_t y, bool iconsOnly) const;
  // The content index of the spell named at a point of an index spread, -1.
  int32_t IndexLineAt(int32_t x, int32_t y) const;
  // The page of content index 0.
  int32_t FirstSpellPage() const;
  // The spells of the book in content order.
  int32_t SpellCount() const;
  int32_t SpellAt(int32_t index) const;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  bool IsDropTarget() const override { return true; }
  bool IsSpellbookGump() const override { return true; }
  void RenderPages() override;
  void NextSpread() override;
  void PreviousSpread() override;
  void HandleSingleClick(int32_t x, int32_t y) override;
  void HandleDoubleClick(int32_t x, int32_t y) override;

  int32_t kind = 0;
  int32_t indexPages = 2;
  int32_t spellCount = 0;
  int32_t minimizedArt = 2234;
  int32_t iconSizeArt = 2240;
  // The spell whose page icon the press hit, -1 none.
  int32_t pressSpell = -1;
  CButtonGump* minimizeButton = nullptr;

 private:
  // The content indexes of the spells of a circle, in content order.
  std::vector<int32_t> CircleSpells(int32_t circle) const;
  bool OnPreviousTab(int32_t x, int32_t y) const;
  bool OnNextTab(int32_t x, int32_t y) const;
  void DrawSpellPage(GumpImage& image, int32_t spell, bool right, int32_t yOffset);
  void UpdateCounts();
};

// The minimise button of both books: the window shrinks to its small art.
void MinimizeBookWindow(CGump* window);
// The spell-icon drag out of a book: the last icon of that spell is raised,
// or a new one is made at the pointer, and it takes the drag.
CGump* DragOutSpellIcon(int32_t spell);
