// Seasons: the process-wide season mode and the land and static graphics
// each season shows instead of the usual ones.
#include <array>
#include <memory>
#include <unordered_map>

#include "world/seasons.h"
#include "world/player.h"

namespace {

// Mode 1 shows the usual graphics, for land and statics alike.
int32_t g_SeasonMode = 1;

// Past this x the desolation season shows as the normal one.
constexpr int32_t kDesolationEdgeX = 6144;

bool PlayerBeyondDesolationEdge() {
  // Without a player object the answer is false, so callers that need a player must test for one
  // themselves.
  return g_PlayerObject != nullptr && g_PlayerObject->x >= kDesolationEdgeX;
}

using LandTable = std::array<int32_t, 0x4000>;

// Builds all four tables on the first call. Each starts by mapping every graphic to itself, and
// only table 3 is then changed: there 196 gives 282, while 5 stays 5. The mode is used as an index
// unchecked, so it must be 0 to 3.
const LandTable& LandTableFor(int32_t mode) {
  static const std::unique_ptr<LandTable[]> tables = [] {
    auto t = std::make_unique<LandTable[]>(4);
    for (int32_t m = 0; m < 4; ++m)
      for (int32_t i = 0; i < 0x4000; ++i) t[m][size_t(i)] = i;
    static constexpr int32_t kWinter[][2] = {
        {196, 282},   {197, 283},   {198, 284},   {199, 285},   {206, 1472},  {248, 282},
        {249, 283},   {250, 284},   {251, 285},   {804, 913},   {805, 914},   {806, 915},
        {807, 916},   {808, 917},   {809, 918},   {1521, 282},  {1522, 283},  {1523, 284},
        {1524, 285},  {1529, 282},  {1530, 283},  {1531, 284},  {1532, 285},  {1533, 283},
        {1534, 284},  {1535, 285},  {1536, 283},  {1537, 284},  {1538, 285},  {1539, 284},
        {1540, 285}};
    for (const auto& e : kWinter) t[3][size_t(e[0])] = e[1];
    return t;
  }();
  return tables[size_t(mode)];
}

struct StaticTables {
  // Indexed by season mode. Only 0, 2 and 4 are filled; 1 and 3 stay empty.
  std::unordered_map<int32_t, int32_t> modes[5];
};

// Maps several graphics to one. A graphic given twice for the same mode keeps the last target.
void Put(std::unordered_map<int32_t, int32_t>& m, std::initializer_list<int32_t> from,
         int32_t to) {
  for (int32_t g : from) m[g] = to;
}
// Both ends are included: 3211 to 3214 sets four graphics.
void PutRange(std::unordered_map<int32_t, int32_t>& m, int32_t first, int32_t last, int32_t to) {
  for (int32_t g = first; g <= last; ++g) m[g] = to;
}

// The tables are built once, on first use, and are only read afterwards. They list just the
// graphics that change, so a new replacement needs one more line under its mode.
const StaticTables& Statics() {
  static const StaticTables tables = [] {
    StaticTables t;
    auto& s = t.modes[0];
    Put(s, {3239}, 3204);
    Put(s, {3244}, 3142);
    Put(s, {3245}, 3144);
    Put(s, {3246, 3253}, 3146);
    Put(s, {3247}, 3150);
    Put(s, {3248}, 3149);
    Put(s, {3254, 3341, 3348}, 3371);
    Put(s, {3340}, 3369);
    Put(s, {3342}, 3262);
    Put(s, {3343}, 3263);
    Put(s, {3344}, 3264);
    Put(s, {3345}, 3207);
    Put(s, {3346}, 3128);
    Put(s, {3347}, 3375);
    auto& a = t.modes[2];
    Put(a, {3204, 3248}, 6946);
    PutRange(a, 3211, 3214, 3270);
    Put(a, {3230, 3305}, 3391);
    Put(a, {3239}, 3144);
    Put(a, {3244}, 6943);
    Put(a, {3245}, 6944);
    Put(a, {3246}, 6945);
    Put(a, {3247}, 3341);
    Put(a, {3253}, 3344);
    Put(a, {3254}, 3371);
    Put(a, {3271}, 3150);
    Put(a, {3278}, 3279);
    Put(a, {3281}, 3282);
    Put(a, {3284}, 3285);
    Put(a, {3291}, 3292);
    Put(a, {3294}, 3295);
    Put(a, {3297}, 3298);
    Put(a, {3300}, 3301);
    Put(a, {3303}, 3304);
    Put(a, {3306}, 3392);
    Put(a, {3477}, 3479);
    Put(a, {3481}, 3483);
    auto& d = t.modes[4];
    Put(d, {3127, 3128, 3143, 3146, 3147, 3149, 3212, 3213, 3219, 3220, 3224}, 7086);
    PutRange(d, 3231, 3236, 7086);
    PutRange(d, 3248, 3252, 7086);
    Put(d, {3255, 3269}, 7086);
    PutRange(d, 3340, 3342, 7086);
    Put(d, {3344, 3346, 3347, 3352, 3353, 3373, 3375}, 7086);
    Put(d, {3141, 3144, 3150, 3205, 3239, 3246, 3247, 3253, 3349, 3369}, 7068);
    Put(d, {3142, 3145, 3254}, 7069);
    Put(d, {3148}, 6934);
    Put(d, {3204, 3211}, 7044);
    Put(d, {3214, 3225, 3244}, 7053);
    PutRange(d, 3257, 3262, 7053);
    Put(d, {3350}, 7053);
    Put(d, {3230}, 4482);
    Put(d, {3245}, 6881);
    Put(d, {3256}, 7402);
    Put(d, {3271}, 6925);
    Put(d, {3305}, 3799);
    Put(d, {3306}, 3391);
    Put(d, {3343}, 6940);
    Put(d, {3345, 3348, 3351}, 4651);
    Put(d, {3371}, 6933);
    Put(d, {7038}, 7732);
    return t;
  }();
  return tables;
}

int32_t Lookup(const std::unordered_map<int32_t, int32_t>& m, int32_t graphic) {
  const auto it = m.find(graphic);
  // A graphic missing from the table is returned unchanged.
  return it == m.end() ? graphic : it->second;
}

}  // namespace

// The mode is stored without a range check. The two graphic lookups return their input for modes
// they don't handle.
void SetSeasonMode(int32_t mode) { g_SeasonMode = mode; }
int32_t GetSeasonMode() { return g_SeasonMode; }

int32_t GetEffectiveSeason() {
  // In mode 4 a player at x 6143 still gets 4, and at 6144 gets 1. Without a player the result
  // stays 4.
  if (g_SeasonMode == 4 && PlayerBeyondDesolationEdge()) return 1;
  return g_SeasonMode;
}

int32_t GetSeasonalArtId(int32_t graphic) {
  // The bounds match the 0x4000 entries of a land table, so the index below stays in range.
  if (graphic < 0 || graphic > 0x3FFF) return graphic;
  // Mode 4 has no land table, so its land keeps the usual graphics and only statics change.
  if (g_SeasonMode < 0 || g_SeasonMode > 3) return graphic;
  return LandTableFor(g_SeasonMode)[size_t(graphic)];
}

int32_t GetSeasonalStaticId(int32_t graphic) {
  switch (g_SeasonMode) {
    case 0: return Lookup(Statics().modes[0], graphic);
    case 2: return Lookup(Statics().modes[2], graphic);
    case 4:
      // Unlike GetEffectiveSeason, this needs a player: without one, mode 4 leaves the statics
      // unchanged.
      if (g_PlayerObject != nullptr && !PlayerBeyondDesolationEdge())
        return Lookup(Statics().modes[4], graphic);
      return graphic;
    // Mode 3 ends up here as well: it replaces land graphics only.
    default: return graphic;
  }
}
