// The linked sliders: the sum-keeping rules, the thumb's bounds, and the
// guards for a zero maximum and a thumb without travel.
#include <gtest/gtest.h>

#include <memory>

#include "core/session.h"
#include "frontend/sliders.h"
#include "tests/support/art_writer.h"
#include "ui/gump_manager.h"

namespace {

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGumpSystem();
    // A 96-pixel bar (6 + 3 x 28 + 6) and a 12-pixel thumb: 84 of travel.
    testdata::RegisterSolidGumpArt(213, 6, 12, 0x1111);
    testdata::RegisterSolidGumpArt(214, 28, 12, 0x2222);
    testdata::RegisterSolidGumpArt(215, 6, 12, 0x1111);
    testdata::RegisterSolidGumpArt(216, 12, 12, 0x7C00);
  }
  void TearDown() override {
    group_.reset();
    for (CSliderGump* s : sliders_) delete s;
    ShutdownGumpSystem();
    testdata::ClearRegisteredArt();
  }
  void MakeGroup(int32_t sum, int32_t minimum, int32_t maximum, const int32_t (&values)[3]) {
    group_ = std::make_unique<CSliderGroup>(sum, 11, nullptr);
    for (int i = 0; i < 3; ++i) {
      auto* s = new CSliderGump();
      s->id = i + 1;
      s->minimum = minimum;
      s->maximum = maximum;
      s->value = values[i];
      s->PlaceThumb();
      group_->Add(s);
      sliders_[i] = s;
    }
  }
  int32_t Sum() const { return sliders_[0]->value + sliders_[1]->value + sliders_[2]->value; }
  std::unique_ptr<CSliderGroup> group_;
  CSliderGump* sliders_[3] = {};
};

TEST_F(SliderTest, MovingOneRebalancesTheOthers) {
  struct Case {
    int32_t sum, minimum, maximum;
    int32_t start[3];
    int32_t moved, to;
    int32_t expected[3];
  };
  const Case cases[] = {
      {80, 10, 60, {60, 10, 10}, 0, 20, {20, 30, 30}},
      {80, 10, 60, {60, 10, 10}, 1, 20, {50, 20, 10}},
      {100, 0, 50, {50, 50, 0}, 2, 30, {35, 35, 30}},
      {100, 0, 50, {50, 0, 50}, 2, 40, {50, 10, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moved << " to " << c.to);
    group_.reset();
    for (CSliderGump*& s : sliders_) delete s;
    MakeGroup(c.sum, c.minimum, c.maximum, c.start);
    sliders_[c.moved]->value = c.to;
    group_->Notify(c.moved + 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sliders_[i]->value, c.expected[i]) << i;
    EXPECT_EQ(group_->lastMovedId, c.moved + 1);
  }
}

TEST_F(SliderTest, DraggingKeepsTheSumAndTheThumbOnItsBar) {
  for (const bool stats : {true, false}) {
    group_.reset();
    for (CSliderGump*& s : sliders_) delete s;
    if (stats) MakeGroup(80, 10, 60, {60, 10, 10});
    else MakeGroup(100, 0, 50, {50, 50, 0});
    ASSERT_EQ(sliders_[0]->width, 96);
    SeedRandom(7);
    for (int step = 0; step < 300; ++step) {
      CSliderThumbGump* thumb = sliders_[RandomBelow(3)]->thumb;
      const int32_t y = thumb->y;
      thumb->HandleLeftButtonDown(3, 4);
      thumb->HandleCapturedMouseMove(3 + RandomBelow(260) - 130, 4 + RandomBelow(80) - 40);
      thumb->HandleLeftButtonUp(0, 0);
      EXPECT_EQ(Sum(), stats ? 80 : 100);
      EXPECT_EQ(thumb->y, y);
      EXPECT_GE(thumb->x, 0);
      EXPECT_LE(thumb->x, 96 - 12);
      for (CSliderGump* s : sliders_) {
        EXPECT_GE(s->value, s->minimum);
        EXPECT_LE(s->value, s->maximum);
      }
    }
  }
}

TEST_F(SliderTest, ADragMapsTheTrackAndTheThumbShowsTheValue) {
  MakeGroup(80, 10, 60, {60, 10, 10});
  // A value is shown at value / maximum of the track: 60 at the end, 10 at a sixth.
  EXPECT_EQ(sliders_[0]->thumb->x, 84);
  EXPECT_EQ(sliders_[1]->thumb->x, 14);
  // Dragging the strength thumb to pixel 17 means 10 + 50 x 17 / 84 = 20.
  CSliderThumbGump* thumb = sliders_[0]->thumb;
  thumb->HandleLeftButtonDown(0, 0);
  thumb->HandleCapturedMouseMove(17 - 84, 0);
  EXPECT_EQ(sliders_[0]->value, 20);
  EXPECT_EQ(sliders_[1]->value, 30);
  EXPECT_EQ(sliders_[2]->value, 30);
  // The group places every thumb again: 20 shows at a third of the track.
  EXPECT_EQ(thumb->x, 28);
  EXPECT_EQ(sliders_[1]->thumb->x, 42);
  // Far beyond either end the thumb stops at the bar's ends.
  thumb->HandleCapturedMouseMove(500, 0);
  EXPECT_EQ(thumb->x, 84);
  EXPECT_EQ(sliders_[0]->value, 60);
  thumb->HandleCapturedMouseMove(-500, 0);
  EXPECT_EQ(sliders_[0]->value, 10);
  EXPECT_EQ(thumb->x, 14);
  thumb->HandleLeftButtonUp(0, 0);
  EXPECT_EQ(CapturedGump.Get(), nullptr);
}

TEST_F(SliderTest, ZeroDivisorsLeaveTheThumbAtTheStartAndTheValueAtTheMinimum) {
  auto* s = new CSliderGump();
  s->minimum = 0;
  s->maximum = 0;
  s->value = 0;
  s->thumb->x = 30;
  s->PlaceThumb();
  EXPECT_EQ(s->thumb->x, 0);
  // A thumb as wide as the track has no travel.
  s->maximum = 50;
  s->minimum = 5;
  s->thumbWidth = CSliderGump::kTrack;
  s->thumbListener.Notify(40);
  EXPECT_EQ(s->value, 5);
  delete s;
}

}  // namespace
