// The sample data set's English message table: every message the client
// looks up by number (front-end screens, windows, tooltips, system
// messages, item names and property lines), so that no lookup of the sample
// world ends in the "not found" text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/message_writers.h"

namespace testsupport {

// Messages a server of the sample world may name: property lines and
// context-menu entries (the menu's entries are 3000000 + their number).
namespace sample_messages {
constexpr uint32_t kItemNameBase = 1020000;           // + the item's graphic
constexpr uint32_t kNameAndSuffix = 1050045;          // "~1_PREFIX~~2_NAME~~3_SUFFIX~"
constexpr uint32_t kAmountAndName = 1050039;          // "~1_NUMBER~ ~2_ITEMNAME~"
constexpr uint32_t kPlainText = 1042971;              // "~1_NOTHING~"
constexpr uint32_t kWeight = 1072788;                 // "Weight: ~1_WEIGHT~ stone"
constexpr uint32_t kContents = 1050044;               // "~1_COUNT~ items, ~2_WEIGHT~ stones"
constexpr uint32_t kLabelAndValue = 1060658;          // "~1_val~: ~2_val~"
constexpr uint32_t kDurability = 1060639;             // "durability ~1_val~ / ~2_val~"
constexpr uint32_t kStrengthRequirement = 1061170;    // "strength requirement ~1_val~"
constexpr uint32_t kPrice = 1060802;                  // "Price: ~1_PRICE~"
constexpr uint32_t kCrafted = 1050043;                // "crafted by ~1_NAME~"
constexpr uint32_t kContextOpenPaperdoll = 3006123;   // entry 6123
constexpr uint32_t kContextBuy = 3006103;             // entry 6103
constexpr uint32_t kContextSell = 3006104;            // entry 6104
constexpr uint32_t kContextTalk = 3006146;            // entry 6146
constexpr uint32_t kContextOpenBackpack = 3006145;    // entry 6145
constexpr uint32_t kContextLook = 3006102;            // entry 6102
constexpr uint32_t kContextOpen = 3006150;            // entry 6150
constexpr uint32_t kContextTellName = 3006151;        // entry 6151
// The menu entry's number that stands for one of the texts above.
constexpr uint16_t ContextEntry(uint32_t message) { return uint16_t(message - 3000000); }
}  // namespace sample_messages

// The whole table, in number order; `itemNames` gives each item graphic's
// name (its message is kItemNameBase + graphic).
std::vector<ClilocRecord> SampleMessages(
    const std::vector<std::pair<uint16_t, std::string>>& itemNames);

// The sample set's "credits.dat": its lines with their colour, font and song
// commands.
std::string SampleCredits();

}  // namespace testsupport
