/*
 * Stores 15-bit images as 8-bit RGB PNG files, loads them back and compares two images pixel by
 * pixel. CompareImages returns an empty string for equal images; otherwise it describes the first
 * difference and saves both images to the test output directory. The writer and reader use
 * matching shifts, so the 15 colour bits survive a round trip.
 */
#include "tests/support/image_check.h"
#include "tests/support/test_output.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testdata {

bool WritePng555(const std::string& path, const GumpImage& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero. A failure
  // in a later png call therefore ends in this branch, where the structures and the file are
  // released.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(image.width) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint16_t p = image.At(x, y);
      // Five bits become eight by a shift of 3: 31 is stored as 248, not 255, and the reader's >>
      // 3 gives 31 again. Bit 15 is not stored.
      row[size_t(x) * 3 + 0] = png_byte(((p >> 10) & 31) << 3);
      row[size_t(x) * 3 + 1] = png_byte(((p >> 5) & 31) << 3);
      row[size_t(x) * 3 + 2] = png_byte((p & 31) << 3);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered bytes, so a failed write to disk may show up only here.
  return std::fclose(f) == 0;
}

bool ReadPng555(const std::string& path, GumpImage& image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Just the kind of PNG that WritePng555 makes is accepted, with no conversion from palette, grey
  // or alpha. The 4096 limit also keeps both sides within the uint16_t casts below.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8 ||
      width > 4096 || height > 4096) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  // From here on the caller's image has been replaced, even if reading a row then fails and the
  // result is false.
  image = GumpImage(uint16_t(width), uint16_t(height));
  std::vector<png_byte> row(size_t(width) * 3);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (png_uint_32 x = 0; x < width; ++x)
      image.pixels[size_t(y) * width + x] =
          uint16_t((row[x * 3] >> 3) << 10 | (row[x * 3 + 1] >> 3) << 5 | row[x * 3 + 2] >> 3);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

std::string CompareImages(const GumpImage& actual, const GumpImage& expected,
                          const std::string& name) {
  std::string difference;
  if (actual.width != expected.width || actual.height != expected.height) {
    difference = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                 ", expected " + std::to_string(expected.width) + "x" +
                 std::to_string(expected.height);
  } else {
    // The scan runs row by row from the top. The break leaves the row, and the text now set ends
    // the outer loop, so one mismatch is reported.
    for (int y = 0; y < actual.height && difference.empty(); ++y) {
      for (int x = 0; x < actual.width; ++x) {
        // All 16 bits are compared, though the PNGs drop bit 15: 0x8000 and 0x0000 differ here yet
        // look the same in the saved files.
        if (actual.At(x, y) != expected.At(x, y)) {
          char text[96];
          std::snprintf(text, sizeof text, "pixel (%d, %d) is 0x%04X, expected 0x%04X", x, y,
                        actual.At(x, y), expected.At(x, y));
          difference = text;
          break;
        }
      }
    }
  }
  if (difference.empty()) return difference;
  const std::filesystem::path out = testsupport::TestOutputDir();
  WritePng555((out / (name + ".actual.png")).string(), actual);
  WritePng555((out / (name + ".expected.png")).string(), expected);
  return name + ": " + difference + " (images written to " + out.string() + ")";
}

}  // namespace testdata
