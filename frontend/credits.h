// The credits screen of the login front end: "credits.dat" rolled up the
// screen over a fixed picture with its songs, in a message loop of its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/wide_string.h"
#include "frontend/video.h"  // the intro screen, which the login screen also starts

// A fixed list of music tracks with a current position.
class SongPlaylist {
 public:
  static constexpr int32_t kCapacity = 32;
  // Appends a track; false (nothing added) when the list is full.
  bool Add(int32_t track);
  int32_t Count() const { return count_; }
  int32_t Current() const { return count_ ? tracks_[position_] : 0; }
  // Moves on, back to the first after the last, and gives that track.
  int32_t Next();

 private:
  int32_t count_ = 0;
  int32_t position_ = 0;
  int32_t tracks_[kCapacity] = {};
};

// Paces a loop at one step per period of the shared millisecond clock.
class CFrameTimer {
 public:
  void BeginFrame();
  void EndFrame();
  void Accumulate();
  bool IsBehind() const { return balance < 0; }
  int32_t TakeFramesBehind();
  int32_t TakeBalance();

  int32_t period = 33;
  uint32_t startTick = 0;
  uint32_t endTick = 0;
  int32_t balance = 0;
};

struct CreditLine {
  CWideString text;
  int32_t colour = 0;
  int32_t font = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The colour and font of lines no command chose; "defaultcolor" and
// "defaultfont" change them for the rest of the process.
extern int32_t g_CreditsDefaultColour;
extern int32_t g_CreditsDefaultFont;

class CCreditsScreen {
 public:
  CCreditsScreen();
  ~CCreditsScreen();
  // False, with nothing shown and the music untouched, when loading fails.
  bool Run();
  // Reads "credits.dat" and measures its lines; false when it cannot be
  // opened or gives no line.
  bool Load();
  // The same from bytes in memory.
  bool LoadFrom(std::span<const uint8_t> bytes);
  void Step();
  void Draw();
  // Takes one waiting window message, when there is one.
  void TakeMessage();

  int32_t firstLine = 0;
  int32_t offset = -30;
  uint8_t finished = 0;
  std::vector<CreditLine> lines;
  SongPlaylist playlist;
  CFrameTimer timer;
};

// The window message that asks for a cursor update, and its handler: the
// cursor timer posts the next one only after one was serviced, so the
// credits' own loop must pass it on. The application registers both.
void SetCreditsCursorPollHandler(uint32_t messageKind, void (*handler)());
