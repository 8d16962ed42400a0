// The ways SDL2 offers to show a software-drawn 16-bit 640 x 480 picture in
// a window, on the X server at hand ($DISPLAY, else a private Xvfb when
// installed): a streaming texture drawn by the renderer, and the window's
// own surface updated by rectangles, both as SDL makes it by default (an
// OpenGL texture behind the surface when OpenGL is at hand) and as the
// client asks for it (the window system's shared-memory image). Each is
// measured showing the whole frame and showing one changed 64 x 32
// rectangle (a caret, a hover). The times are the process's CPU, the
// renderer's threads included.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/xvfb.h"

namespace {

constexpr int kW = 640, kH = 480;

// $DISPLAY, or a private Xvfb kept for the program's life.
bool HaveDisplay() {
  static const bool have = [] {
    const std::string& display = bench_support::XServer::Get().Display();
    if (display.empty()) return false;
    ::setenv("DISPLAY", display.c_str(), 1);
    return true;
  }();
  return have;
}

struct Window {
  SDL_Window* window = nullptr;
  std::vector<uint16_t> frame = std::vector<uint16_t>(size_t(kW) * kH, 0x1234);
  // `sharedSurface`: the window's surface is the window system's image, as
  // the client's display sets it up; otherwise SDL's default.
  bool Open(bool sharedSurface = false) {
    if (!HaveDisplay()) return false;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, sharedSurface ? "0" : nullptr);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window = SDL_CreateWindow("present", 0, 0, kW, kH, SDL_WINDOW_SHOWN);
    return window != nullptr;
  }
  ~Window() {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void Change(uint16_t v) {
    for (int y = 100; y < 132; ++y)
      for (int x = 200; x < 264; ++x) frame[size_t(y) * kW + size_t(x)] = v;
  }
};

void Texture(benchmark::State& state, bool whole) {
  Window w;
  if (!w.Open()) return state.SkipWithError("no X server");
  SDL_Renderer* r = SDL_CreateRenderer(w.window, -1, 0);
  if (!r) return state.SkipWithError("no renderer");
  SDL_RendererInfo info;
  SDL_GetRendererInfo(r, &info);
  state.SetLabel(info.name);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, kW, kH);
  uint16_t v = 0;
  for (auto _ : state) {
    w.Change(++v);
    const SDL_Rect rect{200, 100, 64, 32};
    if (whole) {
      SDL_UpdateTexture(t, nullptr, w.frame.data(), kW * 2);
    } else {
      SDL_UpdateTexture(t, &rect, w.frame.data() + 100 * kW + 200, kW * 2);
    }
    SDL_RenderClear(r);
    SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
  }
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
}

void Surface(benchmark::State& state, bool whole, bool shared) {
  Window w;
  if (!w.Open(shared)) return state.SkipWithError("no X server");
  SDL_Surface* screen = SDL_GetWindowSurface(w.window);
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(w.frame.data(), kW, kH, 16, kW * 2,
                                                        SDL_PIXELFORMAT_RGB565);
  if (!screen || !src) return state.SkipWithError("no window surface");
  uint16_t v = 0;
  for (auto _ : state) {
    w.Change(++v);
    SDL_Rect rect = whole ? SDL_Rect{0, 0, kW, kH} : SDL_Rect{200, 100, 64, 32};
    SDL_Rect to = rect;
    SDL_BlitSurface(src, &rect, screen, &to);
    SDL_UpdateWindowSurfaceRects(w.window, &rect, 1);
  }
  SDL_FreeSurface(src);
}

void BM_PresentTextureWhole(benchmark::State& s) { Texture(s, true); }
void BM_PresentTextureRect(benchmark::State& s) { Texture(s, false); }
void BM_PresentSurfaceWhole(benchmark::State& s) { Surface(s, true, false); }
void BM_PresentSurfaceRect(benchmark::State& s) { Surface(s, false, false); }
void BM_PresentSharedSurfaceWhole(benchmark::State& s) { Surface(s, true, true); }
void BM_PresentSharedSurfaceRect(benchmark::State& s) { Surface(s, false, true); }

BENCHMARK(BM_PresentTextureWhole)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentTextureRect)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSurfaceWhole)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSurfaceRect)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSharedSurfaceWhole)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSharedSurfaceRect)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
