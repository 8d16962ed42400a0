// Server gumps after a login: a generic gump (0xB0) built from a fuzzed
// layout and text lines reaches the real switch, is drawn by game ticks,
// clicked, typed into and dragged through the main window, and is answered
// at the end by a right click on it (or by the buttons the events pressed).
#include <cstdint>
#include <vector>

#include "fuzz/game_session.h"
#include "ui/gump.h"
#include "ui/gump_list.h"

namespace {

// 0xB0 from the front of the input: serial, gump id, place, the layout
// (a 16-bit length and its bytes) and the lines (a count, then per line a
// length and its UTF-16 units).
std::vector<uint8_t> GumpPacket(fuzz::Input& in) {
  using fuzz::game::PutU16;
  using fuzz::game::PutU32;
  std::vector<uint8_t> body;
  PutU32(body, 0x40000000u | (in.U16() & 0xFF));
  PutU32(body, in.U16());
  PutU32(body, in.U8() * 2u);
  PutU32(body, in.U8() * 2u);
  const std::span<const uint8_t> layout = in.Bytes(in.U16() % 2048);
  PutU16(body, static_cast<uint16_t>(layout.size() + 1));
  body.insert(body.end(), layout.begin(), layout.end());
  body.push_back(0);
  const uint8_t lines = in.U8() % 16;
  PutU16(body, lines);
  for (uint8_t l = 0; l < lines; ++l) {
    const std::span<const uint8_t> text = in.Bytes(in.U8() % 64 * 2);
    PutU16(body, static_cast<uint16_t>(text.size() / 2));
    body.insert(body.end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(text.size() / 2 * 2));
  }
  return fuzz::game::ServerPacket(0xB0, body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::game::Start();
  fuzz::Input in(data, size);
  fuzz::game::LogIn();
  size_t budget = 1;
  fuzz::game::Feed(GumpPacket(in), budget);
  fuzz::game::FakeMs() += 50;
  RunGameTick(0);
  fuzz::game::RunOperations(in);
  // The answer: a right click on every server gump still open.
  std::vector<GumpHandle> open;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g); g = g->next)
    if (g->IsGenericGump()) open.emplace_back(g);
  for (GumpHandle& h : open) {
    CGump* g = h.Get();
    if (!g) continue;
    const int32_t x = g->x + 2, y = g->y + 2;
    for (uint32_t kind : {platform::kMsgMouseMove, platform::kMsgRightButtonDown,
                          platform::kMsgRightButtonUp}) {
      platform::Message m;
      m.kind = kind;
      m.x = x;
      m.y = y;
      MainWindowProc(m);
    }
  }
  fuzz::game::EndPlay();
  return 0;
}
