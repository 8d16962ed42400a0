// Golden-image checks: pixel-by-pixel comparison of 16-bit images; on a
// mismatch both images are written as PNG files so a person can look at them.
#pragma once

#include <string>

#include "ui/gump_image.h"

namespace testdata {

// Writes a 555 image as 8-bit RGB.
bool WritePng555(const std::string& path, const GumpImage& image);
// Reads an 8-bit RGB PNG back as 555; false for anything else.
bool ReadPng555(const std::string& path, GumpImage& image);
// Empty when the images match; otherwise a description of the first
// difference, after writing NAME.actual.png and NAME.expected.png into
// the test output folder (testsupport::TestOutputDir).
std::string CompareImages(const GumpImage& actual, const GumpImage& expected,
                          const std::string& name);

}  // namespace testdata
