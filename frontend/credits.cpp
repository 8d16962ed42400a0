// The credits screen.
#include "frontend/credits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/music.h"
#include "core/clock.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/text_line.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "ui/draw.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"

// Plays a scrolling credits screen with music, read from a text file. LoadFrom turns the bytes
// into measured lines, each with its own colour and font, and puts song commands into the
// playlist. Run then repeats Step until the text has scrolled out or a message ends it. Step uses
// the frame timer either to sleep off spare time or to scroll further when drawing fell behind,
// and TakeMessage is polled in between. The two defaults here are shared state that the file's
// commands can change, and they keep the change after loading.
int32_t g_CreditsDefaultColour = 0x7777;
int32_t g_CreditsDefaultFont = 0;

namespace {

constexpr int32_t kScreenW = 640, kScreenH = 480;
constexpr int32_t kBackgroundArt = 1280, kLoginArt = 5500;
// A credits file beyond this is read no further.
constexpr size_t kMaxCreditsBytes = 1 << 20;

uint32_t g_cursorPollKind = 0;
void (*g_cursorPollHandler)() = nullptr;

bool IsBlank(char c, bool withEquals) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || (withEquals && c == '=');
}

// The tokens of a command line: the first split also at "=", the rest not.
std::vector<std::string> Tokens(const char* line) {
  // For example, "a=b c=d" gives "a", "=b" and "c=d", because "=" is an ordinary character once
  // the first token is out.
  std::vector<std::string> out;
  const char* p = line;
  bool first = true;
  while (*p) {
    while (*p && IsBlank(*p, first)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !IsBlank(*p, first)) ++p;
    out.emplace_back(start, p);
    first = false;
  }
  return out;
}

// Reading stops at the first character that is not a digit: "12ab" gives 12, while "-5" and an
// empty text give 0. Large values stay at INT32_MAX, and the 64-bit sum keeps the next
// multiplication from overflowing.
int32_t LeadingNumber(const std::string& text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
  }
  return int32_t(value);
}

void DrawArtToScreen(int32_t art) {
  uint16_t* pixels = ScreenBufferPixels();
  if (!pixels) return;
  // A screen buffer smaller than 640 by 480 narrows the clip, so the art is cut at its edge.
  const int32_t w = std::min(kScreenW, ScreenBufferWidth());
  const int32_t h = std::min(kScreenH, ScreenBufferHeight());
  DrawGumpClipped(SpanCopy, art, GumpRect{0, 0, w, h}, 0, 0, pixels, ScreenBufferWidth(),
                  ScreenBufferHeight());
}

}  // namespace

void SetCreditsCursorPollHandler(uint32_t messageKind, void (*handler)()) {
  g_cursorPollKind = messageKind;
  g_cursorPollHandler = handler;
}

// ---- SongPlaylist, CFrameTimer ----------------------------------------------------

bool SongPlaylist::Add(int32_t track) {
  if (count_ >= kCapacity) return false;
  tracks_[count_++] = track;
  return true;
}

// Moves on before reading, so the first track has to come from Current(). With three tracks the
// positions go 1, 2, 0; an empty list gives 0 and avoids a division by zero.
int32_t SongPlaylist::Next() {
  if (count_ == 0) return 0;
  position_ = (position_ + 1) % count_;
  return tracks_[position_];
}

void CFrameTimer::BeginFrame() { startTick = ClockNow(); }
void CFrameTimer::EndFrame() { endTick = ClockNow(); }
// A positive balance is time to spare, a negative one is time owed. Lateness adds up over several
// frames.
void CFrameTimer::Accumulate() { balance += period - int32_t(endTick - startTick); }

// Returns the whole periods owed and leaves the rest in the balance. With a period of 40 and a
// balance of -60, the quotient is -1, the balance becomes -20 and the result is 1. The period must
// not be zero.
int32_t CFrameTimer::TakeFramesBehind() {
  const int32_t q = balance / period;
  balance -= q * period;
  return -q;
}

int32_t CFrameTimer::TakeBalance() {
  const int32_t b = balance;
  balance = 0;
  return b;
}

// ---- CCreditsScreen ----------------------------------------------------------------

CCreditsScreen::CCreditsScreen() = default;
CCreditsScreen::~CCreditsScreen() = default;

bool CCreditsScreen::Load() {
  std::FILE* file = FileManager::openFile("credits.dat", "rt");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got = 0;
  while (bytes.size() < kMaxCreditsBytes &&
         (got = FileManager::readFile(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  FileManager::closeFile(file);
  // A short read can put the total out of step with the chunk size, so the last chunk may pass the
  // limit and is trimmed here.
  if (bytes.size() > kMaxCreditsBytes) bytes.resize(kMaxCreditsBytes);
  return LoadFrom(bytes);
}

bool CCreditsScreen::LoadFrom(std::span<const uint8_t> bytes) {
  lines.clear();
  int32_t colour = g_CreditsDefaultColour;
  int32_t font = g_CreditsDefaultFont;
  size_t at = 0;
  do {
    const size_t before = at;
    const char* text = ReadTextLine(bytes, at);
    const std::vector<std::string> tokens = Tokens(text);
    // The "!" must be a token of its own, so "!font" at the start of a line is shown as text.
    if (!tokens.empty() && tokens[0] == "!") {
      for (size_t i = 1; i < tokens.size(); ++i) {
        const std::string& word = tokens[i];
        const bool known = word == "color" || word == "defaultcolor" || word == "font" ||
                           word == "defaultfont" || word == "song";
        // An unknown word is skipped alone; the word after it is then tried as a command.
        if (!known) continue;
        if (i + 1 >= tokens.size()) break;  // a command without its value ends the line
        const std::string& value = tokens[++i];
        if (word == "color") {
          colour = ParseColourText(value.c_str());
        } else if (word == "defaultcolor") {
          g_CreditsDefaultColour = colour = ParseColourText(value.c_str());
        } else if (word == "font") {
          font = LeadingNumber(value);
        } else if (word == "defaultfont") {
          g_CreditsDefaultFont = font = LeadingNumber(value);
        } else {
          // The playlist holds 32 tracks; later songs are left out.
          playlist.Add(LeadingNumber(value));
        }
      }
    } else {
      // Blank lines are stored too. Colour and font commands hold across further command lines
      // until one text line has used them, then the defaults return.
      CreditLine line;
      line.text.AssignNarrow(text);
      line.colour = colour;
      line.font = font;
      lines.push_back(std::move(line));
      colour = g_CreditsDefaultColour;
      font = g_CreditsDefaultFont;
    }
    // Stops the loop if the reader made no progress, which would otherwise repeat forever.
    if (at == before) break;
  } while (at < bytes.size());
  if (lines.empty()) return false;
  const int32_t previous = GetUnicodeFontIndex();
  for (CreditLine& line : lines) {
    // Measuring depends on the selected font, so each line's own font is set first and the
    // caller's font is put back afterwards.
    if (GetUnicodeFontIndex() != line.font) SelectUnicodeFont(line.font);
    int32_t third = 0;
    const char16_t* units = line.text.CStr();
    MeasureUnicodeText(units ? std::u16string_view(units) : std::u16string_view(), line.width,
                       line.height, third);
  }
  if (GetUnicodeFontIndex() != previous) SelectUnicodeFont(previous);
  return true;
}

bool CCreditsScreen::Run() {
  // Loading comes first, so a missing or empty file leaves the current music playing.
  if (!Load()) return false;
  StopMusic();
  if (playlist.Count()) PlayMusic(uint16_t(playlist.Current()), 1, 0);
  while (!finished) Step();
  StopMusic();
  ClearGameArea();
  DrawArtToScreen(kLoginArt);
  return true;
}

// Handles at most one waiting message per call. Any key or a left or right button event ends the
// credits.
void CCreditsScreen::TakeMessage() {
  platform::Message msg;
  if (!platform::GetDisplay().PeekMessage(msg)) return;
  switch (msg.kind) {
    case platform::kMsgKeyDown:
    case platform::kMsgLeftButtonDown:
    case platform::kMsgLeftButtonUp:
    case platform::kMsgRightButtonDown:
    case platform::kMsgRightButtonUp:
      finished = 1;
      return;
    case platform::kMsgDestroy:
    case platform::kMsgClose:
    case platform::kMsgQuit:
      finished = 1;
      // Ends the whole process at once, without running destructors or exit handlers.
      std::_Exit(1);
    case platform::kMsgMciNotify:
      if (playlist.Count()) PlayMusic(uint16_t(playlist.Next()), 1, 0);
      return;
    default:
      // No default window procedure here: only the cursor's poll goes on.
      if (msg.kind == g_cursorPollKind && g_cursorPollHandler) g_cursorPollHandler();
      return;
  }
}

void CCreditsScreen::Step() {
  int32_t steps = 1;
  int32_t wait = 0;
  if (timer.IsBehind())
    steps = timer.TakeFramesBehind() + 1;
  else
    wait = timer.TakeBalance();
  if (finished) return;
  while (wait > 0) {
    // Sleeping in short slices keeps input responsive: a wait of 50 is split into 20, 20 and 10,
    // with a message poll after each.
    const int32_t slice = std::min(wait, 20);
    platform::SleepMs(uint32_t(slice));
    wait -= slice;
    if (finished) break;
    TakeMessage();
    if (finished) break;
  }
  if (finished) return;
  TakeMessage();
  if (finished) return;
  // Timing starts after the wait, so the sleep is not counted as drawing time.
  timer.BeginFrame();
  const int32_t count = int32_t(lines.size());
  for (int32_t i = 0; i < steps && !finished; ++i) {
    const int32_t a = firstLine < count ? lines[size_t(firstLine)].height : 0;
    offset += 1;
    if (offset >= a + kScreenH) {
      ++firstLine;
      // Measured from the top edge, so the next line moves on without a jump.
      if (firstLine < count)
        offset -= a;
      else
        finished = 1;
    }
  }
  Draw();
  PresentFrame();
  timer.EndFrame();
  timer.Accumulate();
}

void CCreditsScreen::Draw() {
  DrawArtToScreen(kBackgroundArt);
  uint16_t* pixels = ScreenBufferPixels();
  if (!pixels) return;
  const GumpRect clip{0, 0, std::min(kScreenW, ScreenBufferWidth()),
                      std::min(kScreenH, ScreenBufferHeight())};
  int32_t y = kScreenH - offset;
  const int32_t previous = GetUnicodeFontIndex();
  for (size_t i = size_t(std::max(firstLine, 0)); i < lines.size(); ++i) {
    const CreditLine& line = lines[i];
    // Centres the line: a width of 200 starts at 220. A line wider than 640 starts at a negative x
    // and is cut by the clip.
    const int32_t x = (kScreenW - line.width) / 2;
    if (GetUnicodeFontIndex() != line.font) SelectUnicodeFont(line.font);
    const char16_t* units = line.text.CStr();
    if (units && *units)
      DrawUnicodeText(pixels, ScreenBufferWidth(), std::u16string_view(units), x, y,
                      uint16_t(line.colour), clip);
    // Empty lines draw nothing but still take up their height, and this must match the heights
    // Step subtracts.
    y += line.height;
    if (y >= kScreenH) break;
  }
  if (GetUnicodeFontIndex() != previous) SelectUnicodeFont(previous);
}
