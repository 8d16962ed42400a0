// The sample set's small text and table files beside the art: the remap
// tables, the equipment conversions, a second language with its messages,
// and the string tables the windows read their texts from.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

namespace sample_defs {
// A box the art lacks, listed in art.def as the chest in the blue hue.
constexpr uint16_t kBoxTile = 0x09AA;
constexpr int32_t kBoxHue = 4;
// A body the animations lack, listed in body.def as the sample animal.
constexpr int32_t kStrayBody = 204;
// The second language's code, and a text it changes: the shard list's
// first heading ("Shard" in English), while the ping heading stays English.
constexpr char kSecondLanguage[] = "deu";
}  // namespace sample_defs

// The ten .def remap tables, "Equipconv.def", "language/langcode.iff" with
// "cliloc.deu", and the string tables "intro", "chat", "gt_*" and
// "optnvlqf" in English.
bool WriteSampleDefs(const std::string& dir);

}  // namespace testsupport
