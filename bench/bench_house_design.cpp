// The house design decoders beside zlib's uncompress of the same compressed
// bytes alone, in one run: a design of four floors, each a 32 x 32 grid
// plane and a plane of 200 records, and a zlib record design of 10,000
// records. The decoders run on the UI thread when a town's houses arrive.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "net/house_design.h"
#include "world/multicache.h"

namespace {

using Bytes = std::vector<uint8_t>;

// compressBound gives the worst-case size for the buffer; compress2 then overwrites `size` with
// the length it produced, and the resize trims the rest.
Bytes Compress(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(size);
  compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 6);
  out.resize(size);
  return out;
}

// The packed bytes are kept here without their header so that the zlib-only benchmark can unpack
// exactly what the decoder unpacks.
struct Plane {
  Bytes packed;
  size_t plainSize = 0;
};

struct PlaneDesign {
  std::vector<Plane> planes;
  Bytes data;  // the plane count, then each header and its bytes
  MultiBounds bounds;
  size_t count = 0;
};

// The static is built once, on the first call, so both plane benchmarks work on the same bytes and
// neither times the building.
const PlaneDesign& FourFloors() {
  static const PlaneDesign design = [] {
    PlaneDesign d;
    // Level codes 1..4 start one cell in: y runs -15..16, 32 cells a column.
    d.bounds.minX = -17;
    d.bounds.maxX = 15;
    d.bounds.minY = -16;
    d.bounds.maxY = 16;
    d.bounds.valid = true;
    // Eight planes: a grid and a record plane for each of four floors. This must match the loops
    // below.
    d.data.push_back(8);
    for (uint8_t floor = 1; floor <= 4; ++floor) {
      Bytes grid, records;
      for (int i = 0; i < 32 * 32; ++i) {
        // Two bytes a cell, high byte first, make 2,048 plain bytes. The values run from 0x0400 to
        // 0x052B, so no cell is zero.
        const uint16_t g = static_cast<uint16_t>(0x0400 + (i * 7 + floor) % 300);
        grid.push_back(static_cast<uint8_t>(g >> 8));
        grid.push_back(static_cast<uint8_t>(g));
      }
      for (int i = 0; i < 200; ++i) {
        // Four bytes a record, 800 in all. The negative offsets wrap into a byte: -15 is stored as
        // 0xF1.
        records.push_back(0x06);
        records.push_back(static_cast<uint8_t>(i));
        records.push_back(static_cast<uint8_t>(i % 31 - 15));
        records.push_back(static_cast<uint8_t>(i / 7 % 31 - 15));
      }
      for (const auto& [kind, plain] : {std::pair{2, grid}, std::pair{1, records}}) {
        Plane p{Compress(plain), plain.size()};
        // The kind takes the high four bits and the floor the low four: the grid of floor 3 gives
        // 0x23.
        d.data.push_back(static_cast<uint8_t>(kind << 4 | floor));
        d.data.push_back(static_cast<uint8_t>(p.plainSize));
        d.data.push_back(static_cast<uint8_t>(p.packed.size()));
        // This byte carries bits 8 to 11 of both lengths, plain in the high half. A plain length
        // of 800 (0x320) puts 0x20 in the second header byte and 3 here. Both lengths must stay
        // below 4,096.
        d.data.push_back(
            static_cast<uint8_t>((p.plainSize >> 8) << 4 | (p.packed.size() >> 8 & 0x0F)));
        // The copy into `data` has to come before the move below, which takes the packed bytes out
        // of `p`.
        d.data.insert(d.data.end(), p.packed.begin(), p.packed.end());
        d.planes.push_back(std::move(p));
      }
      // 1,224 a floor, 4,896 in all.
      d.count += 32 * 32 + 200;
    }
    return d;
  }();
  return design;
}

struct RecordDesign {
  Bytes data;  // u16 plain length, u16 packed length, the zlib bytes
  Bytes packed;
  size_t plainSize = 0;
  size_t count = 10000;
};

const RecordDesign& TenThousandRecords() {
  static const RecordDesign design = [] {
    RecordDesign d;
    Bytes plain;
    for (size_t i = 0; i < d.count; ++i) {
      // Five bytes a record make 50,000 plain bytes, which still fit the 16-bit length in the
      // header; more than 13,107 records would not.
      plain.push_back(static_cast<uint8_t>(0x04 + i % 3));
      plain.push_back(static_cast<uint8_t>(i));
      plain.push_back(static_cast<uint8_t>(i % 23 - 11));
      plain.push_back(static_cast<uint8_t>(i / 23 % 23 - 11));
      plain.push_back(static_cast<uint8_t>(i % 4 * 20));
    }
    d.plainSize = plain.size();
    d.packed = Compress(plain);
    d.data = {static_cast<uint8_t>(d.plainSize >> 8), static_cast<uint8_t>(d.plainSize),
              static_cast<uint8_t>(d.packed.size() >> 8), static_cast<uint8_t>(d.packed.size())};
    d.data.insert(d.data.end(), d.packed.begin(), d.packed.end());
    return d;
  }();
  return design;
}

void BM_PlanesDecode(benchmark::State& state) {
  const PlaneDesign& d = FourFloors();
  CHouseDesign design;
  for (auto _ : state) {
    // The reset to blank entries, one more than the records, runs inside the timed loop and is
    // part of the measured time.
    design.components.assign(d.count + 1, HouseDesignComponent{});
    DecodeHouseDesignPlanes(design, d.data, d.bounds);
    benchmark::DoNotOptimize(design.components.data());
  }
  if (design.components.size() != d.count + 1) state.SkipWithError("records missing");
}
BENCHMARK(BM_PlanesDecode);

void BM_PlanesUncompressOnly(benchmark::State& state) {
  const PlaneDesign& d = FourFloors();
  // One scratch buffer serves all planes; the largest unpacks to 2,048 bytes.
  Bytes out(4096);
  for (auto _ : state) {
    for (const Plane& p : d.planes) {
      // uncompress reads `size` as the room available and overwrites it with the length written,
      // so it is set again for each plane.
      uLongf size = static_cast<uLongf>(p.plainSize);
      uncompress(out.data(), &size, p.packed.data(), static_cast<uLong>(p.packed.size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
}
BENCHMARK(BM_PlanesUncompressOnly);

void BM_ZlibRecordsDecode(benchmark::State& state) {
  const RecordDesign& d = TenThousandRecords();
  CHouseDesign design;
  for (auto _ : state) {
    design.components.assign(d.count + 1, HouseDesignComponent{});
    DecodeHouseDesignZlibRecords(design, d.data);
    benchmark::DoNotOptimize(design.components.data());
  }
  // Each record has a first byte of 0x04 to 0x06, so a zero graphic in entry 1 means that no
  // record was decoded there.
  if (design.components.size() != d.count + 1 || design.components[1].graphic == 0)
    state.SkipWithError("records missing");
}
BENCHMARK(BM_ZlibRecordsDecode);

void BM_ZlibRecordsUncompressOnly(benchmark::State& state) {
  const RecordDesign& d = TenThousandRecords();
  Bytes out(d.plainSize);
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(d.plainSize);
    uncompress(out.data(), &size, d.packed.data(), static_cast<uLong>(d.packed.size()));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ZlibRecordsUncompressOnly);

}  // namespace
