// The option controls drawn into a test image with arts of the art writers:
// slider geometry and drags, the font choice in the Asian languages, radio
// spelling, the colour swatch in both pixel formats, the picked hue, the
// random speech-hue default and the translation pair.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/hues.h"
#include "core/language.h"
#include "core/options.h"
#include "tests/support/art_writer.h"
#include "tools/option_controls.h"
#include "tools/option_hues.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "windows/hue_picker.h"

namespace {

// Each colour is distinct and none is 0, which is what a pixel that no art touched reads, so a
// single pixel tells which art was drawn there.
constexpr uint16_t kClearColour = 0x0101, kSetColour = 0x0202, kThumbColour = 0x0303;
constexpr uint16_t kBarColour = 0x0404, kSwatchFrame = 0x0505;

// Stands in for the window that holds the controls and only counts its calls. Tests compare a
// count before and after a step, because earlier steps in the same test may already have raised
// it.
class FakeOwner : public OptionControlOwner {
 public:
  void RedrawOptions() override { ++redraws; }
  void NoteOptionChanged() override { ++changes; }
  int redraws = 0, changes = 0;
};

// Options, language, pixel format and registered arts outlive a single test, so SetUp gives known
// values and TearDown puts them back. The image and the owner are members, so each test starts
// with fresh ones.
class OptionControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConfigDefaults();
    SetUse565(false);
    // The two clear/set pairs, 210/211 and 208/209, share their colours. A pixel therefore tells
    // whether a mark is set, but not which pair drew it.
    testdata::RegisterSolidGumpArt(210, 16, 16, kClearColour);
    testdata::RegisterSolidGumpArt(211, 16, 16, kSetColour);
    // The three bar arts have one colour, so a pixel shows that the bar is there but not which of
    // its pieces. The thumb's width of 6 is what the thumb positions in the slider test rest on.
    testdata::RegisterSolidGumpArt(213, 10, 8, kBarColour);
    testdata::RegisterSolidGumpArt(214, 10, 8, kBarColour);
    testdata::RegisterSolidGumpArt(215, 10, 8, kBarColour);
    testdata::RegisterSolidGumpArt(216, 6, 8, kThumbColour);
    testdata::RegisterSolidGumpArt(208, 12, 12, kClearColour);
    testdata::RegisterSolidGumpArt(209, 12, 12, kSetColour);
    // A framed swatch: a one-pixel border around a transparent inside.
    std::vector<uint16_t> swatch(20 * 10, 0);
    // Pixels left at 0 are the transparent ones. Drawn at x 70, the art covers columns 70 to 89,
    // so column 75 falls inside the frame and column 95 misses the art.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x)
        if (x == 0 || y == 0 || x == 19 || y == 9) swatch[size_t(y) * 20 + x] = kSwatchFrame;
    testdata::RegisterGumpArt(212, testdata::EncodeGumpArt(20, 10, swatch));
  }
  void TearDown() override {
    if (CGump* picker = PendingOptionHuePicker()) delete picker;
    CloseOptionHuePicker();
    SetUse565(false);
    SetChosenLanguageCode("enu");
    testdata::ClearRegisteredArt();
    ResetConfigDefaults();
  }
  GumpImage image_{600, 480};
  // Covers the whole image, so clipping never hides a pixel that a test reads.
  const GumpRect clip_{0, 0, 600, 480};
  FakeOwner owner_;
};

CWideString W(const char16_t* s) { return CWideString(s); }

TEST_F(OptionControlsTest, TheSliderThumbSpansTheBarAndDragsClampToTheBounds) {
  SetIntOption(u"SoundVol", 0);
  COptionSlider slider(0, CWideString(), W(u"SoundVol"), &owner_, 0, 255);
  ASSERT_EQ(COptionSlider::BarLength(), 50);
  ASSERT_EQ(slider.GetHeight(), 21);
  // With the top at 100 and a height of 21 this is row 107, which crosses both the bar and the
  // thumb.
  const int32_t barY = 100 + slider.GetHeight() - 14;
  slider.Draw(image_, 100, clip_);
  EXPECT_EQ(slider.ThumbX(), 70);
  EXPECT_EQ(image_.At(70, barY), kThumbColour);
  // The thumb is 6 pixels wide and covers columns 70 to 75, so 76 is the first column where the
  // bar shows again.
  EXPECT_EQ(image_.At(76, barY), kBarColour);

  struct Case {
    int32_t x, value;
  };
  // A click maps its distance from x 70 over the 50 pixels of the bar onto 0 to 255, rounding
  // down: 90 gives 20 * 255 / 50 = 102, and 119 gives 49 * 255 / 50 = 249. Positions beyond either
  // end take the bound on that side.
  for (const Case c : {Case{-500, 0}, Case{70, 0}, Case{90, 102}, Case{119, 249}, Case{120, 255},
                       Case{5000, 255}}) {
    EXPECT_TRUE(slider.HandleClick(c.x, barY, 100)) << c.x;
    EXPECT_EQ(slider.value, c.value) << c.x;
  }
  // A fresh image keeps pixels of the first drawing from passing for the second.
  image_ = GumpImage(600, 480);
  slider.Draw(image_, 100, clip_);
  // At the maximum the thumb's right edge meets the end of the bar: it covers columns 114 to 119,
  // and 113 is still bar.
  EXPECT_EQ(slider.ThumbX(), 70 + 50 - 6);
  EXPECT_EQ(image_.At(114, barY), kThumbColour);
  EXPECT_EQ(image_.At(113, barY), kBarColour);

  slider.Apply();
  EXPECT_EQ(GetIntOption(u"SoundVol"), 255);

  // Equal bounds: the thumb rests at the left and every click gives the bound.
  COptionSlider flat(0, CWideString(), W(u"SoundVol"), &owner_, 7, 7);
  // The option holds 255 by now, outside the bounds 7 and 7, and the range is 0, so a position
  // scaled by the range would divide by zero.
  EXPECT_EQ(flat.ThumbX(), 70);
  flat.HandleClick(95, 0, 0);
  EXPECT_EQ(flat.value, 7);
}

TEST_F(OptionControlsTest, InKoreanAFontControlOffersThreeFontsAndReplacesALargerValue) {
  // The language must be chosen before the control is built, as the font count and the replaced
  // value are checked straight after construction.
  SetChosenLanguageCode("kor");
  ASSERT_EQ(GetLanguageIndex(), 1);
  SetFontOption(u"ChatFontNumber", 5);
  COptionFontControl font(0, CWideString(), W(u"ChatFontNumber"), &owner_);
  EXPECT_EQ(font.fontCount, 3);
  // The stored 5 is not among the fonts 0 to 2, so the control takes the option's default instead
  // of the nearest font.
  EXPECT_EQ(font.value, GetFontOptionDefault(u"ChatFontNumber"));
  // Three rows of 25 pixels and one more; the seven fonts further down give 176 the same way.
  EXPECT_EQ(font.GetHeight(), 76);
  // Rows of 25 pixels from the top; below the last row stays at the last.
  EXPECT_TRUE(font.HandleClick(80, 10 + 60, 10));
  EXPECT_EQ(font.value, 2);
  font.HandleClick(80, 10 + 900, 10);
  EXPECT_EQ(font.value, 2);
  // This lies 50 pixels above the top, which would be row -2, and is held at row 0.
  font.HandleClick(80, -40, 10);
  EXPECT_EQ(font.value, 0);
  font.Draw(image_, 10, clip_);
  EXPECT_EQ(image_.At(70, 10), kSetColour);
  EXPECT_EQ(image_.At(70, 35), kClearColour);

  SetChosenLanguageCode("enu");
  SetFontOption(u"ChatFontNumber", 5);
  // A new control is built because the language changed; with seven fonts the same stored 5 is
  // valid and kept.
  COptionFontControl english(0, CWideString(), W(u"ChatFontNumber"), &owner_);
  EXPECT_EQ(english.fontCount, 7);
  EXPECT_EQ(english.value, 5);
  EXPECT_EQ(english.GetHeight(), 176);
}

TEST_F(OptionControlsTest, ARadioValueDifferingInCaseSelectsAndAppliesTheChoiceSpelling) {
  SetStringOption(u"ItemPropsMode", u"always UP");
  COptionRadioGroup radio(0, CWideString(), W(u"ItemPropsMode"), &owner_,
                          W(u"#RADIO[Follow Mouse|Always Up]%ItemPropsMode"));
  ASSERT_EQ(radio.choiceCount, 2);
  // The match ignores case, but the control holds the spelling from the choice list, so Apply also
  // corrects the stored text.
  EXPECT_EQ(std::u16string(radio.value.CStr()), u"Always Up");
  radio.Apply();
  EXPECT_STREQ(GetStringOption(u"ItemPropsMode"), "Always Up");
  radio.Draw(image_, 0, clip_);
  // Rows are 25 pixels apart, so rows 1 and 26 of the image fall in the marks of the first and
  // second choice.
  EXPECT_EQ(image_.At(70, 1), kClearColour);
  EXPECT_EQ(image_.At(70, 26), kSetColour);
  // A click on the first row picks it; the same row again changes nothing.
  EXPECT_TRUE(radio.HandleClick(80, 3, 0));
  EXPECT_EQ(std::u16string(radio.value.CStr()), u"Follow Mouse");
  const int redraws = owner_.redraws;
  radio.HandleClick(80, 3, 0);
  EXPECT_EQ(owner_.redraws, redraws);

  // A stored text that is no choice becomes the first; past twelve are dropped.
  SetStringOption(u"ItemPropsMode", u"nothing");
  COptionRadioGroup many(0, CWideString(), W(u"ItemPropsMode"), &owner_,
                         W(u"#RADIO[a|b|c|d|e|f|g|h|i|j|k|l|m|n]%ItemPropsMode"));
  EXPECT_EQ(many.choiceCount, 12);
  // Of the fourteen letters, index 11 is the last one kept; m and n are dropped.
  EXPECT_EQ(std::u16string(many.choices[11].CStr()), u"l");
  EXPECT_EQ(std::u16string(many.value.CStr()), u"a");
  // Without a bracketed list there are no choices, and a click must be refused rather than pick a
  // row that does not exist.
  COptionRadioGroup none(0, CWideString(), W(u"ItemPropsMode"), &owner_, W(u"#RADIO%x"));
  EXPECT_EQ(none.choiceCount, 0);
  EXPECT_FALSE(none.HandleClick(80, 3, 0));
}

TEST_F(OptionControlsTest, TheSwatchFillsTheArtsTransparentPixelsInEitherPixelFormat) {
  SetColourOption(u"ChatColorText", 0x7FE0);
  COptionColorControl colour(0, CWideString(), W(u"ChatColorText"), &owner_, false);
  colour.Draw(image_, 50, clip_);
  EXPECT_EQ(image_.At(70, 50), kSwatchFrame);
  // The fill is the option's colour with its lowest bit set, so 0x7FE0 is drawn as 0x7FE1.
  EXPECT_EQ(image_.At(75, 55), 0x7FE1);
  EXPECT_EQ(image_.At(95, 55), 0);  // outside the art

  SetUse565(true);
  image_ = GumpImage(600, 480);
  colour.Draw(image_, 50, clip_);
  // The conversion happens when drawing and the lowest bit is set after it; the control's own
  // value stays in the 15-bit form.
  EXPECT_EQ(image_.At(75, 55), uint16_t(ConvertTo565(0x7FE0) | 1));
  SetUse565(false);

  // Hues count from 1 and the table from 0, so hue 63 is entry 62. The swatch shows colour 16 of
  // that entry.
  HueTable[62].colours[16] = 0x1234;
  SetColourOption(u"GuildChatColor", 63);
  COptionColorControl hue(0, CWideString(), W(u"GuildChatColor"), &owner_, true);
  EXPECT_EQ(hue.SwatchColour(), 0x1234);
  image_ = GumpImage(600, 480);
  hue.Draw(image_, 0, clip_);
  EXPECT_EQ(image_.At(75, 5), 0x1235);
}

TEST_F(OptionControlsTest, APickedHueReachesThePendingControlOnly) {
  InitGumpSystem();
  HueTable[39].colours[16] = 0x2222;
  SetColourOption(u"ChatColorText", 0x7FE0);
  // The last argument decides what the value means: false holds a 15-bit colour, true holds a hue
  // number. The same picked hue is therefore stored differently by these two controls.
  COptionColorControl colour(0, CWideString(), W(u"ChatColorText"), &owner_, false);
  COptionColorControl hue(0, CWideString(), W(u"GuildChatColor"), &owner_, true);

  // Nothing pending: nothing changes.
  ApplyPickedOptionHue(40);
  EXPECT_EQ(colour.value, 0x7FE0);

  // A click beside the swatch opens nothing; on it, the picker.
  EXPECT_FALSE(hue.HandleClick(200, 5, 0));
  EXPECT_EQ(PendingOptionHuePicker(), nullptr);
  // The click returns false even when it opens the picker, so the pending picker is what shows the
  // difference from a miss.
  EXPECT_FALSE(hue.HandleClick(75, 5, 0));
  CGump* picker = PendingOptionHuePicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->IsHueGump());
  EXPECT_EQ(PendingOptionColourControl(), &hue);
  // A second click keeps the one picker.
  colour.HandleClick(75, 5, 0);
  EXPECT_EQ(PendingOptionHuePicker(), picker);
  EXPECT_EQ(PendingOptionColourControl(), &hue);

  // Cancelled: forgotten, unchanged.
  const int32_t before = hue.value;
  // A hue of -1 means cancelled. The call only forgets the picker and does not destroy it, so the
  // test still has to delete it.
  ApplyPickedOptionHue(-1);
  EXPECT_EQ(hue.value, before);
  EXPECT_EQ(PendingOptionColourControl(), nullptr);
  EXPECT_EQ(PendingOptionHuePicker(), nullptr);
  delete picker;

  hue.HandleClick(75, 5, 0);
  auto* open = static_cast<CHueGump*>(PendingOptionHuePicker());
  open->selectedHue = 500;
  delete open;  // as OK closes it: the selected hue goes back
  EXPECT_EQ(hue.value, 500);
  EXPECT_EQ(PendingOptionColourControl(), nullptr);

  colour.HandleClick(75, 5, 0);
  picker = PendingOptionHuePicker();
  const int redraws = owner_.redraws;
  // Hue 40 is table entry 39. The control holds a colour, so it stores that entry's colour 16 and
  // not the number 40.
  ApplyPickedOptionHue(40);
  EXPECT_EQ(colour.value, 0x2222);  // colour 16 of hue 40
  EXPECT_EQ(owner_.redraws, redraws + 1);
  // The pick is already delivered and nothing is pending, so destroying the picker must not write
  // its own selected hue over 0x2222.
  delete picker;
  EXPECT_EQ(colour.value, 0x2222);
}

// The picker a swatch opens starts on hue 3 (the top-left cell at shade 1)
// whatever the control holds: a colour option's value is a 15-bit colour,
// not a hue, and must not place the marker.
TEST_F(OptionControlsTest, TheSwatchOpensThePickerOnHueThreeAtShadeOne) {
  InitGumpSystem();
  struct Case {
    const char16_t* key;
    bool hueControl;
    int32_t value;
  };
  const Case cases[] = {
      {u"ChatColorText", false, 0x7FE0},
      {u"ChatColorText", false, 0x0010},
      {u"GuildChatColor", true, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    COptionColorControl control(0, CWideString(), W(c.key), &owner_, c.hueControl);
    control.value = c.value;
    control.HandleClick(75, 5, 0);
    auto* picker = static_cast<CHueGump*>(PendingOptionHuePicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->x, 100);
    EXPECT_EQ(picker->y, 100);
    EXPECT_EQ(picker->selectedHue, 3);
    EXPECT_EQ(picker->shade, 1);
    // The picker must be closed in every round, since a click while one is open keeps the old one
    // and the next case would test nothing new.
    CloseOptionHuePicker();
  }
}

TEST_F(OptionControlsTest, ResettingTheSpeechHuePicksARandomHueAndNotesTheChange) {
  COptionColorControl speech(0, CWideString(), W(u"%SpeechHue"), &owner_, true);
  std::set<int32_t> seen;
  for (int i = 0; i < 20; ++i) {
    speech.ResetToDefault();
    EXPECT_GE(speech.value, 1);
    EXPECT_LE(speech.value, 1000);
    seen.insert(speech.value);
  }
  // Twenty equal draws from a thousand hues are too unlikely to matter, so a single distinct value
  // means the hue is not random.
  EXPECT_GT(seen.size(), 1u);
  // Every distinct value after the first needed a move, and a move is noted. The first may equal
  // the starting value, hence the minus one.
  EXPECT_GE(owner_.changes, int(seen.size()) - 1);

  // Other kinds note a change only when the value moved.
  SetBoolOption(u"AlwaysRun", GetBoolOptionDefault(u"AlwaysRun"));
  COptionCheckBox box(0, CWideString(), W(u"AlwaysRun"), &owner_);
  const int changes = owner_.changes;
  box.ResetToDefault();
  EXPECT_EQ(owner_.changes, changes);
  box.value = !box.value;
  box.ResetToDefault();
  EXPECT_EQ(owner_.changes, changes + 1);
}

TEST_F(OptionControlsTest, TheCheckBoxFlipsOnItsArtAndTheTranslationKeySetsItsPair) {
  SetBoolOption(u"AlwaysRun", false);
  COptionCheckBox box(0, CWideString(), W(u"AlwaysRun"), &owner_);
  // The art starts at x 70, so 60 misses it. Both clicks return false; only the value tells a hit
  // from a miss.
  EXPECT_FALSE(box.HandleClick(60, 5, 0));
  EXPECT_EQ(box.value, 0);
  EXPECT_FALSE(box.HandleClick(75, 5, 0));
  EXPECT_EQ(box.value, 1);
  box.Draw(image_, 0, clip_);
  EXPECT_EQ(image_.At(70, 0), kSetColour);
  box.Apply();
  EXPECT_TRUE(GetBoolOption(u"AlwaysRun"));

  std::vector<std::pair<int32_t, int32_t>> pairs;
  SetPairSettingHandler("TranslationServerAutomatic",
                        [&](int32_t a, int32_t b) { pairs.emplace_back(a, b); });
  COptionCheckBox translation(0, CWideString(), W(u"TranslationServerAutomatic"), &owner_);
  // Starting from the opposite of the default makes both Apply calls change the option, and
  // flipping the value once more ends on the default.
  translation.value = GetBoolOptionDefault(u"TranslationServerAutomatic") ? 0 : 1;
  translation.Apply();
  translation.value = !translation.value;
  translation.Apply();
  // The handler refers to the local list of pairs, so it is removed before that list goes out of
  // scope.
  SetPairSettingHandler("TranslationServerAutomatic", nullptr);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0], std::make_pair(1, 0));
  EXPECT_EQ(pairs[1], std::make_pair(0, 1));
  EXPECT_EQ(GetBoolOption(u"TranslationServerAutomatic"),
            GetBoolOptionDefault(u"TranslationServerAutomatic"));
}

}  // namespace
