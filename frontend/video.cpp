// The video wrapper over the platform's video service, and the video
// screens of the front end.
#include "frontend/video.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/clock.h"
#include "core/language.h"
#include "core/report.h"
#include "core/session.h"
#include "core/string_table.h"
#include "core/window_state.h"
#include "platform/video.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"

// ---- the wrapper ---------------------------------------------------------------

namespace {

// The state of the single video that can be open at a time. ready and use565 outlast a video,
// while OpenVideo sets the other fields afresh. pending means that the next frame should be
// decoded, and finished that no more will come.
struct VideoState {
  bool ready = false;
  bool open = false;
  bool pending = false;
  bool finished = false;
  bool use565 = false;
  bool doubled = false;
  std::unique_ptr<platform::VideoDecoder> decoder;
  uint32_t startTick = 0;
  int32_t shown = 0;  // frames decoded and shown so far
  int32_t rateNum = 15, rateDen = 1;
};
VideoState g_video;

void VideoLog(const char* line) { ReportPrint("CVideoScreenGump - %s", line); }

// When frame `index` (from 0) is due, in milliseconds after the start.
uint32_t FrameDueMs(int32_t index) {
  // The product is formed in 64 bits so that long videos do not overflow it. At 15 frames a
  // second, frame 30 is due after 30 * 1000 / 15 = 2000 ms. The rate must not be zero, which
  // OpenVideo ensures.
  return uint32_t(int64_t(index) * 1000 * g_video.rateDen / g_video.rateNum);
}

}  // namespace

// Has to run before OpenVideo, which refuses to open anything until ready is set.
void InitVideoSound() {
  platform::SetVideoLogSink(&VideoLog);
  g_video.ready = true;
}

void SetVideoSurfaceType(bool use565) { g_video.use565 = use565; }

// Returns 0 on success, -1 when not initialised or when a video is already open, -3 for a video
// that is too large and -2 for other open failures. The decoder is handed to the shared state only
// after it opened, so a failed attempt leaves no video open.
int32_t OpenVideo(const char* path, int32_t, int32_t, bool doubled, int32_t) {
  if (!g_video.ready || g_video.open) return -1;
  auto decoder = platform::CreateVideoDecoder(platform::GetVideoBackend());
  decoder->SetSoundDevice(GetSoundDevice());
  const int32_t result = decoder->Open(path ? path : "");
  if (result != 0) {
    ReportPrint("OpenVideo - cannot play %s (%d)\n", path ? path : "", result);
    return result == platform::kVideoTooLarge ? -3 : -2;
  }
  decoder->FrameRate(g_video.rateNum, g_video.rateDen);
  // An unusable rate falls back to 15 frames a second, which also keeps FrameDueMs from dividing
  // by zero.
  if (g_video.rateNum <= 0 || g_video.rateDen <= 0) g_video.rateNum = 15, g_video.rateDen = 1;
  g_video.decoder = std::move(decoder);
  g_video.open = true;
  // Makes the first call of DecodeVideoFrame decode at once instead of waiting for a due time.
  g_video.pending = true;
  g_video.finished = false;
  g_video.doubled = doubled;
  g_video.shown = 0;
  g_video.startTick = ClockNow();
  return 0;
}

// Returns 0 when no video is open, 1 when a picture was copied and 3 when the video is over. At
// most one frame is decoded per call, so after a delay the video catches up one frame per call.
int32_t DecodeVideoFrame(uint16_t* destination, int32_t pitch, int32_t height, int32_t x,
                         int32_t y) {
  if (!g_video.open) return 0;
  if (g_video.finished) return 3;
  platform::VideoDecoder& decoder = *g_video.decoder;
  // The count of shown frames is also the index of the next one: after the first frame, index 1 is
  // due at 66 ms at 15 frames a second.
  if (!g_video.pending &&
      TickDiff(ClockNow(), g_video.startTick) >= FrameDueMs(g_video.shown))
    g_video.pending = true;
  if (g_video.pending) {
    const int32_t total = decoder.FrameTotal();
    // The last frame has had its time: the video is over.
    if ((total > 0 && g_video.shown >= total) || !decoder.DecodeNext()) {
      g_video.finished = true;
      return 3;
    }
    ++g_video.shown;
    g_video.pending = false;
  }
  // The picture is copied even when no new frame was due, because DrawVideo clears the back buffer
  // before each call.
  if (!decoder.CopyTo(destination, pitch, height, x, y, g_video.doubled, g_video.use565)) {
    g_video.finished = true;
    return 3;
  }
  return 1;
}

int32_t GetVideoFrameNumber() { return g_video.open ? g_video.shown : 0; }
int32_t GetVideoFrameTotal() { return g_video.open ? g_video.decoder->FrameTotal() : 0; }

void GetVideoSize(int32_t& width, int32_t& height) {
  width = g_video.open ? g_video.decoder->Width() : 0;
  height = g_video.open ? g_video.decoder->Height() : 0;
}

// Stays true after the last frame, until CloseVideo is called.
bool IsVideoPlaying() { return g_video.open; }

void CloseVideo() {
  if (!g_video.open) return;
  g_video.decoder.reset();
  g_video.open = false;
}

// ---- the video screen ----------------------------------------------------------

CVideoScreenGump::CVideoScreenGump(const char* name, int32_t next, int32_t canSkip)
    : CGump(0, 0, 0, nullptr, 0, 0, 0) {
  debugName = "VideoScreen gump";
  skippable = canSkip ? 1 : 0;
  nextScreen = next;
  fileName = name ? name : "";
  Link(nullptr);
  char relative[300];
  std::snprintf(relative, sizeof relative, "music/%s", fileName.c_str());
  const std::string path = MakeDataFilePath(relative);
  // Only names that begin with "intro" are played. Any other name, like a failed open, sets done,
  // so the first Update deletes the screen and its destructor moves on to the next one.
  if (fileName.rfind("intro", 0) == 0) {
    videoX = 0;
    videoY = 54;
    videoWidth = 640;
    videoHeight = 320;
    InitVideoSound();
    if (OpenVideo(path.c_str(), 320, 160, true, 0) == 0) {
      playing = 1;
      // The pixel format must be set before the first frame is copied, which happens only when the
      // screen is drawn.
      SetVideoSurfaceType(IsUse565());
      // The picture's own size decides whether it fits the back buffer.
      int32_t w = 0, h = 0;
      GetVideoSize(w, h);
      // The picture is drawn at double size, so a 320 by 160 video takes 640 by 320 pixels.
      videoWidth = w * 2;
      videoHeight = h * 2;
    } else {
      done = 1;
    }
  } else {
    done = 1;
  }
  ReleaseFocus();
  SetFocusGump(this);
  if (playing) {
    // The setting is saved before music is turned off, and the destructor restores it under the
    // same condition.
    savedMusic = IsMusicEnabled() ? 1 : 0;
    EnableMusic(false);
  }
}

CVideoScreenGump::~CVideoScreenGump() {
  // Once the main window is gone, only the video is closed; neither music nor the main menu is
  // started any more.
  if (MainWindowDestroyedFlag) {
    if (playing) CloseVideo();
    return;
  }
  if (playing) CloseVideo();
  if (playing) EnableMusic(savedMusic != 0);
  StopMusic();
  PlayMusic(1, 1, 0);
  if (FocusedGump.Get() == this) ReleaseFocus();
  if (nextScreen == kNextScreenLogin) ShowMainMenuGump();
}

bool CVideoScreenGump::DrawVideo() {
  BringToFront(0);
  if (FocusedGump.Get() != this) SetFocusGump(this);
  // The check comes before decoding because the picture is written straight into the screen
  // buffer. The sums use 64 bits so that they cannot wrap and pass by mistake.
  if (int64_t(videoX) + videoWidth > ScreenBufferWidth() ||
      int64_t(videoY) + videoHeight > ScreenBufferHeight() || videoX < 0 || videoY < 0)
    done = 1;
  if (playing && !done) {
    ClearBackBuffer();
    // The buffer holds 16-bit pixels, so the pitch in bytes is twice the width.
    if (DecodeVideoFrame(ScreenBufferPixels(), ScreenBufferWidth() * 2, ScreenBufferHeight(),
                         videoX, videoY) == 3)
      done = 1;
  }
  if (!playing) done = 1;
  return !done;
}

void CVideoScreenGump::Draw(const GumpRect&) { DrawVideo(); }

void CVideoScreenGump::Update() {
  // Drawing and input only set done, and the deletion waits until here, so the screen is not
  // destroyed in the middle of its own drawing or input handling.
  if (done) delete this;
}

// Claims every position, although the gump itself has no size, so that a click anywhere can skip
// the video.
bool CVideoScreenGump::HitTest(int32_t, int32_t) { return true; }

void CVideoScreenGump::HandleLeftButtonDown(int32_t, int32_t) {
  if (skippable) done = 1;
}
void CVideoScreenGump::HandleRightButtonDown(int32_t, int32_t) {
  if (skippable) done = 1;
}
void CVideoScreenGump::HandleKey(int32_t) {
  if (skippable) done = 1;
}

// ---- the intro screen ------------------------------------------------------------

CIntroScreenGump::CIntroScreenGump(int32_t next, int32_t canSkip)
    : CVideoScreenGump("intro.bik", next, canSkip) {
  debugName = "IntroScreen gump";
  subtitles = GetStringTable("intro", GetLanguageCode(), "intro", false, false, false);
}

CIntroScreenGump::~CIntroScreenGump() = default;

void CIntroScreenGump::Draw(const GumpRect&) {
  // When the video has just ended or there is no string table, no subtitle is drawn.
  if (!DrawVideo() || !subtitles) return;
  const int32_t frame = GetVideoFrameNumber();
  if (frame < kFirstSubtitleFrame) return;
  int32_t index = -1;
  // Subtitles are looked up by frame number plus a fixed offset, not by clock time, so they keep
  // step with the picture even when frames come late.
  const CWideString* text = subtitles->FindByTime(frame + kSubtitleTimeOffset, index);
  if (!text || !text->CStr()) return;
  // The selected font is shared state, so the previous one is remembered and put back after
  // drawing.
  const int32_t previous = GetUnicodeFontIndex();
  SelectUnicodeFont(0);
  const GumpRect clip{0, 0, std::min(640, ScreenBufferWidth()),
                      std::min(480, ScreenBufferHeight())};
  // The text starts at x 40 and is 80 narrower than the screen, which leaves 40 pixels on each
  // side: 560 of 640.
  DrawWrappedUnicodeText(ScreenBufferPixels(), GetScreenWidth() - 80, ScreenBufferWidth(),
                         std::u16string_view(text->CStr()), 40, 400, 0xFFFF, clip, true);
  SelectUnicodeFont(previous);
}
