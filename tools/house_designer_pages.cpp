// The catalogue queries of the house designer.
#include <algorithm>

#include "tools/house_designer.h"

namespace {

// Indexed directly by category number, so slot 0 stays null and a category without a table is null
// too. The tables own their entries, and the raw entry pointers handed out below stop being valid
// once a category's table is replaced.
std::unique_ptr<CHouseCategoryTable> g_tables[8];

// Turns a bad category and a category with no table into the same null result, so callers need a
// single check for both.
const std::vector<std::unique_ptr<CHouseCategoryEntry>>* EntriesOf(int32_t category) {
  if (category < 1 || category > 7 || !g_tables[category]) return nullptr;
  return &g_tables[category]->entries;
}

// The page getters call this first, so their early returns still leave zeros in the output rather
// than stale values. The ids array is required; features and tooltips may be null.
void ClearSlots(int32_t ids[16], int32_t* features, int32_t* tooltips) {
  std::fill(ids, ids + 16, 0);
  if (features) *features = 0;
  if (tooltips) std::fill(tooltips, tooltips + 16, 0);
}

// Entries standing for their group in the overview, in file order.
std::vector<const CHouseCategoryEntry*> OverviewEntries(int32_t category) {
  std::vector<const CHouseCategoryEntry*> out;
  if (const auto* entries = EntriesOf(category))
    for (const auto& e : *entries)
      if (e->overviewTooltip != 0) out.push_back(e.get());
  return out;
}

// Group -1 asks for the overview. Any other group has one page per matching entry, and a missing
// table gives 0.
int32_t CountGroupPages(int32_t category, int32_t group) {
  const auto* entries = EntriesOf(category);
  if (!entries) return 0;
  int32_t count = 0;
  if (group == -1) {
    const int32_t listed = static_cast<int32_t>(OverviewEntries(category).size());
    // Rounds up to whole pages of 16 slots: 16 listed entries give 31 / 16 = 1 page and 17 give 32
    // / 16 = 2.
    count = (listed + 15) / 16;
    // Ungrouped entries add one page each. Outside the walls, an entry that already has an
    // overview tooltip is left out, since it was counted in the listed part. With 20 listed wall
    // entries and 3 ungrouped ones the result is 2 + 3 = 5.
    for (const auto& e : *entries)
      if (e->group == -1 && (category == kHouseWalls || e->overviewTooltip == 0)) ++count;
    return count;
  }
  for (const auto& e : *entries)
    if (e->group == group) ++count;
  return count;
}

// Matches the stored index of the entry, not its position in the file. If two entries share group
// and index, the first one wins.
const CHouseCategoryEntry* FindGroupEntry(int32_t category, int32_t group, int32_t page) {
  if (const auto* entries = EntriesOf(category))
    for (const auto& e : *entries)
      if (e->group == group && e->index == page) return e.get();
  return nullptr;
}

// Same search as FindGroupEntry but without the group, for the categories whose pages are
// addressed by index alone.
const CHouseCategoryEntry* FindIndexEntry(int32_t category, int32_t page) {
  if (const auto* entries = EntriesOf(category))
    for (const auto& e : *entries)
      if (e->index == page) return e.get();
  return nullptr;
}

// The overview page: slot k shows entry 16p + k's fifth piece.
int32_t OverviewPage(int32_t category, int32_t page, int32_t ids[16], int32_t* tooltips) {
  const auto listed = OverviewEntries(category);
  const int32_t pages = CountGroupPages(category, -1);
  // An out-of-range page falls back to the first one. This is also how a caller's page of -1 ends
  // up showing page 0.
  if (page < 0 || page >= pages) page = 0;
  for (int32_t k = 0; k < 16; ++k) {
    const size_t n = static_cast<size_t>(page) * 16 + static_cast<size_t>(k);
    // Slots past the end of the list keep the zeros that ClearSlots put there, so the caller must
    // have cleared the arrays first.
    if (n >= listed.size()) break;
    ids[k] = listed[n]->pieces[4];
    if (tooltips) tooltips[k] = listed[n]->overviewTooltip;
  }
  return 16;
}

struct RoofTooltipRun {
  int32_t firstSlot, lastSlot, firstMessage;
};

// Both slot ends are inclusive and the message numbers rise with the slots: {5, 6, 1070682} puts
// 1070682 in slot 5 and 1070683 in slot 6.
void FillRun(int32_t* tooltips, RoofTooltipRun run) {
  for (int32_t s = run.firstSlot; s <= run.lastSlot; ++s)
    tooltips[s] = run.firstMessage + (s - run.firstSlot);
}

// The roof tooltips are fixed by group and page rather than read from the entry. Slots outside the
// runs, and combinations with no branch, keep the zeros from ClearSlots.
void FillRoofTooltips(int32_t group, int32_t page, int32_t* tooltips) {
  // Groups 14 to 17 share this first page with groups 0 to 5, but they also have a second page
  // with its own runs below.
  const bool plain = (group >= 0 && group <= 5) || (group >= 14 && group <= 17);
  if (plain && page == 0) {
    FillRun(tooltips, {0, 14, 1070640});
  } else if ((group == 14 || group == 15) && page == 1) {
    FillRun(tooltips, {1, 4, 1070656});
    FillRun(tooltips, {5, 6, 1070682});
    FillRun(tooltips, {9, 13, 1070684});
    if (group == 15) tooltips[14] = 1070689;
  } else if ((group == 16 || group == 17) && page == 1) {
    FillRun(tooltips, {1, 4, 1070656});
    FillRun(tooltips, {9, 12, 1070684});
    tooltips[15] = 1070654;
  } else if ((group == 6 || group == 7) && page == 0) {
    FillRun(tooltips, {0, 10, 1070640});
    FillRun(tooltips, {11, 15, 1070652});
  } else if ((group == 6 || group == 7) && page == 1) {
    FillRun(tooltips, {0, 2, 1070657});
  } else if (group >= 8 && group <= 13 && page == 0) {
    FillRun(tooltips, {0, 5, 1070660});
    FillRun(tooltips, {6, 7, 1070680});
    FillRun(tooltips, {8, 15, 1070666});
  } else if (group >= 8 && group <= 13 && page == 1) {
    FillRun(tooltips, {2, 4, 1070674});
    FillRun(tooltips, {10, 12, 1070677});
  }
}

}  // namespace

void CHouseDesigner::LoadCategoryTables() {
  for (int32_t c = 1; c <= 7; ++c)
    g_tables[c] = std::make_unique<CHouseCategoryTable>(HouseCategoryFileName(c), c);
}

void CHouseDesigner::SetCategoryTable(int32_t category, std::span<const uint8_t> bytes) {
  // Slot 0 must stay empty and the array ends at 7, so other categories are ignored and the
  // existing tables are left as they are.
  if (category < 1 || category > 7) return;
  g_tables[category] = std::make_unique<CHouseCategoryTable>(category, bytes);
}

// The caller gets a borrowed pointer, which is null for a bad category or one with no table.
const CHouseCategoryTable* CHouseDesigner::GetCategoryTable(int32_t category) {
  return category >= 1 && category <= 7 ? g_tables[category].get() : nullptr;
}

int32_t CHouseDesigner::GetWallPage(int32_t group, int32_t page, bool alternates, int32_t ids[16],
                                    int32_t* features, int32_t* tooltips) {
  ClearSlots(ids, features, tooltips);
  if (group == -1 || page == -1) return OverviewPage(kHouseWalls, page, ids, tooltips);
  const CHouseCategoryEntry* e = FindGroupEntry(kHouseWalls, group, page);
  // The return value is the number of slots in the layout, not the number filled, so an unknown
  // page still reports 8 with zero ids.
  if (!e) return 8;
  for (int32_t i = 0; i < 8; ++i) ids[i] = e->pieces[i];
  if (alternates) {
    const int32_t* a = e->alternates;
    // A zero alternate means there is no replacement, and the normal piece stays in that slot.
    auto use = [&](int32_t slot, int32_t value) {
      if (value != 0) ids[slot] = value;
    };
    // The first alternate selects the mapping. When it is zero, only slots 1 and 5 can change,
    // taken from a[1] and a[2]. Otherwise slots 0, 1, 2 take a[0], a[1], a[4] and slots 4, 5, 6
    // take a[2], a[3], a[5]. Slots 3 and 7 are not replaced in either case.
    if (a[0] == 0) {
      use(1, a[1]);
      use(5, a[2]);
    } else {
      use(0, a[0]);
      use(1, a[1]);
      use(2, a[4]);
      use(4, a[2]);
      use(5, a[3]);
      use(6, a[5]);
    }
  }
  if (features) *features = e->features;
  return 8;
}

int32_t CHouseDesigner::GetMiscPage(int32_t group, int32_t page, int32_t ids[16],
                                    int32_t* features, int32_t* tooltips) {
  ClearSlots(ids, features, tooltips);
  if (group == -1 || page == -1) return OverviewPage(kHouseMisc, page, ids, tooltips);
  if (const CHouseCategoryEntry* e = FindGroupEntry(kHouseMisc, group, page)) {
    for (int32_t i = 0; i < 8; ++i) ids[i] = e->pieces[i];
    if (features) *features = e->features;
  }
  return 8;
}

int32_t CHouseDesigner::GetRoofPage(int32_t group, int32_t page, int32_t ids[16],
                                    int32_t* features, int32_t* tooltips) {
  ClearSlots(ids, features, tooltips);
  if (group == -1 || page == -1) return OverviewPage(kHouseRoof, page, ids, tooltips);
  if (const CHouseCategoryEntry* e = FindGroupEntry(kHouseRoof, group, page)) {
    for (int32_t i = 0; i < 16; ++i) ids[i] = e->pieces[i];
    if (features) *features = e->features;
  }
  // Runs even when no entry was found, because the tooltips depend on group and page alone.
  if (tooltips) FillRoofTooltips(group, page, tooltips);
  return 16;
}

int32_t CHouseDesigner::GetCategoryPage(int32_t page, int32_t category, int32_t ids[16],
                                        int32_t* features) {
  ClearSlots(ids, features, nullptr);
  // Categories that need a group are turned away here, since an index alone would not identify one
  // of their pages.
  if (category != kHouseFloors && category != kHouseDoors && category != kHouseStairs &&
      category != kHouseTeleporters)
    return 8;
  const int32_t slots = category == kHouseDoors ? 8 : 16;
  if (const CHouseCategoryEntry* e = FindIndexEntry(category, page)) {
    for (int32_t i = 0; i < slots; ++i) ids[i] = e->pieces[i];
    if (features) *features = e->features;
  }
  return slots;
}

int32_t CHouseDesigner::GetStairPage(int32_t page, int32_t ids[16], int32_t layout,
                                     int32_t* features) {
  ClearSlots(ids, features, nullptr);
  const CHouseCategoryEntry* e = FindIndexEntry(kHouseStairs, page);
  // An unknown page or layout returns the full slot count with cleared ids.
  if (!e || layout < 0 || layout > 1) return 16;
  // Layout 0 spreads single pieces: pieces 0 to 3 go to slots 4 to 7, pieces 4 to 8 to slots 10 to
  // 14, and piece 0 again to slot 15. Layout 1 puts the four multis in slots 4 to 7, so a slot
  // means the same stair position in both.
  if (layout == 0) {
    for (int32_t i = 0; i < 4; ++i) ids[4 + i] = e->pieces[i];
    for (int32_t i = 0; i < 5; ++i) ids[10 + i] = e->pieces[4 + i];
    ids[15] = e->pieces[0];
  } else {
    for (int32_t i = 0; i < 4; ++i) ids[4 + i] = e->multis[i];
  }
  if (features) *features = e->features;
  return 16;
}

// Reads the multi through layout 1, so only slots 4 to 7 can give a nonzero result.
int32_t CHouseDesigner::GetStairMulti(int32_t slot, int32_t page) {
  if (slot < 0 || slot >= 16) return 0;
  int32_t ids[16];
  GetStairPage(page, ids, 1, nullptr);
  return ids[slot];
}

int32_t CHouseDesigner::CountWallPages(int32_t group) { return CountGroupPages(kHouseWalls, group); }
int32_t CHouseDesigner::CountMiscPages(int32_t group) { return CountGroupPages(kHouseMisc, group); }
int32_t CHouseDesigner::CountRoofPages(int32_t group) { return CountGroupPages(kHouseRoof, group); }
int32_t CHouseDesigner::CountStairPages() { return CountCategoryPages(kHouseStairs); }

int32_t CHouseDesigner::CountCategoryPages(int32_t category) {
  if (category != kHouseFloors && category != kHouseDoors && category != kHouseStairs &&
      category != kHouseTeleporters)
    return 0;
  const auto* entries = EntriesOf(category);
  return entries ? static_cast<int32_t>(entries->size()) : 0;
}

bool CHouseDesigner::FindPieceCategory(int32_t graphic, HousePieceLocation* out) {
  // Slots searched per category, indexed by category number; the leading 0 fills the unused index.
  static constexpr int32_t kSlots[8] = {0, 8, 16, 8, 16, 8, 16, 16};
  // Zero marks an empty slot, so searching for it would match the first entry with a gap.
  if (graphic == 0) return false;
  for (int32_t category = 1; category <= 7; ++category) {
    const auto* entries = EntriesOf(category);
    if (!entries) continue;
    for (const auto& e : *entries) {
      bool found = false, alternate = false;
      for (int32_t i = 0; i < kSlots[category] && !found; ++i) found = e->pieces[i] == graphic;
      // Alternates are tried only after the entry's normal pieces, so a graphic present in both is
      // reported as a normal piece.
      if (!found && category == kHouseWalls)
        for (int32_t i = 0; i < 6 && !found; ++i) found = alternate = e->alternates[i] == graphic;
      if (!found) continue;
      if (out) {
        out->category = category;
        out->page = e->index;
        const bool grouped =
            category == kHouseWalls || category == kHouseMisc || category == kHouseRoof;
        // Ungrouped categories report group 0, whatever the entry holds.
        out->group = grouped ? e->group : 0;
        out->alternate = alternate;
      }
      return true;
    }
  }
  return false;
}

bool CHouseDesigner::IsFixturePiece(int32_t graphic) {
  if (graphic == 0) return false;
  for (int32_t category : {static_cast<int32_t>(kHouseDoors),
                           static_cast<int32_t>(kHouseTeleporters)}) {
    const auto* entries = EntriesOf(category);
    if (!entries) continue;
    // Matches the slot counts of GetCategoryPage, so a door entry is searched only in the slots
    // that page shows.
    const int32_t slots = category == kHouseDoors ? 8 : 16;
    for (const auto& e : *entries)
      for (int32_t i = 0; i < slots; ++i)
        if (e->pieces[i] == graphic) return true;
  }
  return false;
}

int32_t CHouseDesigner::FindStairPieceRole(int32_t graphic) {
  const auto* entries = EntriesOf(kHouseStairs);
  if (!entries || graphic == 0) return -1;
  for (const auto& e : *entries) {
    // Piece 8 is role 0 and pieces 0 to 3 are roles 1 to 4. It is tested first, so it wins if an
    // entry repeats the graphic.
    if (e->pieces[8] == graphic) return 0;
    for (int32_t i = 0; i < 4; ++i)
      if (e->pieces[i] == graphic) return i + 1;
  }
  return -1;
}

// Searches all 16 pieces, so a graphic can be a stair piece here and still get -1 from
// FindStairPieceRole.
bool CHouseDesigner::IsStairPiece(int32_t graphic) {
  const auto* entries = EntriesOf(kHouseStairs);
  if (!entries || graphic == 0) return false;
  for (const auto& e : *entries)
    for (int32_t i = 0; i < 16; ++i)
      if (e->pieces[i] == graphic) return true;
  return false;
}
