// The chat tests' world: the text-window arts and block fonts, the chat
// window's own arts, a "chat" string table with entries 0-96 and a
// scripted shard on the main connection that reads what the chat sends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/shown_messages.h"
#include "core/language.h"
#include "core/string_table.h"
#include "frontend/front_end.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "services/chat.h"
#include "services/chat_window.h"
#include "tests/support/in_world_shard.h"
#include "tests/support/login_reset.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/startup_data.h"
#include "tests/ui/text_window_fixture.h"

namespace chat_test {

inline constexpr int32_t kFrameW = 40, kFrameH = 30, kCloseW = 12, kMinW = 11, kOkW = 20,
                         kButtonH = 12;
inline constexpr uint16_t kFrameColour = 0x0101, kActivityColour = 0x0202;

// Entry n of the test table; the texts the tests rely on are named here.
inline std::string ChatEntry(int n) {
  switch (n) {
    case 0: return "New...";
    case 1: return "Conferences";
    case 2: return "Commands";
    case 16: return "Chat name?";
    case 17: return "Name:";
    case 18: return "New conference";
    case 19: return "Name:";
    case 20: return "Password:";
    case 21: return "Sys %1 and %2";
    case 23: return "%1 left";
    case 57: return "%1: %2";
    case 58: return "%1 whispers %2";
    case 59: return "%1 %2";
    case 65: return "/join ";
    case 68: return "/msg ";
    case 72: return "";   // an empty entry matches nothing
    case 73: return " ";  // nor does a one-unit entry
    case 94: return "Welcome";
    case 95: return "Now in %1 %2!";
    default: break;
  }
  if (n >= 3 && n <= 14) return "Cmd" + std::to_string(n);
  if (n >= 66 && n <= 93) return "/c" + std::to_string(n) + " ";
  if (n >= 96) return "Arg" + std::to_string(n);
  return "E" + std::to_string(n);
}

// Server packet 0xB2 as framing hands it over (length in host order).
inline std::vector<uint8_t> ChatPacket(uint16_t kind, const char* language,
                                       std::u16string_view text1, std::u16string_view text2,
                                       bool cutInsideText1 = false) {
  std::vector<uint8_t> p = {0xB2, 0, 0, uint8_t(kind >> 8), uint8_t(kind)};
  for (int i = 0; i < 4; ++i) p.push_back(i < 3 && language[i] ? uint8_t(language[i]) : 0);
  auto put = [&p](std::u16string_view t) {
    for (char16_t c : t) {
      p.push_back(uint8_t(c >> 8));
      p.push_back(uint8_t(c));
    }
  };
  put(text1);
  if (cutInsideText1) {
    p.push_back(0x00);  // half a unit
  } else {
    p.push_back(0);
    p.push_back(0);
    put(text2);
    p.push_back(0);
    p.push_back(0);
  }
  StoreHostU16(p.data() + 1, uint16_t(p.size()));
  return p;
}

class ChatTest : public textwin_test::TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    using testdata::RegisterSolidGumpArt;
    RegisterSolidGumpArt(2642, kFrameW, kFrameH, kFrameColour);
    RegisterSolidGumpArt(2643, 10, 10, kActivityColour);
    RegisterSolidGumpArt(2708, kCloseW, kButtonH, 0x0303);
    RegisterSolidGumpArt(2709, kCloseW, kButtonH, 0x0303);
    RegisterSolidGumpArt(2710, kMinW, kButtonH, 0x0404);
    RegisterSolidGumpArt(2711, kMinW, kButtonH, 0x0404);
    RegisterSolidGumpArt(2714, kOkW, kButtonH, 0x0505);
    RegisterSolidGumpArt(2715, kOkW, kButtonH, 0x0505);
    testsupport::StringTableContents contents;
    contents.code = "enu";
    contents.charSize = 2;
    for (int n = 0; n <= 96; ++n) contents.texts.push_back(ChatEntry(n));
    testsupport::WriteBytes(dir_.File("chat.enu"), testsupport::StringTableIff(contents));
    testsupport::UseDataRoot(dir_.Path());
    SetChosenLanguageCode("enu");
    FreeStringTables();
    ChatWindowPlacement = ChatWindowPlacementRecord{};
    SetBoolOption(u"TranslationServerAutomatic", false);
    savedSettings_ = g_CipherSettings;
    login_test::ResetLoginState();
    g_CipherSettings = shard::TestCipherSettings();
  }
  void TearDown() override {
    delete GetChatGump();
    link_.reset();
    login_test::ResetLoginState();
    g_CipherSettings = savedSettings_;
    FreeStringTables();
    testsupport::UseDataRoot("");
    TextWindowTest::TearDown();
  }
  // A main connection to a scripted shard, the player in the world.
  void Connect() {
    link_ = std::make_unique<shard::GameShardLink>(true);
    ASSERT_TRUE(link_->Connected());
    InWorldFlag = true;
    ASSERT_TRUE(shard::PumpAllUntil(Links(), [&] { return link_->Shard().Seed().has_value(); }));
  }
  std::vector<shard::GameShardLink*> Links() { return {link_.get()}; }
  // The client's packets with this id once `count` of them arrived.
  std::vector<shard::Bytes> Await(uint8_t id, size_t count) {
    shard::PumpAllUntil(Links(), [&] { return link_->Count(id) >= count; }, 200);
    return link_->Received(id);
  }
  // Client 0xB3 bytes for a command in the client's language.
  static shard::Bytes CommandBytes(std::u16string_view command) {
    shard::Bytes p = {0xB3, 0, 0, 'e', 'n', 'u', 0};
    for (char16_t c : command) {
      p.push_back(uint8_t(c >> 8));
      p.push_back(uint8_t(c));
    }
    p.push_back(0);
    p.push_back(0);
    p[1] = uint8_t(p.size() >> 8);
    p[2] = uint8_t(p.size());
    return p;
  }
  static void Type(CGump* gump, std::u16string_view text) {
    for (char16_t c : text) gump->HandleKey(c);
  }
  static std::vector<std::u16string> Texts(const CTextLineListGump* list) {
    std::vector<std::u16string> out;
    for (const TextLine& line : list->Lines()) out.push_back(line.text);
    return out;
  }
  static CChatGump* Open(std::u16string_view name = u"Ann") {
    HandleChatPacket(ChatPacket(1005, "enu", name, u""));
    return GetChatGump();
  }
  testsupport::TempDir dir_;
  std::unique_ptr<shard::GameShardLink> link_;
  CipherSettings savedSettings_{};
};

}  // namespace chat_test
