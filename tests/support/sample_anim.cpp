#include "tests/support/sample_anim.h"

#include <algorithm>

#include "tests/support/anim_writers.h"
#include "tests/support/art_writer.h"

namespace testsupport {
namespace {

using namespace sample_anim;

uint16_t Rgb(int r, int g, int b) {
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

void Put(std::vector<IndexedRecord>& art, int32_t graphic, int w, int h,
         const std::vector<uint16_t>& pixels) {
  const size_t at = size_t(0x4000 + graphic);
  if (art.size() <= at) art.resize(at + 1, IndexedRecord{{}, 0, true});
  art[at] = IndexedRecord{testdata::EncodeStaticArt(w, h, pixels), 0, false};
}

// Frame k of the banner: a grey pole with a gold knob and a cloth that
// waves, its folds and its gold stripe moving along it frame by frame.
void BannerFrame(std::vector<IndexedRecord>& art, int k) {
  const int w = 36, h = 80;
  std::vector<uint16_t> c(size_t(w) * h, 0);
  for (int y = 4; y < h; ++y)
    for (int x = 2; x < 5; ++x) c[size_t(y) * w + x] = Rgb(120, 120, 125);
  for (int y = 0; y < 4; ++y)
    for (int x = 1; x < 6; ++x) c[size_t(y) * w + x] = Rgb(230, 190, 50);
  for (int x = 5; x < w; ++x) {
    // The cloth's top and bottom rise and fall in a wave that travels out
    // from the pole; the stripe sits where the wave is highest.
    const int phase = (x - 5 + 8 * k) % 32;
    const int lift = phase < 16 ? phase / 4 : (31 - phase) / 4;
    const int top = 6 + lift - (x - 5) / 10, bottom = 28 + lift;
    for (int y = top; y < bottom; ++y) {
      const bool stripe = y >= top + 8 && y < top + 12;
      c[size_t(y) * w + x] = stripe ? Rgb(250, 215, 40) : Rgb(kClothR, kClothG, kClothB);
    }
  }
  Put(art, kBanner + k, w, h, c);
}

// Frame k of the torch: a dark post with a bowl, and a flame whose tongues
// rise to different heights in each frame.
void TorchFrame(std::vector<IndexedRecord>& art, int k) {
  const int w = 16, h = 50;
  std::vector<uint16_t> c(size_t(w) * h, 0);
  for (int y = 22; y < h; ++y)
    for (int x = 6; x < 10; ++x) c[size_t(y) * w + x] = Rgb(80, 55, 30);
  for (int y = 18; y < 22; ++y)
    for (int x = 2; x < 14; ++x) c[size_t(y) * w + x] = Rgb(60, 60, 60);
  const int heights[3][3] = {{14, 6, 10}, {8, 16, 7}, {11, 9, 17}};
  for (int tongue = 0; tongue < 3; ++tongue)
    for (int y = 18 - heights[k][tongue]; y < 18; ++y)
      for (int x = 3 + tongue * 4; x < 7 + tongue * 4; ++x)
        c[size_t(y) * w + x] = y > 14 ? Rgb(255, 230, 90) : Rgb(kFlameR, kFlameG, kFlameB);
  Put(art, kTorch + k, w, h, c);
}

AnimDataRecord Cycle(int frames, uint8_t interval, uint8_t startDelay) {
  AnimDataRecord r;
  for (int i = 0; i < frames; ++i) r.offsets[size_t(i)] = static_cast<int8_t>(i);
  r.frameCount = static_cast<uint8_t>(frames);
  r.interval = interval;
  r.startDelay = startDelay;
  return r;
}

}  // namespace

void AddSampleAnimatedStatics(std::vector<StaticPlacement>& statics) {
  statics.push_back({kBanner, kBannerX, kBannerY, 0, 0});
  statics.push_back({kTorch, kTorchX, kTorchY, 0, 0});
}

void AddSampleAnimatedArt(std::vector<IndexedRecord>& art) {
  for (int k = 0; k < kBannerFrames; ++k) BannerFrame(art, k);
  for (int k = 0; k < kTorchFrames; ++k) TorchFrame(art, k);
}

void AddSampleAnimatedTiles(testdata::TileDataWriter& tiles,
                            std::vector<std::pair<uint16_t, std::string>>& names) {
  // Only the placed tile carries the animation flag; its frames are drawn
  // in its place and need their heights for the drawing order.
  constexpr uint32_t kAnimated = 0x1000000u;
  for (int k = 0; k < kBannerFrames; ++k)
    tiles.SetStatic(kBanner + k, {k == 0 ? kAnimated : 0u, 255, 0, 0, 0, 0, 0, 20, "banner"});
  for (int k = 0; k < kTorchFrames; ++k)
    tiles.SetStatic(kTorch + k, {k == 0 ? kAnimated : 0u, 255, 0, 0, 0, 0, 0, 12, "torch"});
  names.push_back({kBanner, "banner"});
  names.push_back({kTorch, "torch"});
}

void AddSampleSplashArt(std::vector<IndexedRecord>& gumps) {
  for (const SplashVariant& v : kSplashVariants) {
    std::vector<uint16_t> pixels(size_t(640) * 480, Rgb(15, 20, 35));
    for (size_t y = 200; y < 280; ++y)
      for (size_t x = 0; x < 640; ++x) pixels[y * 640 + x] = Rgb(v.r, v.g, v.b);
    const testdata::GumpArtRecord record = testdata::EncodeGumpArt(640, 480, pixels);
    if (gumps.size() <= size_t(v.art)) gumps.resize(size_t(v.art) + 1, IndexedRecord{{}, 0, true});
    gumps[size_t(v.art)] = IndexedRecord{record.bytes, uint32_t(record.extra), false};
  }
}

std::vector<uint8_t> SamplePaletteBytes() {
  std::vector<uint8_t> out;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        for (int v : {r, g, b}) out.push_back(static_cast<uint8_t>(v * 51));
  for (int i = 0; i < 40; ++i)
    for (int n = 0; n < 3; ++n) out.push_back(static_cast<uint8_t>(i * 255 / 39));
  return out;
}

bool WriteSampleAnimationTables(const std::string& dir) {
  // The banner steps every second world tick, the torch on every tick.
  std::vector<AnimDataRecord> anim(size_t(std::max(kBanner, kTorch)) + 1);
  anim[kBanner] = Cycle(kBannerFrames, 2, 0);
  anim[kTorch] = Cycle(kTorchFrames, 1, 0);
  bool ok = WriteAnimData(dir + "/animdata.mul", anim);
  // Four frames to a walking step and two to a running one, for every body.
  ok = WriteAnimInfo(dir + "/animinfo.mul", 4, 2) && ok;
  ok = WriteBytes(dir + "/palette.mul", SamplePaletteBytes()) && ok;
  ok = WriteVerInfoFile(dir + "/verinfo", {{kVerInfoEdition, kVerInfoPatch, {}}}) && ok;
  return ok;
}

}  // namespace testsupport
