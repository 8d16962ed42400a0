// The game windows' pictures in the sample data set: each at the size its
// window lays out (the status window with its values inside, the bars, the
// paperdoll's body and clothes, containers, trade, amount selector, buff
// bar, quest arrow, tips, profile, menus, mahjong table and the rest), drawn
// from plain shapes in light faces under dark rims, so that the windows'
// dark text reads on them.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/data_writers.h"

namespace testsupport {

// Puts the windows' art into `gumps` (indexed by gump id, grown as needed),
// in place of what those ids held.
void AddSampleWindowArt(std::vector<IndexedRecord>& gumps);

// The gump ids AddSampleWindowArt draws, and each one's size.
struct SampleGumpSize {
  int32_t id, width, height;
};
std::vector<SampleGumpSize> SampleWindowArtSizes();

// The paperdoll pictures of the sample clothes: gump 50000 + animation id
// for a man, 60000 + animation id for a woman.
constexpr int32_t kMalePaperdollBase = 50000, kFemalePaperdollBase = 60000;

}  // namespace testsupport
