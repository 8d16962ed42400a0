// Which animation group and frame shows a body in a pose, the body
// conversions into the additional animation file sets, and corpses.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/remap.h"
#include "core/session.h"
#include "world/terrain.h"
#include "world/world_objects.h"

// Turns a body, a direction and an action into an animation group number and a frame.
// ComputeAnimationIndex does so for mobiles and what they wear, ComputeCorpseAnimationIndex for
// corpses. Both replace the body through a remap table, choose a group layout by its type and
// flags, and let SelectFileSet move it into another file set through g_BodyConversionTable, which
// ParseBodyConversions fills. The file set selector is shared state: a group number is meaningful
// only with the selector that the same call left behind.
int32_t g_BodyConversionTable[kBodyConversionCount][4];

namespace {

// Runs during static initialisation. Without it the table would hold zeros, and SelectFileSet
// would take those as conversions to body 0, since only -1 means none.
struct BodyConversionInit {
  BodyConversionInit() {
    for (auto& row : g_BodyConversionTable)
      for (int32_t& body : row) body = -1;
  }
} g_BodyConversionInit;

// Eight directions share five slots: 0 and 6 use slot 3, 1 and 5 slot 2, 2 and 4 slot 1, while 3
// and 7 have their own. The slot alone can't tell the two directions of a pair apart.
constexpr int32_t kSlotOfDirection[8] = {3, 2, 1, 0, 1, 2, 3, 4};

// A body owns size groups, five for each action, so 110 makes 22 actions, 65 makes 13 and 175
// makes 35. The group is start + offset * size + action * 5 + slot.
struct Layout {
  int32_t start, size, offset;
};
Layout MonsterLayout(int32_t body) { return {0, 110, body}; }
// The ranges meet: 200 monster bodies of 110 groups end at 22000, and 200 animal bodies of 65 more
// end at 35000, where people start.
Layout AnimalLayout(int32_t body) { return {22000, 65, body - 200}; }
Layout PeopleLayout(int32_t body) { return {35000, 175, body - 400}; }

// Without the table, or for a body outside it, the type is MONSTER; Flag answers false in the same
// cases.
int32_t TypeOf(int32_t body) {
  if (!g_MobTypeTable || body < 0 || body >= CMobTypeTable::kEntries) return CMobTypeTable::MONSTER;
  return g_MobTypeTable->GetType(body);
}
bool Flag(int32_t body, uint32_t mask) {
  if (!g_MobTypeTable || body < 0 || body >= CMobTypeTable::kEntries) return false;
  return (g_MobTypeTable->At(body).flags & mask) != 0;
}

// An empty layer gives -1 and an item without a tile entry gives 0. The difference matters for
// walkSet, which takes only a negative value as a free hand.
int32_t AnimIdOfLayer(const CMobile* m, int32_t layer) {
  if (!m || !m->layers[layer]) return -1;
  const StaticTileEntry* e = GetStaticTileEntry(m->layers[layer]->graphic);
  return e ? e->animId : 0;
}

bool InSet(int32_t v, std::initializer_list<int32_t> set) {
  for (int32_t s : set)
    if (s == v) return true;
  return false;
}

// Selects the file set and moves the body into it.
int32_t SelectFileSet(int32_t body) {
  // Sets 1 to 4 are tried in order, and the first that is enabled and has a conversion wins;
  // column k - 1 belongs to set k. The selector is written even when none fits, so that the set of
  // an earlier body doesn't stay selected.
  uint8_t set = 0;
  if (body >= 0 && body < 2048) {
    for (int32_t k = 1; k <= 4; ++k) {
      if (IsAnimFileSetEnabled(k) && g_BodyConversionTable[body][k - 1] != -1) {
        body = g_BodyConversionTable[body][k - 1];
        set = uint8_t(k);
        break;
      }
    }
  }
  SetAnimFileSetSelector(set);
  return body;
}

// These tables translate action numbers when a remap has changed the body's type. Their death
// actions agree with ComputeCorpseAnimationIndex: monster 2 and 3 become 21 and 22 for people, 8
// and 12 for animals, and both 8 for sea monsters.
int32_t MonsterToPeople(int32_t a) {
  switch (a) {
    case 0: return 0; case 2: return 21; case 3: return 22; case 4: return 9; case 5: return 11;
    case 6: return 13; case 7: return 18; case 8: return 19; case 9: return 9; case 10: return 20;
    case 12: return 16; case 13: return 17; case 14: return 16; case 15: return 30;
    case 16: return 30; case 17: return 5; case 18: return 6; case 19: return 1; case 21: return 20;
    default: return 4;
  }
}
int32_t MonsterToAnimal(int32_t a) {
  switch (a) {
    case 0: return 0; case 2: return 8; case 3: return 12;
    case 4: case 6: case 7: case 8: case 9: case 12: case 13: case 14: return 5;
    case 5: return 6; case 10: case 21: return 7; case 11: return 3; case 17: return 9;
    case 18: return 10; case 19: return 1;
    default: return 2;
  }
}
int32_t MonsterToSea(int32_t a) {
  switch (a) {
    case 0: return 0; case 2: case 3: return 8;
    case 4: case 6: case 7: case 8: case 9: case 12: case 13: case 14: return 5;
    case 5: return 6; case 10: case 21: return 7; case 17: return 3; case 18: return 4;
    case 19: return 1;
    default: return 2;
  }
}
// No exact inverse of MonsterToAnimal, which merges several actions: monster 7 becomes animal 5,
// and that comes back as 4.
int32_t AnimalToMonster(int32_t a) {
  switch (a) {
    case 0: return 0; case 1: return 19; case 3: return 11; case 5: return 4; case 6: return 5;
    case 7: return 10; case 8: return 2; case 9: return 17; case 10: return 18; case 11: return 10;
    case 12: return 3;
    default: return 1;
  }
}
// Gives the same results as MonsterToPeople except for action 11, which becomes 3 instead of 4.
int32_t Flag400Action(int32_t a) {
  switch (a) {
    case 0: return 0; case 1: return 4; case 2: return 21; case 3: return 22; case 4: return 9;
    case 5: return 11; case 6: return 13; case 7: return 18; case 8: return 19; case 9: return 9;
    case 10: return 20; case 11: return 3; case 12: return 16; case 13: return 17;
    case 14: return 16; case 15: return 30; case 16: return 30; case 17: return 5;
    case 18: return 6; case 19: return 1; case 20: return 4; case 21: return 20;
    default: return 4;
  }
}

}  // namespace

void ParseBodyConversions(std::span<const uint8_t> text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n') ++end;
    // strtol needs a terminated string, which the span doesn't promise, so the line is copied.
    std::string line(reinterpret_cast<const char*>(text.data() + pos), end - pos);
    pos = end + 1;
    if (line.size() > 255) line.resize(255);
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    long v[5];
    int count = 0;
    const char* p = line.c_str();
    while (count < 5) {
      char* next = nullptr;
      const long value = std::strtol(p, &next, 10);
      // strtol leaves next at p when it finds no number, which ends the line's list.
      if (next == p) break;
      v[count++] = value;
      p = next;
    }
    // A row needs the body and all four columns, or it is skipped. "100 -1 250 -1 -1" sends body
    // 100 to body 250 in set 2; a later row for body 100 replaces all four columns.
    if (count < 5 || v[0] < 0 || v[0] >= kBodyConversionCount) continue;
    for (int32_t k = 0; k < 4; ++k) {
      // Anything below -1 is no conversion; bodies beyond the index are absent.
      const long body = v[k + 1];
      g_BodyConversionTable[v[0]][k] = body < 0 || body >= kBodyConversionCount ? -1 : int32_t(body);
    }
  }
}

// False means only that the file couldn't be opened; the table then stays as it was. Reading stops
// at 8 MiB.
bool LoadBodyConversions() {
  std::FILE* f = std::fopen(MakeDataFilePath("bodyconv.def"), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (8u << 20))
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  ParseBodyConversions(bytes);
  return true;
}

// Works in two modes. With frame -1 it picks the standing or moving pose from the mobile's state
// and writes the pose to action; otherwise it plays the given action at the given frame. The
// output pointers and the mobile may be null, and a null mobile counts as neither standing,
// mounted nor at war.
int32_t ComputeAnimationIndex(int32_t body, uint8_t direction, int32_t frameCounter, int32_t frame,
                              int32_t* action, int32_t actionOffset, bool running,
                              int32_t* outGroup, int32_t* outFrame, CMobile* mobile,
                              int32_t* outGroupBase) {
  auto set = [&](int32_t group, int32_t f, int32_t base) {
    if (outGroup) *outGroup = group;
    if (outFrame) *outFrame = f;
    if (outGroupBase) *outGroupBase = base;
  };
  if (body == 0) {
    SetAnimFileSetSelector(0);
    set(0, 0, 0);
    return 0;
  }
  const int32_t requested = body;
  int32_t sourceType = -1;
  if (g_BodyDefRemap && g_BodyDefRemap->Contains(body)) {
    body = g_BodyDefRemap->Lookup(body, 0);
    // The caller's action belongs to the type of the requested body. It needs translating only if
    // the remap changed the type; -1 means it doesn't.
    if (TypeOf(body) != TypeOf(requested)) sourceType = TypeOf(requested);
  }
  const int32_t remapped = body;
  const int32_t slot = kSlotOfDirection[direction & 7];
  const int32_t type = TypeOf(remapped);
  // The layout and stance.
  const bool standing = mobile && mobile->standing;
  const bool war = mobile && mobile->warMode && !mobile->IsDead();
  Layout layout{};
  // P is the pose's action and m the length of its frame cycle. With m 6, frameCounter 14 shows
  // frame 2; with m 1 the frame stays 0.
  int32_t P = 0, m = 1;
  const bool monsterLike = type == CMobTypeTable::MONSTER ||
                           (type == CMobTypeTable::ANIMAL && Flag(remapped, 0x20));
  if (monsterLike) {
    if (Flag(remapped, 0x400)) {
      layout = PeopleLayout(remapped);
      P = 0;
      m = 10;
    } else if (Flag(remapped, 0x40)) {
      layout = AnimalLayout(remapped);
      if (standing) { P = 2; m = 1; } else if (running) { P = 1; m = 5; } else { P = 0; m = 5; }
    } else {
      layout = MonsterLayout(remapped);
      if (standing) {
        if (Flag(remapped, 0x4)) { P = 8; m = 6; } else { P = 1; m = 1; }
      } else if (running) {
        P = Flag(remapped, 0x8) ? 19 : 0;
        m = 10;
      } else {
        P = 0;
        m = 10;
      }
    }
  } else if (type == CMobTypeTable::SEA_MONSTER) {
    layout = MonsterLayout(remapped);
    if (standing) { P = 2; m = 1; } else if (running) { P = 1; m = 10; } else { P = 0; m = 10; }
  } else if (type == CMobTypeTable::ANIMAL) {
    layout = AnimalLayout(remapped);
    if (standing) { P = 2; m = 1; } else if (running) { P = 1; m = 5; } else { P = 0; m = 5; }
  } else {
    layout = PeopleLayout(remapped);
    const bool mounted = mobile && g_MobTypeTable && g_MobTypeTable->IsHuman(mobile->graphic) &&
                         mobile->layers[25] != nullptr;
    bool light = false;
    if (mobile && mobile->layers[2]) {
      const StaticTileEntry* e = GetStaticTileEntry(mobile->layers[2]->graphic);
      // True only when the body being drawn is the layer 2 item itself, so its pose can differ
      // from that of the mobile holding it.
      light = e && e->animId == remapped && (e->flags & 0x800000u);
    }
    auto twoHanded = [](int32_t a) {
      return InSet(a, {611, 612, 613, 614, 615, 616, 617, 621, 624, 626, 628, 634, 636, 639, 641,
                       646, 648, 649, 651});
    };
    const int32_t hand2 = AnimIdOfLayer(mobile, 2);
    const bool walkSet = hand2 < 0 || InSet(hand2, {576, 577, 578, 579, 580, 581, 582, 992, 993});
    // The order decides: standing comes before moving, and mounted before war, so a rider at war
    // keeps the riding pose.
    if (standing && mounted) {
      if (light) { P = 28; m = 7; } else { P = 25; m = 1; }
    } else if (standing && war) {
      if (light) { P = 2; m = 10; } else {
        P = twoHanded(AnimIdOfLayer(mobile, 1)) || twoHanded(hand2) ? 8 : 7;
        m = 1;
      }
    } else if (standing) {
      if (light) { P = 0; m = 10; } else { P = 4; m = 1; }
    } else if (mounted) {
      P = running ? 24 : 23;
      m = 5;
    } else if (running) {
      P = walkSet ? 2 : 3;
      m = 10;
    } else if (war) {
      P = 15;
      m = 10;
    } else {
      P = walkSet ? 0 : 1;
      m = 10;
    }
  }
  // The layout was chosen from the remapped body, but the group must point at the body that
  // SelectFileSet returned, so the offset is worked out again.
  auto offsetOf = [&](int32_t finalBody) {
    return layout.start == 0 ? finalBody : layout.start == 22000 ? finalBody - 200 : finalBody - 400;
  };
  if (frame == -1) {
    body = SelectFileSet(remapped);
    // A person with body 400, standing in peace and without a conversion, has P 4. Facing
    // direction 0, slot 3, the group is 35000 + 0 + 20 + 3 = 35023.
    if (action) *action = P;
    set(layout.start + offsetOf(body) * layout.size + P * 5 + slot, m == 1 ? 0 : frameCounter % m,
        slot + P * 5);
    return body;
  }
  int32_t Q = uint16_t((action ? *action : 0) + actionOffset);
  // Only humans and equipment keep action 12; others get a substitute of their own type.
  if (Q == 12 && !(g_MobTypeTable && g_MobTypeTable->IsHumanOrEquipment(remapped)))
    Q = type == CMobTypeTable::MONSTER ? 4
        : (type == CMobTypeTable::SEA_MONSTER || type == CMobTypeTable::ANIMAL) ? 5 : 16;
  bool skipConversion = false;
  {
    int32_t table = 1;  // anim2.def
    if (type == CMobTypeTable::MONSTER) table = 2;
    else if (type == CMobTypeTable::SEA_MONSTER) table = 3;
    else if (type == CMobTypeTable::ANIMAL) table = 0;
    CDefRemapTable* remap = g_AnimDefRemap[table];
    if (remap && remap->Contains(Q)) {
      Q = remap->Lookup(Q, 0);
      // Keeps the table's answer among the type's own actions: 21 is the last of the 22 monster
      // actions and 12 the last of the 13 animal ones.
      if (type == CMobTypeTable::MONSTER && Q > 21) Q = 1;
      if (type == CMobTypeTable::SEA_MONSTER && Q > 8) Q = 2;
      if (type == CMobTypeTable::ANIMAL && Q > 12) Q = 2;
      // The table already answers in numbers of the final type, so translating them again would
      // pick a wrong action.
      sourceType = -1;
      if (table == 1) skipConversion = true;
    }
  }
  body = skipConversion ? remapped : SelectFileSet(remapped);
  // SelectFileSet was skipped, so the selector has to be reset here or the set of an earlier call
  // would remain.
  if (skipConversion) SetAnimFileSetSelector(0);
  if (sourceType >= 0) {
    if (sourceType == CMobTypeTable::MONSTER && type == CMobTypeTable::HUMAN) Q = MonsterToPeople(Q);
    else if (sourceType == CMobTypeTable::MONSTER && type == CMobTypeTable::ANIMAL) Q = MonsterToAnimal(Q);
    else if (sourceType == CMobTypeTable::MONSTER && type == CMobTypeTable::SEA_MONSTER) Q = MonsterToSea(Q);
    else if (sourceType == CMobTypeTable::ANIMAL && type == CMobTypeTable::MONSTER) Q = AnimalToMonster(Q);
    // The caller gets the translated action, but not the replacements made by the flags below.
    if (action) *action = Q;
  }
  if (Flag(remapped, 0x80) && Q == 4) Q = 5;
  // Only the first matching flag of this chain applies. The tests for 0x20 and 0x40 after it then
  // work on its result.
  if (Flag(remapped, 0x200)) {
    if (Q >= 7 && Q <= 16) Q = 4;
    else if (Q == 19) Q = 0;
    else if (Q > 19) Q = 1;
  } else if (Flag(remapped, 0x100)) {
    if (Q == 10 || Q == 15 || Q == 16) Q = 1;
    else if (Q == 11) Q = 17;
  } else if (Flag(remapped, 0x1)) {
    if (Q == 21) Q = 10;
  } else if (Flag(remapped, 0x400)) {
    Q = Flag400Action(Q);
  }
  if (Flag(remapped, 0x20)) {
    switch (Q) {
      case 0: break;
      case 1: Q = 19; break;
      // Without flag 0x2 the choice is drawn anew on each call, so equal arguments can give
      // different groups.
      case 5: case 6: Q = Flag(remapped, 0x2) ? 4 : ((NextRandom() & 1) ? 5 : 6); break;
      case 8: Q = 2; break;
      case 9: Q = 17; break;
      case 10: Q = Flag(remapped, 0x2) ? 17 : 18; break;
      case 12: Q = 3; break;
      default: Q = 1; break;
    }
  } else if (Flag(remapped, 0x40)) {
    Q = MonsterToAnimal(Q);
  }
  Q &= 0x7F;
  int32_t f = frame;
  // 34 is the last of the 35 people actions, the longest layout; anything above falls back to
  // action 0, frame 0.
  if (Q > 34) {
    Q = 0;
    f = 0;
  }
  set(layout.start + offsetOf(body) * layout.size + Q * 5 + slot, f, slot + Q * 5);
  return body;
}

int32_t ComputeCorpseAnimationIndex(int32_t body, uint8_t direction, int32_t* outGroup,
                                    int32_t* outFrame) {
  if (g_CorpseDefRemap && g_CorpseDefRemap->Contains(body)) body = g_CorpseDefRemap->Lookup(body, 0);
  // Type and flags are read from the body before the file set conversion, while the group uses the
  // converted one.
  const int32_t typeBody = body;
  body = SelectFileSet(body);
  // Bit 0x80 picks the second of two death actions and the low three bits the facing. Direction
  // 0x83 for person body 400, unconverted, gives action 22, slot 0 and group 35110.
  const int32_t b = (direction & 0x80) ? 1 : 0;
  const int32_t slot = kSlotOfDirection[direction & 7];
  const int32_t type = TypeOf(typeBody);
  Layout layout{};
  int32_t action = 0, frame = 5;
  const bool monsterLike = type == CMobTypeTable::MONSTER ||
                           (type == CMobTypeTable::ANIMAL && Flag(typeBody, 0x20));
  if (monsterLike && Flag(typeBody, 0x400)) {
    layout = PeopleLayout(typeBody);
    action = 21 + b;
  } else if (monsterLike && Flag(typeBody, 0x40)) {
    layout = AnimalLayout(typeBody);
    action = 8 + 4 * b;
  } else if (monsterLike) {
    layout = MonsterLayout(typeBody);
    action = 2 + b;
    frame = 3;
  } else if (type == CMobTypeTable::SEA_MONSTER) {
    layout = MonsterLayout(typeBody);
    // Sea monsters have a single death action here, so bit 0x80 makes no difference.
    action = 8;
  } else if (type == CMobTypeTable::ANIMAL) {
    layout = AnimalLayout(typeBody);
    action = 8 + 4 * b;
  } else {
    layout = PeopleLayout(typeBody);
    action = 21 + b;
  }
  const int32_t offset =
      layout.start == 0 ? body : layout.start == 22000 ? body - 200 : body - 400;
  if (outGroup) *outGroup = layout.start + offset * layout.size + action * 5 + slot;
  if (outFrame) *outFrame = frame;
  return body;
}
