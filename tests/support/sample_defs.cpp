#include "tests/support/sample_defs.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tests/support/data_writers.h"
#include "tests/support/message_writers.h"
#include "tests/support/sample_pictures.h"

namespace testsupport {

namespace {

std::string Lines(const std::vector<std::string>& lines) { return DefinitionText(lines); }

// A static tile's art id in art.def: static art follows the 0x4000 land ids.
std::string StaticArt(uint16_t tile) { return std::to_string(0x4000 + int32_t(tile)); }

bool WriteRemapTables(const std::string& dir) {
  using namespace sample_art;
  using namespace sample_defs;
  bool ok = true;
  // The sample sound data holds one tone (sound 1); the bell, the door and
  // the chest lid a shard may name play as it. Sound 1 itself is listed
  // too, and the client keeps it, since the data holds it.
  ok = WriteText(dir + "/sound.def", Lines({"# sounds the data lacks, and what plays instead",
                                            "# id {substitutes} hue",
                                            "256 {1} 0   # a bell",
                                            "234 {1} 0   # a door",
                                            "87 {1} 0    # a chest lid",
                                            "1 {2} 0     # present: never substituted"})) &&
       ok;
  // The paperdoll's pictures: a robe and a cloak without a picture of
  // their own show the shirt's (a woman's, the woman's shirt).
  ok = WriteText(dir + "/gump.def", Lines({"# paperdoll pictures the gump data lacks",
                                           "50504 {50500} 0   # robe",
                                           "50505 {50500} 0   # cloak"})) &&
       ok;
  // Actions a body kind lacks, played as its last one.
  ok = WriteText(dir + "/anim1.def", Lines({"# animals: 13 actions", "13 {12} 0", "14 {12} 0"})) && ok;
  ok = WriteText(dir + "/anim2.def", Lines({"# people: 35 actions", "35 {34} 0", "36 {34} 0"})) && ok;
  ok = WriteText(dir + "/anim3.def", Lines({"# monsters: 22 actions", "22 {21} 0", "23 {21} 0"})) && ok;
  ok = WriteText(dir + "/anim4.def", Lines({"# sea monsters: 9 actions", "9 {8} 0", "10 {8} 0"})) && ok;
  // Static art the sample lacks, drawn as art it has: a box as the chest in
  // blue, a second chest and a second lamp as the first ones. The chest
  // itself is listed too and stays as it is: its art exists.
  ok = WriteText(dir + "/art.def",
                 Lines({"# art the data lacks: id {substitutes} hue",
                        StaticArt(kBoxTile) + " {" + StaticArt(kChest) + "} " + std::to_string(kBoxHue) +
                            "   # a wooden box, blue",
                        StaticArt(0x0E41) + " {" + StaticArt(kChest) + "} 0   # the chest, other facing",
                        StaticArt(0x0A23) + " {" + StaticArt(kLamp) + "} 0   # a second lamp",
                        StaticArt(kChest) + " {" + StaticArt(kTable) + "} 0   # present: kept"})) &&
       ok;
  // Land without a texture of its own is textured as grass.
  ok = WriteText(dir + "/texterr.def", Lines({"# land tiles without a texture", "5 {3} 0", "6 {3} 0"})) &&
       ok;
  // Bodies the animations lack: a stray animal drawn as the sample animal,
  // an elf as the man.
  ok = WriteText(dir + "/body.def", Lines({"# bodies the animations lack: body {substitutes} hue",
                                           std::to_string(kStrayBody) + " {" +
                                               std::to_string(kSampleAnimalBody) + "} 0   # a stray dog",
                                           "605 {" + std::to_string(kSampleManBody) + "} 0   # an elf"})) &&
       ok;
  ok = WriteText(dir + "/corpse.def",
                 Lines({"# corpses of bodies the animations lack",
                        std::to_string(kStrayBody) + " {" + std::to_string(kSampleAnimalBody) + "} 0",
                        "605 {" + std::to_string(kSampleManBody) + "} 0"})) &&
       ok;
  return ok;
}

// The elf wears the man's clothes: it draws the man's garments and its
// paperdoll shows their pictures.
bool WriteEquipConversions(const std::string& dir) {
  std::vector<std::string> lines{"# body  worn-animation  drawn-as  paperdoll(-1: drawn-as + 50000)  hue"};
  for (int32_t anim : {kSampleShirtAnim, kSamplePantsAnim, kSampleShoesAnim}) {
    const std::string a = std::to_string(anim);
    lines.push_back("605 " + a + " " + a + " -1 0");
  }
  return WriteText(dir + "/Equipconv.def", Lines(lines));
}

// English and German; German messages where the German file has them.
bool WriteSecondLanguage(const std::string& dir) {
  if (!platform::MakeDirectories(dir + "/language")) return false;
  bool ok = testsupport::WriteBytes(
      dir + "/language/langcode.iff",
      LanguageListIff({{"ENU", 101, "English", "United States"}, {"DEU", 7, "Deutsch", "Deutschland"}}));
  ok = testsupport::WriteBytes(dir + "/cliloc.deu",
                               ClilocFile({{1044579, "Spielwelt"},
                                           {1044578, "Verlust"},
                                           {1044580, "Sortieren nach:"},
                                           {1043323, "Einstellungen auf dem Server behalten"},
                                           {1044060, "Alchemie"},
                                           {1044061, "Anatomie"},
                                           {1044062, "Tierkunde"}})) &&
       ok;
  return ok;
}

StringTableContents Table(const char* name, std::vector<std::string> texts) {
  StringTableContents t;
  t.code = "enu";
  t.charSize = 2;
  t.tableName = name;
  t.texts = std::move(texts);
  return t;
}

// The chat window's labels, commands and server lines: entry n is what the
// chat code names by n.
std::vector<std::string> ChatTexts() {
  std::vector<std::string> t(106);
  t[0] = "New conference...";
  t[1] = "Conferences";
  t[2] = "Commands";
  // The command menu's labels (paired with the commands 68, 71, 84, 83,
  // 80, 72, 73, 75, 76 and 85).
  t[3] = "Send a private message";
  t[4] = "Ignore a player";
  t[5] = "Emote";
  t[6] = "Who is...";
  t[7] = "Take away a moderator";
  t[8] = "Give a moderator";
  t[9] = "Stop ignoring a player";
  t[10] = "Give a voice";
  t[11] = "Show my name";
  t[12] = "Hide my name";
  t[13] = "Kick a player";
  t[14] = "Leave the conference";
  t[15] = "Chat";
  t[16] = "Choose the name others see you by in chat.";
  t[17] = "Name:";
  t[18] = "Create a new conference.";
  t[19] = "Name:";
  t[20] = "Password:";
  // Server lines: entry kind + 20 for the kinds 1..39.
  const char* system[] = {
      "You are already ignoring %1.",          "You are no longer ignoring %1.",
      "%1 has left the conference.",           "You are now ignoring %1.",
      "%1 is not in chat.",                    "There is no conference named %1.",
      "You must have a voice to speak here.",  "The conference %1 needs a password.",
      "%1 has joined the conference.",         "Your name in chat is now %1.",
      "%1 is a moderator now.",                "%1 is no longer a moderator.",
      "%1 has a voice now.",                   "%1 no longer has a voice.",
      "The conference is now private.",        "The conference is now public.",
      "%1 was kicked from the conference.",    "%1 does not accept private messages.",
      "%1 accepts private messages.",          "You no longer accept private messages.",
      "You accept private messages again.",    "The password is wrong.",
      "That name is already taken.",           "The conference %1 already exists.",
      "You are not a moderator.",              "Your name is shown.",
      "Your name is hidden.",                  "%1 is %2.",
      "Conferences: %1",                       "The conference %1 was created.",
      "The password was changed.",             "%1 was banned from the conference.",
      "You were kicked by %1.",                "You were banned by %1.",
      "%1 renamed the conference to %2.",      "Nobody answers.",
  };
  for (int kind = 1; kind <= 36; ++kind) t[size_t(20 + kind)] = system[kind - 1];
  t[57] = "%1: %2";
  t[58] = "%1 whispers: %2";
  t[59] = "%1: %2";
  // The typed commands (each text less its last unit is the prefix a line
  // starts with; a "$" at the end sends the menu's command at once).
  const char* commands[] = {"/join ",    "/create ",  "/rename ",   "/msg ",     "/allowmsg ",
                            "/nomsg ",   "/ignore ",  "/unignore ", "/voice ",   "/novoice ",
                            "/showname$", "/hidename$", "/kick ",   "/ban ",     "/op ",
                            "/deop ",    "/allowtalk ", "/notalk ", "/whois ",   "/emote ",
                            "/leave$",   "/public$",  "/private$",  "/password ", "/topic ",
                            "/help$",    "",          "/c ",        "/conf "};
  for (int i = 0; i < 29; ++i) t[size_t(65 + i)] = commands[i];
  t[94] = "Welcome to chat.";
  t[95] = "You are now in the conference %1.";
  // The prompts of the commands that take an argument, in the menu's order.
  const char* prompts[] = {"Send a message to:", "Ignore whom?",        "Emote what?",
                           "Who is:",            "Take the moderator from:", "Stop ignoring:",
                           "Give a voice to:",   "Argument:",           "Argument:", "Argument:"};
  for (int i = 0; i < 10; ++i) t[size_t(96 + i)] = prompts[i];
  return t;
}

bool WriteStringTables(const std::string& dir) {
  bool ok = true;
  // The intro's subtitles by frame number (the frame plus 554).
  StringTableContents intro = Table("intro", {"A small world, made for trying the client.",
                                              "Walk, talk, trade and read.",
                                              "Welcome."});
  intro.times = {{681, 760}, {761, 840}, {841, 920}};
  ok = WriteBytes(dir + "/intro.enu", StringTableIff(intro)) && ok;
  ok = WriteBytes(dir + "/chat.enu", StringTableIff(Table("chat", ChatTexts()))) && ok;
  // The tooltip tables by number range: entry number - base.
  const std::pair<const char*, std::vector<std::string>> tips[] = {
      {"gt_0000", {"Close", "Minimise", "Drag to move", "Scroll up", "Scroll down"}},
      {"gt_1010", {"Open the paperdoll", "Open the backpack", "Open the journal"}},
      {"gt_2000", {"Previous page", "Next page"}},
      {"gt_2310", {"Accept", "Cancel"}},
      {"gt_2400", {"Buy", "Sell"}},
      {"gt_5000", {"Raise", "Lower", "Lock"}},
      {"gt_5400", {"Options", "Log out", "Help"}},
  };
  for (const auto& [name, texts] : tips)
    ok = WriteBytes(dir + "/" + name + ".enu", StringTableIff(Table(name, texts))) && ok;
  ok = WriteBytes(dir + "/optnvlqf.enu",
                  StringTableIff(Table("optnvlqf", {"Quality", "Fast", "Balanced", "Best looking"}))) &&
       ok;
  return ok;
}

}  // namespace

bool WriteSampleDefs(const std::string& dir) {
  bool ok = WriteRemapTables(dir);
  ok = WriteEquipConversions(dir) && ok;
  ok = WriteSecondLanguage(dir) && ok;
  ok = WriteStringTables(dir) && ok;
  return ok;
}

}  // namespace testsupport
