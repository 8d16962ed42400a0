// The video screens of the front end and the video wrapper beneath them.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gump.h"

class CStringTable;

// ---- the wrapper over the platform's video service ---------------------------
// Hands the video the sound service; the video system is ready from then on.
void InitVideoSound();
// The pixel format copies use: 565 when true, else 555.
void SetVideoSurfaceType(bool use565);
// 0; -1 when the system is not ready or a video is already open; -2 when
// the file cannot be opened; -3 when its picture is beyond the size limit.
int32_t OpenVideo(const char* path, int32_t width, int32_t height, bool doubled, int32_t flag);
// Copies the frame that is due into `destination` (pitch in bytes) at
// (x, y): 0 with no video open, 1 while it plays, 3 once it has ended (the
// last frame has had its time) or its picture does not fit.
int32_t DecodeVideoFrame(uint16_t* destination, int32_t pitch, int32_t height, int32_t x,
                         int32_t y);
// The number of the frame shown last, counted from 1 (0 before the first).
int32_t GetVideoFrameNumber();
// Frames of the open video; 0 when the container does not say.
int32_t GetVideoFrameTotal();
// The open video's picture size (0 when none is open).
void GetVideoSize(int32_t& width, int32_t& height);
bool IsVideoPlaying();
void CloseVideo();

// ---- the video screen ----------------------------------------------------------
inline constexpr int32_t kNextScreenLogin = 3;

// A full-width video in the front end; when it ends or is skipped it goes
// and the next screen follows.
class CVideoScreenGump : public CGump {
 public:
  CVideoScreenGump(const char* fileName, int32_t nextScreen, int32_t skippable);
  ~CVideoScreenGump() override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleKey(int32_t key) override;
  // A screen marked done in its draw goes at its next update, never inside
  // the redraw walk.
  void Update() override;

  uint8_t playing = 0;
  uint8_t done = 0;
  uint8_t savedMusic = 0;
  uint8_t skippable = 0;
  int32_t nextScreen = 0;
  int32_t videoX = 0, videoY = 0, videoWidth = 0, videoHeight = 0;
  std::string fileName;

 protected:
  // Decodes into the back buffer; false when the screen is done.
  bool DrawVideo();
};

// The intro video replayed from the login screen, with subtitles.
class CIntroScreenGump : public CVideoScreenGump {
 public:
  CIntroScreenGump(int32_t nextScreen, int32_t skippable);
  ~CIntroScreenGump() override;
  void Draw(const GumpRect& rect) override;
  CStringTable* subtitles = nullptr;
};

// Frames after which subtitles begin, and the offset from a frame number to
// the subtitle table's times.
inline constexpr int32_t kFirstSubtitleFrame = 127;
inline constexpr int32_t kSubtitleTimeOffset = 554;
