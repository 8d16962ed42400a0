// The sample world's animated statics (a banner waving on its pole beside
// the start, a torch flickering on the road), the animation tables the
// client reads at start (which tiles animate, each body's step timing, the
// 256-colour palette) and the installed edition's version file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/data_writers.h"
#include "tests/support/map_writers.h"
#include "tests/support/tiledata_writer.h"

namespace testsupport {

namespace sample_anim {
// The base graphic of each animated static; its frames are the graphics
// that follow it.
constexpr uint16_t kBanner = 0x1A40, kTorch = 0x1A50;
constexpr int kBannerFrames = 4, kTorchFrames = 3;
// Where the sample world places them.
constexpr int32_t kBannerX = 63, kBannerY = 67;
constexpr int32_t kTorchX = 60, kTorchY = 65;
// The banner's cloth and the torch's flame, colours nothing else uses.
constexpr int kClothR = 200, kClothG = 40, kClothB = 200;
constexpr int kFlameR = 255, kFlameG = 90, kFlameB = 0;
// The splash pictures a feature word or the Japanese language choose
// instead of 271: the same dark picture with its band in a colour of each
// one's own.
struct SplashVariant {
  int32_t art;
  int r, g, b;
};
inline constexpr SplashVariant kSplashVariants[] = {
    {272, 80, 170, 110}, {273, 200, 90, 60}, {274, 170, 110, 200}, {277, 80, 150, 220}};
// The version file's edition and patch number.
constexpr char kVerInfoEdition[] = "Win32_VL_Amber";
constexpr int32_t kVerInfoPatch = 7;
}  // namespace sample_anim

// The animated statics, into the sample world's statics.
void AddSampleAnimatedStatics(std::vector<StaticPlacement>& statics);
// Their frames' art (static art records, at 0x4000 + graphic).
void AddSampleAnimatedArt(std::vector<IndexedRecord>& art);
// Their tile data (the base tile marked as animated) and names.
void AddSampleAnimatedTiles(testdata::TileDataWriter& tiles,
                            std::vector<std::pair<uint16_t, std::string>>& names);
// The splash variants' art (gump art records by id).
void AddSampleSplashArt(std::vector<IndexedRecord>& gumps);
// "animdata.mul", "animinfo.mul", "palette.mul" and "verinfo" into `dir`.
bool WriteSampleAnimationTables(const std::string& dir);

// The palette "palette.mul" holds: a 6 x 6 x 6 colour cube, then 40 greys.
std::vector<uint8_t> SamplePaletteBytes();

}  // namespace testsupport
