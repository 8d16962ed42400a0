/*
 * Builds the English message table as a sorted list of number and text records. SampleMessages
 * creates one Table, passes it by reference through five Add functions that each fill in their own
 * groups of numbers, then adds the caller's item names and reads the records out. The Table is the
 * only state they share, and a later text under the same number replaces an earlier one, so the
 * order of the calls matters wherever numbers meet. Consecutive numbers are filled from arrays or
 * counters added to a base, scattered ones from number and text pairs or single calls.
 */
#include "tests/support/sample_messages.h"

#include <algorithm>
#include <map>
#include <string>

#include "tests/support/skill_writers.h"

namespace testsupport {
namespace {

// Collects texts by message number, at most one text for each number. Add overwrites and Run does
// not, so fixed names and numbered filler can share a range.
class Table {
 public:
  // Assignment through the index operator inserts a new number or replaces the text already there.
  // No duplicate is reported, so a mistyped number can silently displace another message.
  void Add(uint32_t number, std::string text) { texts_[number] = std::move(text); }
  // Numbers first..last, each "<prefix> <k>" (k from 1) unless already named.
  void Run(uint32_t first, uint32_t last, const std::string& prefix) {
    // Both ends are included, and nothing is added when first is above last. The last number must
    // stay below the largest uint32_t, because n would otherwise wrap to 0 and the loop would not
    // end. The counter k follows the position in the range, so a number that is already named
    // still uses up its k.
    for (uint32_t n = first; n <= last; ++n)
      if (!texts_.count(n)) texts_[n] = prefix + " " + std::to_string(n - first + 1);
  }
  // The map iterates by ascending key, so the records come out in number order whatever the order
  // in which the Add functions ran. The table itself is left unchanged.
  std::vector<ClilocRecord> Records() const {
    std::vector<ClilocRecord> out;
    for (const auto& [n, t] : texts_) out.push_back({n, t});
    return out;
  }

 private:
  // Keyed by message number. The ordered map gives Records its sorting and makes the numbers
  // unique.
  std::map<uint32_t, std::string> texts_;
};

// In the arrays here the position of a text decides its number, so inserting or removing an entry
// shifts every later text to another message.
void AddFrontEnd(Table& t) {
  // The login screen's and the shard and character lists' tooltips.
  const char* const tips[28] = {
      "Account page", "Sign up", "Support", "", "", "Replay intro", "Credits", "",
      "Log in", "Account name", "Password", "Exit", "", "", "", "Connect", "", "",
      "Back", "Next", "", "", "Character", "Empty slot", "Delete", "New character",
      "Back to shards", "Play"};
  // The number is 100000 plus the position: "Log in" at position 8 becomes 100008, and "Play" at
  // 27 becomes 100027. The empty entries hold places so that later texts keep their numbers. They
  // are skipped and get no record from this loop, rather than a blank text.
  for (uint32_t i = 0; i < 28; ++i)
    if (tips[i][0] != '\0') t.Add(100000 + i, tips[i]);
  t.Add(1043323, "Keep settings on the server");
  // Character creation: headings, tooltips, professions and cities.
  t.Add(3000326, "Choose a Trade for Your Character");
  const char* const creationTips[11] = {
      "Hair color", "Hair style", "Facial hair", "", "Skin tone", "Shirt color",
      "Pants color", "Skirt color", "Character name", "Back", "Next"};
  for (uint32_t i = 0; i < 11; ++i)
    if (creationTips[i][0] != '\0') t.Add(100035 + i, creationTips[i]);
  t.Add(100045, "Change race");
  t.Add(1061177, "Warrior");
  t.Add(1061178, "Mage");
  t.Add(1061176, "Adventurers");
  t.Add(1061225, "Choose a profession.");
  t.Add(1061226, "Build your own character.");
  t.Add(1061227, "A fighter trained with the sword.");
  t.Add(1061228, "A student of the arcane.");
  t.Add(1062042, "That profession is not open to this account.");
  t.Add(1063016, "That profession is not open to this account yet.");
  t.Add(1072211, "Sex");
  t.Add(1072212, "Human");
  t.Add(1072213, "Elf");
  t.Add(1072217, "This account may not create elves.");
  t.Add(1072218, "This client may not create elves.");
  const char* const cityTexts[9] = {
      "A quiet town among the hills.", "A port of traders.", "The capital by the river.",
      "A village of fishers.", "A town in the south.", "A place of learning.",
      "The southern harbour.", "A city on the western coast.", "A mining town."};
  // Nine numbers without a gap, 1075072 to 1075080, so no test for empty entries is needed. The
  // capital, at position 2, is 1075074.
  for (uint32_t i = 0; i < 9; ++i) t.Add(1075072 + i, cityTexts[i]);
  t.Add(1044577, "Ping");
  t.Add(1044578, "Loss");
  t.Add(1044579, "Shard");
  t.Add(1044580, "Sort by:");
  // The refusals and errors of the login, the shard and the character list.
  const std::pair<uint32_t, const char*> notices[] = {
      {3000005, "This character is already in the world."},
      {3000006, "Your character could not be created."},
      {3000007, "Another character of this account is playing.  Please wait."},
      {3000008, "The character could not be played."},
      {3000009, "That character does not exist."},
      {3000012, "Your account has been blocked from this shard."},
      {3000013, "The shard is busy.  Please try again later."},
      {3000014, "The connection to the shard failed."},
      {3000015, "The shard is not available.  Please try again later."},
      {3000033, "Incorrect name or password."},
      {3000034, "Someone is already using this account."},
      {3000035, "Your account has been blocked."},
      {3000036, "Your account is not allowed to log in now."},
      {3000037, "The login server refused the login."},
      {3000265, "%s is now paying attention."},
      {3000611, "That character is being deleted."},
      {1043324, "This account has no subscription."},
      {1043325, "This account has been suspended."},
      {1043326, "This account is waiting to be verified."},
      {1062849, "This client is too old.  Please update it."},
      {1062848, "The shard asked the client to leave.  Please log in again."}};
  // Each pair carries its own number, so the order within the list has no effect and entries can
  // be added anywhere. The texts are stored as written, including the %s in 3000265, which is not
  // filled in here.
  for (const auto& [number, text] : notices) t.Add(number, text);
}

// Most of these texts are single calls with their own numbers. The status values, the resistances
// and the virtues are computed from a base, so the order of their arrays must be kept.
void AddWindows(Table& t) {
  // The menu bar's buttons.
  t.Add(3000129, "Journal");
  t.Add(3000130, "Skills");
  t.Add(3000131, "Chat");
  t.Add(3000134, "Help");
  t.Add(3000430, "Map");
  t.Add(3000431, "Backpack");
  t.Add(3001020, "Paperdoll");
  // The status window's tooltips: its twelve values, column by column, and
  // the five resistances.
  const char* const status[12] = {"Strength", "Dexterity", "Intelligence", "Hit points",
                                  "Stamina", "Mana", "Stat cap", "Luck", "Weight",
                                  "Damage", "Gold", "Followers"};
  // Covers 1061146 to 1061157, with "Weight" at position 8 as 1061154. The resistances start at
  // the very next number, so a thirteenth value here would be overwritten by the first of them.
  for (uint32_t i = 0; i < 12; ++i) t.Add(1061146 + i, status[i]);
  const char* const resists[5] = {"Physical resistance", "Fire resistance", "Cold resistance",
                                  "Poison resistance", "Energy resistance"};
  for (uint32_t i = 0; i < 5; ++i) t.Add(1061158 + i, resists[i]);
  // The item's second line: its maker, and an item not yet identified.
  t.Add(1037009, "Made by");
  t.Add(1038000, "Unidentified");
  // The buff bar.
  t.Add(1075611, "Time left: ~1_seconds~ seconds");
  t.Add(1075891, "Buffs and debuffs show here.");
  // Targeting from the keyboard and the macros that use it.
  t.Add(1075669, "Enemies");
  t.Add(1075670, "Innocents");
  t.Add(1049682, "Friends");
  t.Add(1075671, "Items");
  t.Add(1075672, "Everything");
  // The marker between the tildes is stored as part of the text. Nothing in this table replaces
  // it.
  t.Add(1075673, "Now targeting: ~1_CATEGORY~");
  t.Add(1075976, "Target cleared.");
  t.Add(1075977, "Target window closed.");
  t.Add(1075978, "You cannot attack an item.");
  t.Add(1075979, "You have no target.");
  t.Add(1075980, "Put down what you hold before you pick an enemy.");
  t.Add(1075981, "Put down what you hold before you pick a friend.");
  t.Add(1075982, "Put down what you hold before you pick a target.");
  t.Add(1075983, "Put down what you hold before you attack.");
  t.Add(1075984, "Put down what you hold before you use the target.");
  t.Add(1075985, "Put down what you hold before you target.");
  // Notices of the world and the session.
  t.Add(1062552, "Thank you for playing on the sample world.");
  t.Add(1074834, "Game master mode is on.");
  t.Add(1043327, "Saving your settings.  Please wait...");
  // The virtues' tooltips: eight virtues, each in four states.
  const char* const virtues[8] = {"Humility", "Sacrifice", "Compassion", "Spirituality",
                                  "Valor", "Honor", "Justice", "Honesty"};
  const char* const states[4] = {"", " (seeker)", " (follower)", " (knight)"};
  // The state selects a block of eight numbers and the virtue the place within it, which fills
  // 1051000 to 1051031. State 2 with virtue 5 gives 1051000 + 16 + 5 = 1051021, "Honor
  // (follower)". Swapping the factors would attach the texts to the wrong numbers.
  for (uint32_t s = 0; s < 4; ++s)
    for (uint32_t v = 0; v < 8; ++v) t.Add(1051000 + s * 8 + v, std::string(virtues[v]) + states[s]);
  // The help window.
  t.Add(3010000, "Help");
  t.Add(3010002, "Back");
  t.Add(3010003, "Index");
  t.Add(3010004, "Recent topics");
  t.Add(3010005, "Search");
  t.Add(3010007, "Related topics");
  t.Add(3010011, "No topics were found.");
}

// Names and descriptions lie in separate number ranges but are reached with the same id, so each
// loop adds both for one id at a time.
void AddBooksAndSkills(Table& t) {
  // The skills' own names, from the sample skill table.
  const auto skills = StandardSkills();
  // The index in the skill table is the offset from 1044060. A slot without a skill still gets a
  // text, "Skill " and its index counted from 0, so the range has no holes.
  for (size_t i = 0; i < skills.size(); ++i)
    t.Add(1044060 + uint32_t(i), skills[i] ? skills[i]->name : "Skill " + std::to_string(i));
  // The spellbooks: names and descriptions by book (magery 1..64, the
  // others by their first id), and the combat abilities.
  t.Add(3002010, "Spells");
  for (uint32_t id = 1; id <= 64; ++id) {
    // Ids count from 1, so 1 is taken off before dividing and added back after. Id 12 gives circle
    // 11 / 8 + 1 = 2 and place 11 % 8 + 1 = 4, while id 8 stays in circle 1 as its eighth spell.
    const uint32_t circle = (id - 1) / 8 + 1, place = (id - 1) % 8 + 1;
    // Ids from 1 to 64 give 3002011 to 3002074, which leaves the heading at 3002010 untouched.
    t.Add(3002010 + id, "Circle " + std::to_string(circle) + " spell " + std::to_string(place));
    t.Add(1061289 + id, "A spell of circle " + std::to_string(circle) + ".");
  }
  // The whole id is added to a base, not its distance from first, so a base lies below the first
  // message by that first id. Both first and last belong to the book.
  struct Book {
    uint32_t nameBase, descriptionBase, first, last;
    const char* kind;
  };
  // Necromancy and Chivalry share the description base 1061289 with the magery loop above. Their
  // ids do not overlap, so the texts do not either: magery ends at 1061353, Necromancy starts at
  // 1061390 and Chivalry at 1061490.
  const Book books[] = {{1060408, 1061289, 101, 117, "Necromancy"},
                        {1060384, 1061289, 201, 210, "Chivalry"},
                        {1060194, 1062862, 401, 406, "Bushido"},
                        {1060109, 1062778, 501, 508, "Ninjitsu"},
                        {1070425, 1071441, 601, 616, "Spellweaving"}};
  for (const Book& b : books)
    for (uint32_t id = b.first; id <= b.last; ++id) {
      // The message number uses the full id, the text the place within the book. Id 503 becomes
      // "Ninjitsu 3" under 1060109 + 503 = 1060612, and its description goes to 1062778 + 503 =
      // 1063281.
      t.Add(b.nameBase + id, std::string(b.kind) + " " + std::to_string(id - b.first + 1));
      t.Add(b.descriptionBase + id,
            "A power of " + std::string(b.kind) + ", number " + std::to_string(id - b.first + 1) + ".");
    }
  for (uint32_t id = 1; id <= 31; ++id) {
    t.Add(1028837 + id, "Ability " + std::to_string(id));
    t.Add(1061692 + id, "What combat ability " + std::to_string(id) + " does.");
  }
  // These two replace "Ability 1" and "Ability 2" from the loop above, so they must come after it.
  // Placed before, they would be overwritten by the numbered names.
  t.Add(1028838, "Armor Ignore");
  t.Add(1028839, "Bleed Attack");
}

// The designer and mahjong texts are listed as pairs because their numbers have gaps. Only the
// roof pieces form a closed range and are generated.
void AddTools(Table& t) {
  // The house designer: its buttons, floors, views, tooltips and roofs.
  const std::pair<uint32_t, const char*> design[] = {
      {1061016, "Walls"}, {1061017, "Doors"}, {1061018, "Floors"}, {1061019, "Stairs"},
      {1061021, "Miscellaneous"}, {1061022, "Erase"}, {1061023, "Eyedropper"},
      {1061024, "Menu"}, {1061025, "Back"}, {1061026, "Alternates"}, {1061027, "Next page"},
      {1061028, "Previous page"}, {1061029, "View: all"}, {1061030, "View: this floor"},
      {1061031, "View: floors below"}, {1061032, "View: from above"},
      {1061033, "First floor"}, {1061034, "Second floor"}, {1061035, "Third floor"},
      {1061036, "Fourth floor"}, {1061037, "Help"}, {1061038, "The cost of the design"},
      {1061039, "Components: ~1_COMPONENTS~ of ~2_FIXTURES~"}, {1061041, "Back up the design"},
      {1061042, "Commit the design"}, {1061043, "Restore the backup"},
      {1061044, "Synchronise with the shard"}, {1061045, "Clear the design"},
      {1061047, "Revert the design"}, {1062113, "Raise or lower the roof's level."},
      {1062114, "Roofs go on the top floor."}, {1062930, "This page needs newer features."},
      {1063364, "Roofs"}, {1063392, "Raise the roof"}, {1063393, "Lower the roof"},
      {1070759, "Help on roofs"}};
  for (const auto& [number, text] : design) t.Add(number, text);
  // Fifty texts, from "Roof piece 1" at 1070640 to "Roof piece 50" at 1070689.
  t.Run(1070640, 1070689, "Roof piece");
  // The mahjong table.
  const std::pair<uint32_t, const char*> mahjong[] = {
      {1062694, "Leave the mahjong table?"}, {1062700, "Reset the table"},
      {1062701, "Show scores"}, {1062702, "Shuffle the wall"}, {1062703, "Spectators may see"},
      {1062705, "Give the dealer's seat"}, {1062706, "Take a seat"},
      {1062707, "Your own tiles are marked"}, {1062708, "Let spectators see the hands"},
      {1062709, "Your chips"}, {1062710, "The dealer sits east"},
      {1062711, "The dealer sits south"}, {1062712, "The dealer sits west"},
      {1062713, "The dealer sits north"}, {1062764, "Show every player's score"},
      {1062765, "Pick the seat to deal from"}, {1062766, "Pick the seat to sit in"},
      {1062767, "Shuffle and build the wall"}, {1062768, "Put every tile back"},
      {1062769, "Roll the dice"}, {1062770, "Where the wall is broken"}};
  for (const auto& [number, text] : mahjong) t.Add(number, text);
}

// Property lines and context-menu entries a server of the sample world
// sends.
void AddServerTexts(Table& t) {
  using namespace sample_messages;
  // The three markers stand side by side with no space between them, so any space around the name
  // has to come with the prefix or suffix.
  t.Add(kNameAndSuffix, "~1_PREFIX~~2_NAME~~3_SUFFIX~");
  t.Add(kAmountAndName, "~1_NUMBER~ ~2_ITEMNAME~");
  t.Add(kPlainText, "~1_NOTHING~");
  t.Add(kWeight, "Weight: ~1_WEIGHT~ stone");
  t.Add(kContents, "~1_COUNT~ items, ~2_WEIGHT~ stones");
  t.Add(kLabelAndValue, "~1_val~: ~2_val~");
  t.Add(kDurability, "durability ~1_val~ / ~2_val~");
  t.Add(kStrengthRequirement, "strength requirement ~1_val~");
  t.Add(kPrice, "Price: ~1_PRICE~");
  t.Add(kCrafted, "crafted by ~1_NAME~");
  t.Add(1060804, "~1_val~ (blessed)");
  t.Add(1060805, "~1_val~ (insured)");
  t.Add(1060806, "~1_val~ (cursed)");
  t.Add(1041473, "~1_NAME~ the ~2_TITLE~");
  t.Add(1041509, "~1_NAME~ (~2_GUILD~)");
  t.Add(1041601, "~1_NAME~, ~2_TITLE~");
  t.Add(1043305, "~1_NAME~ [~2_GUILD~]");
  t.Add(1046414, "~1_NAME~ <~2_TEXT~>");
  t.Add(1061112, "~1_NAME~ of ~2_PLACE~");
  t.Add(1061639, "~1_NAME~ (~2_KIND~)");
  t.Add(1062449, "~1_NAME~ (~2_ONE~)");
  t.Add(1062452, "~1_NAME~ (~2_TWO~)");
  t.Add(1062453, "~1_NAME~ (~2_THREE~)");
  t.Add(1062454, "~1_NAME~ (~2_FOUR~)");
  t.Add(1062481, "~1_NAME~ (~2_FIVE~)");
  t.Add(1062498, "~1_NAME~ (~2_SIX~)");
  t.Add(1070722, "~1_NOTHING~");
  t.Add(1072305, "~1_NAME~ (~2_SEVEN~)");
  // With kLabelAndValue at 1060658 these make six consecutive numbers of the same form.
  t.Add(1060659, "~1_val~: ~2_val~");
  t.Add(1060660, "~1_val~: ~2_val~");
  t.Add(1060661, "~1_val~: ~2_val~");
  t.Add(1060662, "~1_val~: ~2_val~");
  t.Add(1060663, "~1_val~: ~2_val~");
  t.Add(1061168, "weapon damage ~1_val~ - ~2_val~");
  t.Add(1061167, "weapon speed ~1_val~");
  t.Add(1060448, "physical resist ~1_val~%");
  t.Add(1042886, "~1_NUMBERS_OF~ ~2_ITEM_NAME~");
  t.Add(1049644, "[~1_stuff~]");
  t.Add(1070722, "~1_NOTHING~");
  // ContextEntry turns these message numbers into the menu's 16-bit entry numbers by taking off
  // 3000000, so 3006102 is entry 6102.
  t.Add(kContextLook, "Look");
  t.Add(kContextBuy, "Buy");
  t.Add(kContextSell, "Sell");
  t.Add(kContextOpenPaperdoll, "Open Paperdoll");
  t.Add(kContextOpenBackpack, "Open Backpack");
  t.Add(kContextTalk, "Talk");
  t.Add(kContextOpen, "Open");
  t.Add(kContextTellName, "Tell your name");
  // Fills the rest of the 61 numbers and keeps the eight named above. The count includes the named
  // ones: 3006101 is "Menu entry 2", and after Look, Buy and Sell 3006105 is "Menu entry 6".
  t.Run(3006100, 3006160, "Menu entry");
}

}  // namespace

// The table is built anew on each call from the fixed texts and the given names. With an empty
// itemNames the result holds the fixed texts alone.
std::vector<ClilocRecord> SampleMessages(
    const std::vector<std::pair<uint16_t, std::string>>& itemNames) {
  Table t;
  AddFrontEnd(t);
  AddWindows(t);
  AddBooksAndSkills(t);
  AddTools(t);
  AddServerTexts(t);
  // Item names come last and so win over any text already under their number. A 16-bit graphic can
  // reach from 1020000 to 1085535, a span that also holds many fixed texts: graphic 8838 would
  // land on 1028838 and replace "Armor Ignore". If a graphic is listed twice, its last name stays.
  for (const auto& [graphic, name] : itemNames)
    t.Add(sample_messages::kItemNameBase + graphic, name);
  return t.Records();
}

}  // namespace testsupport
