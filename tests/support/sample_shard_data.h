// What the sample set holds for the sample shard's own scenes: the chest's
// and the backpack's window art, and the names of the things the shard
// shows. Kept apart from the general sample writers so that the shard's
// needs stay in one place.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/data_writers.h"
#include "tests/support/message_writers.h"

namespace testsupport {

// The container windows the shard opens: the chest (gump 0x49, 180 x 140)
// and the backpack (gump 0x3C, 160 x 180), each a wooden box with a light
// floor where the contents lie.
void AddSampleShardArt(std::vector<IndexedRecord>& gumps);

// The larger coin piles (0x0EEE, 0x0EEF) the client draws for a heap of
// gold, as the single coin's picture, and the book lying by the road
// (0x0FF0); `art` is indexed as artidx.mul is (statics from 0x4000).
void AddSampleShardItemArt(std::vector<IndexedRecord>& art);

// The names of the shard's items by their graphics (1020000 + graphic)
// and its context menus' entries (3006150..3006153), each added only where
// the list does not hold that number yet.
void AddSampleShardMessages(std::vector<ClilocRecord>& messages);

// The map window's overview file ("mzadovop.rle"): a small picture of
// the lands, two islands in the sea, 160 x 128 pixels.
std::vector<uint8_t> SampleOverviewFile();

}  // namespace testsupport
