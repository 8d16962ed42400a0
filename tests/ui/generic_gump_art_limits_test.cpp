// Art ids at the edge of the layout's number range: a server gump whose
// frame, tile or button names an id near the int limit has no art there
// and draws nothing for it, where the neighbouring pieces' ids would not
// fit an int.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/remap.h"
#include "tests/support/art_writer.h"
#include "tests/ui/html_fixture.h"
#include "ui/frames.h"
#include "ui/server_gumps.h"

namespace {

class GenericGumpArtLimitsTest : public html_test::HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    // Started clients always hold the art substitutes, empty or not.
    saved_ = g_ArtDefRemap;
    g_ArtDefRemap = &remap_;
    testdata::RegisterSolidGumpArt(200, 20, 10, 0x7C00);
  }
  void TearDown() override {
    g_ArtDefRemap = saved_;
    HtmlTest::TearDown();
  }
  CDefRemapTable remap_;
  CDefRemapTable* saved_ = nullptr;
};

TEST_F(GenericGumpArtLimitsTest, ArtIdsNearTheIntLimitDrawNothing) {
  const char* const layouts[] = {
      "{ resizepic 0 0 2147483647 100 100 }",
      "{ resizepic 0 0 2147483640 100 100 }",
      "{ resizepic 0 0 99999999999 100 100 }",
      "{ tilepic 0 0 2147483647 }",
      "{ tilepic 0 0 2147470000 }",
      "{ tilepichue 0 0 2147483647 5 }",
      "{ buttontileart 0 0 200 200 1 0 7 2147483647 0 0 0 }",
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    // A known piece at (0, 0) of the same gump keeps its picture.
    auto* g = new CGenericGump(10, 10, std::string("{ gumppic 50 50 200 }") + layout, {},
                               0x40000001, 0x77);
    const GumpImage* image = g->FrameImage(0);
    ASSERT_NE(image, nullptr);
    size_t inked = 0;
    for (int32_t y = 0; y < image->height; ++y)
      for (int32_t x = 0; x < image->width; ++x)
        if (image->At(x, y) != 0) ++inked;
    // Only the gump picture (and, for the button, its own art) shows.
    const bool button = std::string(layout).find("buttontileart") != std::string::npos;
    EXPECT_EQ(inked, size_t(20 * 10) * (button ? 2 : 1));
    EXPECT_EQ(image->At(50, 50), 0x7C00);
    delete g;
  }
}

TEST_F(GenericGumpArtLimitsTest, FramesAndBarsOfIdsNearTheIntLimitDrawNothing) {
  GumpImage image(64, 64);
  for (int32_t first : {2147483647, 2147483647 - 8, 2147483647 - 16}) {
    SCOPED_TRACE(first);
    DrawNineSliceFill(first, image, 0);
    DrawNineSliceBox(2, 2, 40, 40, first, image, 0);
    DrawThreePieceBar(first, image);
    DrawVerticalStretchedArt(first, 3, image, 0, 0);
    DrawHighlightBar(0, 0, 30, first, image);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(),
                            [](uint16_t p) { return p == 0; }));
  }
}

}  // namespace
