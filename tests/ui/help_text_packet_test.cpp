// The server's help text for an object (0xB7) reaches the object-help popup
// by the language rule and the popup settings; an unknown object or a
// packet too short for its serial opens nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/language.h"
#include "core/options.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "tests/support/message_writers.h"
#include "tests/ui/text_window_fixture.h"
#include "ui/gump_manager.h"
#include "ui/popup_help.h"
#include "view/cursor.h"
#include "world/world_objects.h"

namespace {

using namespace textwin_test;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kObject = 0x40000050;

Bytes HelpPacket(uint32_t serial, std::u16string_view text, bool oddByte = false) {
  Bytes p{0xB7, 0, 0, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8),
          uint8_t(serial)};
  for (char16_t c : text) {
    p.push_back(uint8_t(c >> 8));
    p.push_back(uint8_t(c));
  }
  if (oddByte) p.push_back('!');
  StoreHostU16(p.data() + 1, uint16_t(p.size()));
  return p;
}

class HelpTextPacket : public TextWindowTest {
 protected:
  void SetUp() override {
    TextWindowTest::SetUp();
    // The languages are put back after every test: list German again.
    InitLanguages();
    ParseLanguageList(testsupport::LanguageListIff({{"DEU", 7, "German", "Germany"}}));
    saved_ = PopupHelpSettings;
    PopupHelpSettings = PopupHelpSettingsT{};
    ResetPopupHelpState();
    object_ = new CItem(kObject, 0x0EED, 0);
  }
  void TearDown() override {
    if (CGump* popup = PopupHelpGump.Get()) delete popup;
    object_->Release();
    TextWindowTest::TearDown();
    PopupHelpSettings = saved_;
    ResetPopupHelpState();
    SetChosenLanguageCode("ENU");
  }
  static std::u16string PopupText() {
    auto* popup = static_cast<CPopupHelpGump*>(PopupHelpGump.Get());
    return popup && !popup->lineList->Lines().empty() ? popup->lineList->Lines().front().text
                                                     : u"";
  }

  PopupHelpSettingsT saved_;
  CItem* object_ = nullptr;
};

TEST_F(HelpTextPacket, ANonEnglishClientShowsTheTextAndAPersistentPopupKeepsIt) {
  SetChosenLanguageCode("DEU");
  OnMouseMove(400, 300);
  HandleObjectHelpTextPacket(HelpPacket(0x7777, u"nobody"));
  EXPECT_EQ(PopupHelpGump.Get(), nullptr);
  HandleObjectHelpTextPacket(HelpPacket(kObject, u"a chest", true));
  ASSERT_NE(PopupHelpGump.Get(), nullptr);
  EXPECT_EQ(PopupText(), u"a chest");
  // Persistent: the open popup stays and the new text is dropped.
  HandleObjectHelpTextPacket(HelpPacket(kObject, u"other"));
  EXPECT_EQ(PopupText(), u"a chest");
  // Not persistent: the popup is replaced.
  PopupHelpSettings.persistent = 0;
  HandleObjectHelpTextPacket(HelpPacket(kObject, u"other"));
  EXPECT_EQ(PopupText(), u"other");
}

TEST_F(HelpTextPacket, AnEnglishClientOrACutPacketShowsNothing) {
  SetChosenLanguageCode("ENU");
  HandleObjectHelpTextPacket(HelpPacket(kObject, u"a chest"));
  EXPECT_EQ(PopupHelpGump.Get(), nullptr);
  ResetPopupHelpState();
  SetChosenLanguageCode("DEU");
  Bytes cut{0xB7, 0, 0, 0x40, 0};
  StoreHostU16(cut.data() + 1, uint16_t(cut.size()));
  HandleObjectHelpTextPacket(cut);
  EXPECT_EQ(PopupHelpGump.Get(), nullptr);
}

}  // namespace
