// The chat prompt's results and a whole chat session: a scripted shard on
// the main connection drives the chat, a loopback translation server
// answers beside it, and the headless frame shows the window.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/options.h"
#include "net/packets.h"
#include "services/translation.h"
#include "tests/services/chat_fixture.h"
#include "tests/support/translation_server.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"

namespace {

using namespace chat_test;

// The 0xB2 packet as the server writes it (length big-endian).
shard::Bytes Wire(uint16_t kind, const char* language, std::u16string_view t1,
                  std::u16string_view t2) {
  shard::Bytes p = ChatPacket(kind, language, t1, t2);
  p[1] = uint8_t(p.size() >> 8);
  p[2] = uint8_t(p.size());
  return p;
}

CChatPromptGump* TopPrompt() {
  for (CGump* g = g_TopLevelHead; g; g = g->next)
    if (auto* p = dynamic_cast<CChatPromptGump*>(g)) return p;
  return nullptr;
}

shard::Bytes OpenChatBytes(std::u16string_view name) {
  shard::Bytes p(64, 0);
  p[0] = 0xB5;
  for (size_t i = 0; i < name.size() && i < 30; ++i) p[3 + 2 * i] = uint8_t(name[i]);
  return p;
}

class ChatSessionTest : public ChatTest {
 protected:
  void TearDown() override {
    ResetTranslationClientForTests();
    ChatTest::TearDown();
  }
};

TEST_F(ChatSessionTest, PromptResults) {
  Connect();
  CChatGump* chat = Open();
  // Enter in the field accepts like OK: a new conference "c" + name.
  auto* prompt = new CChatPromptGump(chat, -1, u"New", u"Name:", u"Password:");
  Type(prompt, u"Room");
  prompt->HandleLeftButtonUp(5, prompt->field2->y + 2);
  Type(prompt, u"pw");
  prompt->HandleKey(13);
  // A right click cancels: nothing is sent.
  prompt = new CChatPromptGump(chat, -1, u"New", u"Name:", u"Password:");
  Type(prompt, u"Lost");
  prompt->HandleRightButtonUp(1, 1);
  // The name prompt without owner sends nothing when cancelled, 0xB5 on OK.
  HandleChatPacket(ChatPacket(1003, "enu", u"", u""));
  TopPrompt()->HandleButtonPressed(0);
  HandleChatPacket(ChatPacket(1003, "enu", u"", u""));
  ASSERT_NE(TopPrompt(), nullptr);
  Type(TopPrompt(), u"Zed");
  TopPrompt()->HandleButtonPressed(1);
  EXPECT_EQ(TopPrompt(), nullptr);
  // Closing the window with an accepted-looking prompt open reports nothing.
  prompt = new CChatPromptGump(chat, -1, u"New", u"Name:", nullptr);
  Type(prompt, u"Ghost");
  prompt->cancelled = 0;
  delete chat;

  const auto commands = Await(0xB3, 2);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], CommandBytes(u"cRoom{pw}"));
  EXPECT_EQ(commands[1], CommandBytes(u"X"));
  const auto opens = link_->Received(0xB5);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0], OpenChatBytes(u"Zed"));
}

TEST_F(ChatSessionTest, MenusAndCommandPrompts) {
  Connect();
  CChatGump* chat = Open();
  HandleChatPacket(ChatPacket(1000, "enu", u"Lobby", u"0"));
  // The conference menu's entry sends its join command at once.
  chat->HandleButtonPressed(0);
  auto* box = static_cast<CTextListBoxGump*>(chat->conferenceDropdown.Get());
  ASSERT_NE(box, nullptr);
  chat->HandleChildEvent(u"Lobby", box->lineList);
  EXPECT_EQ(chat->conferenceDropdown.Get(), nullptr);
  // The first command (label 3, command "/msg ") asks for its argument.
  chat->HandleButtonPressed(1);
  box = static_cast<CTextListBoxGump*>(chat->commandDropdown.Get());
  ASSERT_NE(box, nullptr);
  chat->HandleChildEvent(u"Cmd3", box->lineList);
  CChatPromptGump* prompt = nullptr;
  for (CGump* g = chat->firstChild; g; g = g->next)
    if ((prompt = dynamic_cast<CChatPromptGump*>(g))) break;
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->commandId, 1);
  EXPECT_EQ(prompt->label1List->Lines().back().text, u"Arg96");
  Type(prompt, u"Bob");
  prompt->HandleButtonPressed(1);
  EXPECT_EQ(chat->inputLine->GetEditText(), u"/msg Bob ") << "id 1 stays for typing";
  // A user name clicked into a line that is not empty is appended.
  HandleChatPacket(ChatPacket(1006, "enu", u"0Cy", u""));
  chat->HandleChildEvent(u"Cy", chat->userList);
  EXPECT_EQ(chat->inputLine->GetEditText(), u"/msg Bob Cy");
  chat->HandleKey(13);
  const auto commands = Await(0xB3, 2);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0], CommandBytes(u"b\"Lobby\""));
  EXPECT_EQ(commands[1], CommandBytes(u"eBob Cy"));
}

TEST_F(ChatSessionTest, AWholeSession) {
  Connect();
  testsupport::TranslationServer translator;
  ASSERT_TRUE(translator.ConnectClient("enu"));
  SetBoolOption(u"TranslationServerAutomatic", true);

  // 1. The server asks for a chat name.
  link_->Shard().Send(Wire(1003, "enu", u"", u""));
  ASSERT_TRUE(shard::PumpAllUntil(Links(), [] { return TopPrompt() != nullptr; }));
  Type(TopPrompt(), u"Ann");
  TopPrompt()->HandleKey(13);
  const auto opens = Await(0xB5, 1);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0], OpenChatBytes(u"Ann"));

  // 2. The window opens.
  link_->Shard().Send(Wire(1005, "enu", u"Ann", u""));
  ASSERT_TRUE(shard::PumpAllUntil(Links(), [] { return GetChatGump() != nullptr; }));
  CChatGump* chat = GetChatGump();
  EXPECT_EQ(chat->x, 0);
  EXPECT_EQ(chat->y, 0);
  EXPECT_EQ(chat->width, 640);
  EXPECT_EQ(chat->height, 480);

  // 3. A conference, a user and a line in German, translated.
  link_->Shard().Send(Wire(1000, "enu", u"Lobby", u"0"));
  link_->Shard().Send(Wire(1006, "enu", u"1Bob", u""));
  link_->Shard().Send(Wire(37, "deu", u"0Bob", u"Hallo"));
  ASSERT_TRUE(shard::PumpAllUntil(Links(), [&] {
    translator.Poll(1);
    PollTranslationReplies();
    return !translator.Requests().empty();
  }));
  EXPECT_EQ(chat->conferences.size(), 2u);
  EXPECT_EQ(translator.Requests()[0].text, u"Hallo");
  translator.SendRaw(testsupport::TranslationReplyBytes(translator.Requests()[0].id, u"Hi"));
  ASSERT_TRUE(shard::PumpAllUntil(Links(), [&] {
    PollTranslationReplies();
    return chat->messageList->Lines().back().text == u"BobHi";
  }));

  // 4. The player types a line.
  chat->HandleLeftButtonUp(300, 470);
  Type(chat, u"hello");
  chat->HandleKey(13);
  const auto lines = Await(0xB3, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], CommandBytes(u"ahello"));

  // 5. The frame: the window's edge, Bob in the ops colour, the line.
  RedrawScreenRect(ScreenRect{0, 0, 640, 480}, 1);
  EXPECT_EQ(Presented(0, 0), textwin_test::kEdgeColour);
  auto countIn = [](const CGump* g, uint16_t colour) {
    int32_t sx = 0, sy = 0;
    g->LocalToScreen(sx, sy);
    int n = 0;
    for (int32_t y = sy; y < sy + g->height; ++y)
      for (int32_t x = sx; x < sx + g->width; ++x) n += Presented(x, y) == colour;
    return n;
  };
  EXPECT_GT(countIn(chat->userList, uint16_t(GetColourOption(u"ChatColorOpsName"))), 0);
  EXPECT_GT(countIn(chat->messageList, uint16_t(GetColourOption(u"ChatColorText"))), 0);

  // 6. The server closes the window: "X" leaves chat.
  link_->Shard().Send(Wire(1004, "enu", u"", u""));
  ASSERT_TRUE(shard::PumpAllUntil(Links(), [] { return GetChatGump() == nullptr; }));
  const auto all = Await(0xB3, 2);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1], CommandBytes(u"X"));
}

}  // namespace
