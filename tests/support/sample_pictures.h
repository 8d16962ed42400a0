// The pictures of the sample world: land art and textures, the art of its
// statics and items, and the animations of its mobiles and clothing, all
// drawn here from plain shapes in distinct colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/data_writers.h"

namespace testsupport {

// The land graphics of the sample map.
enum SampleLand : uint16_t { kSampleVoid = 0, kSampleWater = 1, kSampleDirt = 2, kSampleGrass = 3,
                             kSampleStone = 4 };
// The static and item graphics the sample world and the tests' servers use.
namespace sample_art {
constexpr uint16_t kWall = 0x0080, kRoof = 0x05B0, kTree = 0x0CCA, kTable = 0x0B3F,
                   kLamp = 0x0A22, kChest = 0x0E40, kGold = 0x0EED, kPearls = 0x0F7A,
                   kRoots = 0x0F86, kBolts = 0x1BFB, kShirt = 0x1517;
// Things a player carries, wears or reads: the backpack (a container worn
// on layer 21), pants (layer 4), shoes (layer 3), a book, a spellbook, a
// bulletin board, a map (the map flag), a sword (layer 1), bread (food) and
// a candle.
constexpr uint16_t kBackpack = 0x0E75, kPants = 0x152E, kShoes = 0x170F, kBook = 0x0FF0,
                   kSpellbook = 0x0EFA, kBoard = 0x1E5E, kMap = 0x14EB, kSword = 0x0F61,
                   kBread = 0x103B, kCandle = 0x0A28;
}  // namespace sample_art
// The bodies with animations: a man, and an animal.
constexpr int32_t kSampleManBody = 400, kSampleAnimalBody = 201;
// The animation body the shirt is drawn with on a mobile; the pants', the
// shoes' and the backpack's (their paperdoll pictures are 50000 + these).
constexpr int32_t kSampleShirtAnim = 500, kSamplePantsAnim = 501, kSampleShoesAnim = 502,
                  kSampleBackpackAnim = 503;

// 2048-byte land records (the 1012 diamond pixels first) for land 0..4.
std::vector<IndexedRecord> SampleLandArt();
// Static art records by graphic, for the graphics above.
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> SampleStaticArt();
// texidx/texmaps: a 64x64 texture for every land graphic above.
bool WriteSampleTextures(const std::string& dir);
// anim.idx/anim.mul: every group of the man, the animal and the shirt, and
// "mobtypes.txt" naming their kinds.
bool WriteSampleAnimations(const std::string& dir);
// The Unicode fonts unifont.mul and unifont1..6.mul: readable 5x7 letters,
// digits, signs and the Latin-1 letters.
constexpr int32_t kSampleUnicodeFonts = 7;
bool WriteSampleUnicodeFonts(const std::string& dir);

}  // namespace testsupport
