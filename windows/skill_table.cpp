// The player's skill table, the skills-window request, the skill-change
// report, the lock buttons and the skill groups with their file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config.h"
#include "core/file_manager.h"
#include "core/options.h"
#include "core/safe_write.h"
#include "core/text.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/draw.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "windows/skill_gump.h"

// The player's own table. ReportSkillChange reads the old value from it, and lock buttons made
// without a table of their own write to it.
CSkillTable g_SkillTable;

// Replaces the whole entry, so a caller that changes one field must read the others first, as the
// lock button does. The numbers are narrowed to 16 bits: 70000 would be kept as 4464.
void CSkillTable::SetSkill(int32_t index, int32_t value, int32_t base, int32_t cap, int32_t lock) {
  if (index < 0 || index >= kSkillCount) return;
  entries_[index] = SkillEntry{static_cast<uint16_t>(value), static_cast<uint16_t>(base),
                               static_cast<uint16_t>(cap), static_cast<uint8_t>(lock)};
}

// Resets the entries only; the localised names stay.
void CSkillTable::Clear() {
  for (SkillEntry& e : entries_) e = SkillEntry{};
}

// ---- the request flag ------------------------------------------------------------------

namespace {
bool g_SkillGumpRequested = false;
}  // namespace

void SetSkillGumpRequested(int32_t on) { g_SkillGumpRequested = on != 0; }
bool IsSkillGumpRequested() { return g_SkillGumpRequested; }

// ---- names ------------------------------------------------------------------------------

std::string SkillDisplayName(int32_t skill) {
  if (skill < 0 || skill >= kSkillCount) return {};
  const char* name = SkillNameTable.names[skill];
  // The length is bounded by the slot, so a name that fills it without a NUL does not read into
  // the next slot.
  return std::string(name, strnlen(name, size_t(kSkillNameUnits)));
}

uint8_t SkillFlagByte(int32_t skill) {
  return skill >= 0 && skill < kSkillCount ? SkillNameTable.flags[skill] : 0;
}

// Count and indexes are checked again here, so each returned index fits the 55-slot arrays. The
// result can be shorter than the table's count.
std::vector<int32_t> SkillAlphabeticalOrder() {
  const int32_t count = std::clamp(SkillNameTable.count, 0, kSkillCount);
  std::vector<int32_t> order;
  order.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t skill = SkillNameTable.order[i];
    if (skill < kSkillCount) order.push_back(skill);
  }
  return order;
}

// ---- the change report -----------------------------------------------------------------

namespace {
// Signed changes per skill since its last report; opposite changes cancel, so +3 and then -2
// leaves 1.
int32_t g_SkillChange[kSkillCount] = {};

// Tenths as "whole.tenth" with a '.' whatever the locale.
std::string Tenths(int32_t tenths) {
  // Needs a value of zero or more: 523 gives "52.3", but -5 would give "0.-5". Callers therefore
  // pass an absolute or clamped number.
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}
}  // namespace

void ResetSkillChangeAccumulators() { std::fill(std::begin(g_SkillChange), std::end(g_SkillChange), 0); }

// Must run before the new value is stored in g_SkillTable, because the change is measured against
// the stored one; afterwards the difference would be 0 and nothing would be reported.
void ReportSkillChange(int32_t index, int32_t value) {
  if (index < 0 || index >= kSkillCount) return;
  const int32_t d = value - int32_t(g_SkillTable.Get(index).value);
  if (d == 0) return;
  g_SkillChange[index] += d;
  // The sum is compared, not the single step: with an option value of 10, three steps of 4 stay
  // silent at 4 and 8 and report at 12.
  if (std::abs(g_SkillChange[index]) < GetIntOption(u"SkillReportDiff")) return;
  g_SkillChange[index] = 0;
  const std::string text = "Your skill in " + SkillDisplayName(index) +
                           (d > 0 ? " has increased by " : " has decreased by ") +
                           Tenths(std::abs(d)) + "%.  It is now " + Tenths(std::max(value, 0)) +
                           "%.";
  ShowSystemMessage(88, 3, text.c_str());
}

// ---- lock buttons ----------------------------------------------------------------------

CSimpleButton::CSimpleButton(int32_t x_, int32_t y_, int32_t pressed_, int32_t hover_,
                             int32_t normal_)
    : CGump(x_, y_, 0, nullptr, 1, 0, 0) {
  debugName = "Simple button";
  pressedArt = pressed_;
  hoverArt = hover_;
  normalArt = normal_;
  artId = 0;
  // The normal art alone sets the size; the pressed and hover arts are drawn into the same area.
  GetGumpSize(normalArt, width, height);
  rowStride = width;
  RenderImage();
}

CSimpleButton::~CSimpleButton() = default;

void CSimpleButton::RenderImage() {
  // At least 1 by 1, so that an art without a size still asks for a valid image.
  GumpImage* image = SetFrameImage(0, std::max(width, 1), std::max(height, 1));
  if (image)
    DrawGump(SpanCopyTransparent, CurrentArt(), 0, 0, image->pixels.data(), image->width,
             image->height);
}

// Paints the current art straight to the screen and does not use the frame image that RenderImage
// fills.
void CSimpleButton::Draw(const GumpRect& rect) {
  if (!visible) return;
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  DrawGumpToScreen(SpanCopyTransparent, CurrentArt(), sx, sy, rect);
}

// Row 0 and column 0 do not count: a button 20 wide is hit at 1 to 19.
bool CSimpleButton::HitTest(int32_t px, int32_t py) {
  return px > 0 && px < width && py > 0 && py < height;
}

void CSimpleButton::HandleLeftButtonDown(int32_t, int32_t) {
  pressed = 1;
  RenderImage();
}

void CSimpleButton::HandleLeftButtonUp(int32_t, int32_t) {
  pressed = 0;
  SetCapturedGump(nullptr);
  RenderImage();
}

// Only the flag changes, without a new frame image; Draw asks for the current art each time.
void CSimpleButton::HandleMouseOver(int32_t, int32_t) { hovered = 1; }
void CSimpleButton::HandleMouseLeave() { hovered = 0; }

// Every state other than 0 and 1, also one outside the cycle, shows art 2092.
int32_t SkillLockArt(int32_t state) {
  switch (state) {
    case 0: return 2436;
    case 1: return 2438;
    default: return 2092;
  }
}

CSkillLockButton::CSkillLockButton(int32_t skill_, int32_t lockState, CSkillTable* table_)
    : CSimpleButton(0, 0, SkillLockArt(lockState), SkillLockArt(lockState),
                    SkillLockArt(lockState)) {
  skill = skill_;
  // The state lives in the table of the list the row shows: a window of
  // another list must not overwrite the player's own lock states.
  table = table_ ? table_ : &g_SkillTable;
  // Making a button also writes its lock state into the table, keeping the other three numbers.
  // The range check comes first because Get does not check its index.
  if (skill >= 0 && skill < kSkillCount) {
    const SkillEntry e = table->Get(skill);
    table->SetSkill(skill, e.value, e.base, e.cap, lockState);
  }
}

CSkillLockButton::~CSkillLockButton() = default;

// All three arts are the same, so a press or hover does not change the look; only the lock state
// does.
void CSkillLockButton::LoadArts() {
  if (skill < 0 || skill >= kSkillCount) return;
  const int32_t art = SkillLockArt(table->Get(skill).lock);
  pressedArt = hoverArt = normalArt = art;
}

void CSkillLockButton::RefreshFromLockState() {
  LoadArts();
  RenderImage();
}

// The state is read again at every draw, so a change made in the table elsewhere shows without
// telling the button.
void CSkillLockButton::Draw(const GumpRect& rect) {
  LoadArts();
  CSimpleButton::Draw(rect);
}

void CSkillLockButton::HandleLeftButtonUp(int32_t, int32_t) {
  pressed = 0;
  SetCapturedGump(nullptr);
  // A button of a list that is not the player's changes nothing and tells
  // the server nothing: its state is not the player's lock.
  if (fixed || skill < 0 || skill >= kSkillCount) {
    RenderImage();
    return;
  }
  const SkillEntry e = table->Get(skill);
  int32_t state = e.lock;
  // Cycles 0, 1, 2 and back to 0. A state above 2 is left as it is, yet is still stored and sent.
  if (state >= 0 && state <= 2) state = (state + 1) % 3;
  // The table is written before the refresh, since LoadArts takes the art from it. The server is
  // told last, and the new state shows without waiting for an answer.
  table->SetSkill(skill, e.value, e.base, e.cap, state);
  RefreshFromLockState();
  PacketBuffer packet;
  BuildSkillLock(packet, uint16_t(skill), uint8_t(state));
  SendToMainConnection(packet);
}

// ---- skill groups ----------------------------------------------------------------------

SkillGroupTable g_SkillGroups;

namespace {
constexpr const char* kGroupFile = "skillgrp.mul";
constexpr size_t kMaxGroupFileBytes = 1 << 16;

// Reads little-endian values and checks no bounds itself: ask Has before each read or skip. That
// also keeps pos_ within the size, without which the subtraction in Has would wrap.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> b) : bytes_(b) {}
  bool Has(size_t n) const { return bytes_.size() - pos_ >= n; }
  int32_t I32() {
    const uint32_t v = uint32_t(bytes_[pos_]) | uint32_t(bytes_[pos_ + 1]) << 8 |
                       uint32_t(bytes_[pos_ + 2]) << 16 | uint32_t(bytes_[pos_ + 3]) << 24;
    pos_ += 4;
    return int32_t(v);
  }
  uint8_t U8() { return bytes_[pos_++]; }
  void Skip(size_t n) { pos_ += n; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// The counterpart of ByteReader::I32: 12 becomes 0C 00 00 00, and -1 becomes four FF bytes.
void PutI32(std::vector<uint8_t>& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}
}  // namespace

void ResetSkillGroupDefaults() {
  g_SkillGroups.count = 1;
  std::memset(g_SkillGroups.names, 0, sizeof g_SkillGroups.names);
  std::snprintf(g_SkillGroups.names[0], kSkillGroupNameBytes, "%s", "Miscellaneous");
  // Every skill back in the first group, so that a character without a
  // file never inherits groups the last character had.
  std::fill(std::begin(g_SkillGroups.groupOf), std::end(g_SkillGroups.groupOf), 0);
}

// Overwrites the table in place and stops at the first missing piece, leaving the rest as it was.
// The defaults must therefore be set first, as LoadSkillGroups does.
void ReadSkillGroups(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  if (!r.Has(4)) return;
  int32_t stated = r.I32();
  bool wide = false;
  // A leading -1 marks the form with two-byte name characters; the real count follows it.
  if (stated == -1) {
    if (!r.Has(4)) return;
    wide = true;
    stated = r.I32();
  }
  // The table holds 1 to 12 groups; extra names in the file are passed over
  // so that the skills' groups are read where the stated count puts them.
  const int32_t count = std::clamp(stated, 1, kMaxSkillGroups);
  g_SkillGroups.count = count;
  const size_t unit = wide ? 2 : 1;
  // The count includes the first group, whose name is not in the file: a count of 3 is followed by
  // two names. A huge count ends at the length check, and one of 0 or less reads no names.
  for (int32_t g = 1; g < stated; ++g) {
    if (!r.Has(kSkillGroupNameBytes * unit)) return;
    if (g >= count) {
      r.Skip(kSkillGroupNameBytes * unit);
      continue;
    }
    char* slot = g_SkillGroups.names[g];
    for (int32_t i = 0; i < kSkillGroupNameBytes; ++i) {
      const uint8_t low = r.U8();
      // Only the low byte of a wide character is kept.
      if (wide) r.U8();
      slot[i] = char(low);
    }
    // Ends the name even when the file fills the whole field.
    slot[kSkillGroupNameBytes - 1] = 0;
  }
  for (int32_t s = 0; s < kSkillCount; ++s) {
    if (!r.Has(4)) return;
    const int32_t g = r.I32();
    // -1 is kept as it is; any other number outside the kept groups falls back to group 0. With a
    // stated 14 groups, 12 are kept and a skill in group 13 moves to group 0.
    g_SkillGroups.groupOf[s] = g >= -1 && g < count ? g : 0;
  }
}

// Writes the one-byte form without the first group's name, which is what ReadSkillGroups expects.
// A count of 3 gives 4 bytes, two names and 220 bytes for the 55 skills.
std::vector<uint8_t> SkillGroupFileBytes() {
  std::vector<uint8_t> out;
  const int32_t count = std::clamp(g_SkillGroups.count, 1, kMaxSkillGroups);
  PutI32(out, count);
  for (int32_t g = 1; g < count; ++g)
    out.insert(out.end(), g_SkillGroups.names[g], g_SkillGroups.names[g] + kSkillGroupNameBytes);
  for (int32_t s = 0; s < kSkillCount; ++s) PutI32(out, g_SkillGroups.groupOf[s]);
  return out;
}

std::string SkillGroupFilePath() { return BuildCharacterFilePath(kGroupFile, true); }

// Tries the character's file and then the plain name. When neither opens, the defaults set just
// before remain.
void LoadSkillGroups() {
  InstallFallbackSkillNames();
  ResetSkillGroupDefaults();
  const std::string path = SkillGroupFilePath();
  std::FILE* f = nullptr;
  if (!path.empty()) f = FileManager::openFile(path.c_str(), "rb");
  if (!f) f = FileManager::openFile(kGroupFile, "rb");
  if (!f) return;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got = 0;
  // The size is checked before each chunk, which bounds the memory an oversized file can take.
  while (bytes.size() < kMaxGroupFileBytes &&
         (got = FileManager::readFile(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  FileManager::closeFile(f);
  ReadSkillGroups(bytes);
}

// Returns false only when the write under the plain name fails too. The root folder is put in
// front here, while LoadSkillGroups hands openFile the bare path.
bool SaveSkillGroups() {
  const std::vector<uint8_t> bytes = SkillGroupFileBytes();
  const std::string root = FileManager::getRootDir() ? FileManager::getRootDir() : "";
  const std::string path = SkillGroupFilePath();
  // A missing character folder fails the write; the plain name follows.
  if (!path.empty() && SafeRewriteFile(root + path, bytes)) return true;
  return SafeRewriteFile(root + kGroupFile, bytes);
}
