/*
 * Keeps a bounded list of shown lines, an optional save file and a registry of live views.
 * AddJournalLine and its wide twin append an entry, write the same text to the file and then
 * notify the views, in that order, unless the journal is suspended. The append and write functions
 * can also be called alone, and then neither the suspension check nor the notification takes
 * place.
 */
#include "view/journal.h"

#include <optional>
#include <vector>

#include "core/config.h"
#include "core/options.h"
#include "platform/files.h"
#include "ui/ascii_font.h"
#include "ui/unicode_font.h"
#include "view/bark.h"

bool g_JournalSuspended = false;

namespace {
std::list<JournalEntry> g_Journal;
std::vector<JournalView*> g_Views;
std::optional<platform::File> g_JournalFile;

bool SavingOn() { return GetBoolOption(u"SaveJournal") && g_Config.journalSaveFile[0] != 0; }
bool UnicodeForm() { return GetBoolOption(u"JournalSaveUnicode"); }

// Opens the file on first use; a failure is silent and tried again with the
// next line.
platform::File* JournalFile() {
  // Once open, the file is kept until CloseJournalSaveFile, so a changed path takes effect only
  // after that call.
  if (!g_JournalFile) {
    g_JournalFile = platform::File::Open(g_Config.journalSaveFile, platform::OpenMode::AppendPrivate);
  }
  return g_JournalFile ? &*g_JournalFile : nullptr;
}

void WriteWholeLine(const std::vector<uint8_t>& bytes) {
  if (platform::File* f = JournalFile()) f->Write(bytes.data(), bytes.size());
}

// Low byte first whatever the machine's own order: 0x0041 becomes the bytes 41 00.
void AppendUnit(std::vector<uint8_t>& out, char16_t unit) {
  out.push_back(static_cast<uint8_t>(unit & 0xFF));
  out.push_back(static_cast<uint8_t>(unit >> 8));
}

void DropOldestIfFull() {
  // With 100 entries stored, a view whose first line is 40 goes to 39, while 0 and -1 stay as they
  // are. The list is left with 99, and the caller's push brings it back to 100.
  if (g_Journal.size() < kJournalLines) return;
  for (JournalView* v : g_Views) {
    if (v->firstShown > 0) --v->firstShown;  // the same entry keeps its place
    // A view on the oldest moves to the next one, which becomes index 0.
  }
  g_Journal.pop_front();
}

void RefreshViews() {
  // A callback must not create or destroy a view, because that changes the vector under this loop.
  for (JournalView* v : g_Views) v->OnJournalChanged();
}
}  // namespace

JournalView::JournalView() { g_Views.push_back(this); }
JournalView::~JournalView() { std::erase(g_Views, this); }

// Also sets back the bark prefix mode and the last speaker's name, which FreeJournal leaves alone.
// Neither touches the views' indexes or the save file.
void ResetJournal() {
  g_Journal.clear();
  g_BarkPrefixMode = 1;
  g_LastSpeakerName.clear();
}

void FreeJournal() { g_Journal.clear(); }

void CloseJournalSaveFile() { g_JournalFile.reset(); }

const std::list<JournalEntry>& JournalEntries() { return g_Journal; }
size_t JournalCount() { return g_Journal.size(); }
void TagLastJournalEntry(int32_t font, bool system) {
  // Works on whichever entry is last, so it has to follow its append before another line comes in.
  if (g_Journal.empty()) return;
  g_Journal.back().font = font;
  g_Journal.back().system = system;
}

size_t AppendJournalEntry(std::string_view text, int32_t hue, int32_t type) {
  DropOldestIfFull();
  JournalEntry e;
  e.text.assign(text);
  e.hue = hue;
  e.type = type;
  int32_t baseline = 0;
  MeasureAsciiText(9, e.text, e.width, e.height, baseline);
  g_Journal.push_back(std::move(e));
  return g_Journal.size();
}

size_t AppendJournalEntryWide(std::u16string_view text, int32_t hue, int32_t type) {
  DropOldestIfFull();
  JournalEntry e;
  e.wideText.assign(text);
  e.wide = true;
  e.hue = hue;
  e.type = type;
  int32_t third = 0;
  // Without loaded fonts the entry is still stored, with width and height left at 0.
  if (AreUnicodeFontsLoaded()) MeasureUnicodeText(e.wideText, e.width, e.height, third);
  g_Journal.push_back(std::move(e));
  return g_Journal.size();
}

void WriteJournalFileLine(std::string_view text) {
  if (!SavingOn()) return;
  std::vector<uint8_t> bytes;
  if (UnicodeForm()) {
    // The inner cast matters where char is signed: byte 0xE9 must widen to 0x00E9, not 0xFFE9.
    for (char c : text) AppendUnit(bytes, static_cast<char16_t>(static_cast<uint8_t>(c)));
    AppendUnit(bytes, 0x000A);
    AppendUnit(bytes, 0x000D);
  } else {
    bytes.assign(text.begin(), text.end());
    bytes.push_back('\n');
  }
  WriteWholeLine(bytes);
}

void WriteJournalFileLineWide(std::u16string_view text) {
  if (!SavingOn()) return;
  std::vector<uint8_t> bytes;
  if (UnicodeForm()) {
    for (char16_t u : text) AppendUnit(bytes, u);
    AppendUnit(bytes, 0x000A);
    AppendUnit(bytes, 0x000D);
  } else {
    // Units above 0x7F are left out with no substitute, so the saved line can be shorter than the
    // shown one.
    for (char16_t u : text)
      if (u <= 0x7F) bytes.push_back(static_cast<uint8_t>(u));
    bytes.push_back('\n');
  }
  WriteWholeLine(bytes);
}

void AddJournalLine(std::string_view text, int32_t hue) {
  if (g_JournalSuspended) return;
  AppendJournalEntry(text, hue, 0);
  WriteJournalFileLine(text);
  RefreshViews();
}

void AddJournalLineWide(std::u16string_view text, int32_t hue) {
  if (g_JournalSuspended) return;
  AppendJournalEntryWide(text, hue, 0);
  WriteJournalFileLineWide(text);
  RefreshViews();
}
