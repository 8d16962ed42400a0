// The journal: the last 100 lines the player was shown, and the optional
// journal file every line is appended to.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

struct JournalEntry {
  std::string text;
  std::u16string wideText;
  int32_t hue = 0;
  int32_t height = 0, width = 0;
  bool wide = false;
  int32_t type = 0;
  // The text's font and whether it stood in the system stack (the journal
  // windows colour their lines by them).
  int32_t font = 0;
  bool system = false;
  // The journal windows' wrapped height, kept for the wrap width and font
  // it was measured at (width -1: not measured).
  mutable int32_t wrappedHeight = 0;
  mutable int32_t wrappedWidth = -1;
  mutable int32_t wrappedFont = -1;
  mutable uint32_t wrappedGeneration = 0;
};
inline constexpr size_t kJournalLines = 100;

void ResetJournal();
void FreeJournal();
void CloseJournalSaveFile();
// Set while remembered texts come back to an object, so their lines do not
// enter the journal twice.
extern bool g_JournalSuspended;
void AddJournalLine(std::string_view text, int32_t hue);
void AddJournalLineWide(std::u16string_view text, int32_t hue);
// The new count.
size_t AppendJournalEntry(std::string_view text, int32_t hue, int32_t type);
size_t AppendJournalEntryWide(std::u16string_view text, int32_t hue, int32_t type);
void WriteJournalFileLine(std::string_view text);
void WriteJournalFileLineWide(std::u16string_view text);
// Oldest first.
const std::list<JournalEntry>& JournalEntries();
// Notes the font and the system flag of the line just added.
void TagLastJournalEntry(int32_t font, bool system);
size_t JournalCount();

// A journal view (a journal window or the mahjong table's text view) shows
// entries from a first one on; the journal moves that first entry on when
// it drops the oldest, and refreshes every view after a new line.
class JournalView {
 public:
  JournalView();
  virtual ~JournalView();
  JournalView(const JournalView&) = delete;
  JournalView& operator=(const JournalView&) = delete;
  // Index of the first shown entry (0 the oldest), -1 before it is placed.
  int32_t firstShown = -1;
  virtual void OnJournalChanged() {}
};
