/*
 * Writes a small, fixed set of house-designer tables, each made of text rows behind the same two
 * header lines. Each catalogue draws its piece ids from its own hundred, from walls at 100 to
 * roofs at 700. The support table then refers to some of them by id, so a change to wall or door
 * ids has to be made in both places.
 */
#include "tests/support/house_writers.h"

#include <fstream>

namespace testsupport {

std::string HouseTextFile(const std::vector<std::string>& lines) {
  std::string text = "Columns\r\n-------\r\n";
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  // If the file could not be opened, the stream is already in a failed state, this write does
  // nothing and the result is false. Missing directories are not created.
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(f);
}

}  // namespace

bool WriteHouseDesignFiles(const std::string& dir) {
  // Each WriteFile call stands to the left of "&& ok", so it runs even after an earlier failure;
  // one failure still makes the final result false.
  bool ok = true;
  // walls: group, index, overview tooltip, 8 pieces, 6 alternates, features.
  ok = WriteFile(dir + "/walls.txt",
                 HouseTextFile({"0 0 1061016 100 101 102 103 104 105 106 107 0 120 121 0 0 0 0",
                                "0 1 0 108 109 110 111 112 113 114 115 0 0 0 0 0 0 0",
                                "1 0 1061017 130 131 132 133 134 135 136 137 0 0 0 0 0 0 0"})) &&
       ok;
  ok = WriteFile(dir + "/floors.txt",
                 HouseTextFile({"0 200 201 202 203 204 205 206 207 208 209 210 211 212 213 214 215 "
                                "0"})) &&
       ok;
  ok = WriteFile(dir + "/doors.txt", HouseTextFile({"0 300 301 302 303 304 305 306 307 0"})) && ok;
  ok = WriteFile(dir + "/stairs.txt",
                 HouseTextFile({"0 408 400 401 402 403 404 405 406 407 0 0 0 0 0"})) &&
       ok;
  ok = WriteFile(dir + "/misc.txt",
                 HouseTextFile({"0 0 1061021 500 501 502 503 504 505 506 507 0"})) &&
       ok;
  ok = WriteFile(dir + "/teleprts.txt",
                 HouseTextFile({"0 600 601 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"})) &&
       ok;
  ok = WriteFile(dir + "/roof.txt",
                 HouseTextFile({"0 0 1063364 700 701 702 703 704 705 706 707 708 709 710 711 712 "
                                "713 714 715 0"})) &&
       ok;
  // name, id, then 14 flags: unused, supportable, connectors (A B) on the
  // sides y-1, x+1, y+1, x-1, carries, rests east, south, diagonal.
  std::vector<std::string> support;
  // Walls 100 to 115 are supportable, have connector A but not B on all four sides, and carry; the
  // three rest flags stay 0.
  for (int id = 100; id < 116; ++id)
    support.push_back("wall" + std::to_string(id) + " " + std::to_string(id) +
                      " 0 1 1 0 1 0 1 0 1 0 1 0 0 0");
  // Doors 300 to 307 set only the second of the 14 flags: supportable, with no connectors and
  // carrying nothing.
  for (int id = 300; id < 308; ++id)
    support.push_back("door" + std::to_string(id) + " " + std::to_string(id) +
                      " 0 1 0 0 0 0 0 0 0 0 0 0 0 0");
  ok = WriteFile(dir + "/suppinfo.txt", HouseTextFile(support)) && ok;
  return ok;
}

}  // namespace testsupport
