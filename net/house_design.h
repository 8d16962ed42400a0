// The decoders of the server's custom house designs (0xD8): plain records,
// zlib records and zlib planes over the house's footprint. Each takes the
// bytes that arrived and never reads past them; a field beyond the data
// reads as 0.
#pragma once

#include <cstdint>
#include <span>

struct CHouseDesign;

// The footprint of a multi: the least and greatest dx and dy over its
// records. `valid` is false for a multi without records.
struct MultiBounds {
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool valid = false;
};
MultiBounds GetMultiBounds(int32_t multiId);

// The z of a plane's level code: 1/5 give 7, 2/6 27, 3/7 47, 4/8 67, else 0.
int16_t PlaneLevelZ(uint8_t levelCode);

// Form 0: 5-byte records into design records 1 .. Count() - 1.
void DecodeHouseDesignRecords(CHouseDesign& design, std::span<const uint8_t> data);
// Form 1: u16 uncompressed length, u16 compressed length, zlib data of
// form 0's records. Data that fails to inflate leaves only the placeholder.
void DecodeHouseDesignZlibRecords(CHouseDesign& design, std::span<const uint8_t> data);
// Plane contents of kinds 0 (with z) and 1 (z from the level code): records
// from `count` on; `count` comes back as the next record to fill.
void DecodePlaneRecords(std::span<const uint8_t> data, uint8_t levelCode, CHouseDesign& design,
                        uint32_t& count, bool withZ);
// A kind-2 grid of u16 graphics over the footprint.
void DecodePlaneGrid(std::span<const uint8_t> data, uint8_t levelCode, const MultiBounds& bounds,
                     CHouseDesign& design, uint32_t& count);
// Form 3: a plane count, then planes of a 4-byte header and zlib data. The
// footprint comes from `bounds`; without one the grid planes add nothing.
// The design's count is lowered to the records filled.
void DecodeHouseDesignPlanes(CHouseDesign& design, std::span<const uint8_t> data,
                             const MultiBounds& bounds);
