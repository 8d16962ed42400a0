// War mode, text commands, the world resets and the shard switch's world
// side, and the statuette art of bodies.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "ui/cursor.h"
#include "ui/dialogs.h"
#include "world/target_request.h"
#include "core/window_state.h"
#include "world/abilities.h"
#include "world/environment.h"
#include "world/multi.h"
#include "world/multi_preview.h"
#include "world/player.h"
#include "world/seasons.h"
#include "world/shard_state.h"
#include "world/terrain.h"
#include "world/view_manager.h"
#include "world/view_range.h"
#include "world/walk.h"
#include "world/window_manager.h"
#include "world/world_objects.h"

// Sends war mode requests and text commands over the main connection, clears the world, and moves
// the player between shard connections. A war mode request is only remembered in
// g_RequestedWarMode, where -1 means none is waiting, and SetWarModeState later changes the player
// itself. BeginTargetedCommand leaves a command in g_command for OnTargetedCommandTarget to finish
// once a target is known. For a shard change the order matters: SaveShardState finds its entry by
// the main connection and reads the player's update range, so it must run before
// CloseAllShardObjects resets that range and before SwitchToShard replaces the connection.
int32_t g_RequestedWarMode = -1;
// Three bytes sent along with each war mode request built below; they are zeros until something
// fills them.
uint8_t g_WarModeEchoBytes[3] = {};

namespace {

// Kind 0 needs no target, kind 1 sends the target's position, and kind 2 sends a mobile's serial.
// A nonzero code is sent in place of the name.
struct TargetedCommand {
  std::string name;
  int32_t kind = 0;
  int32_t code = 0;
};
// There is one slot only: beginning another command replaces the one still waiting for its target.
TargetedCommand g_command;

// Body first, statuette art second. GetStatuetteArt does a binary search, so rows must stay in
// ascending body order; a row out of place could hide itself or its neighbours. Bodies may be left
// out, as 32 is, and then have no statuette.
constexpr std::pair<int16_t, int16_t> kStatuettes[] = {
    {1, 8415}, {2, 8408}, {3, 9685}, {4, 9613}, {5, 8477}, {6, 8474}, {7, 9647}, {8, 9602},
    {9, 9604}, {10, 9604}, {11, 9668}, {12, 8406}, {13, 9687}, {14, 8407}, {15, 9689},
    {16, 9693}, {17, 9646}, {18, 8408}, {19, 9668}, {20, 9669}, {21, 9663}, {22, 9615},
    {23, 9680}, {24, 9636}, {25, 9681}, {26, 9671}, {27, 9681}, {28, 9670}, {29, 9618},
    {30, 8412}, {31, 9621}, {33, 8414}, {34, 8482}, {35, 8414}, {36, 8414}, {37, 8482},
    {38, 9605}, {39, 9638}, {40, 9606}, {41, 9646}, {42, 9655}, {43, 9607}, {44, 9655},
    {45, 9655}, {46, 8406}, {47, 8442}, {48, 9657}, {49, 8406}, {50, 9660}, {51, 8424},
    {52, 8446}, {53, 8425}, {54, 8425}, {55, 8425}, {56, 9660}, {57, 9660}, {58, 8448},
    {59, 8406}, {60, 8406}, {61, 8406}, {62, 9684}, {63, 9603}, {64, 9635}, {65, 9635},
    {66, 9672}, {67, 9614}, {68, 8436}, {69, 8436}, {70, 9676}, {71, 9673}, {72, 9675},
    {73, 9620}, {74, 9631}, {75, 8493}, {76, 9677}, {77, 9634}, {78, 9637}, {79, 9637},
    {80, 9612}, {81, 8496}, {82, 9637}, {83, 9640}, {84, 9640}, {85, 9643}, {86, 9645},
    {87, 9644}, {88, 9600}, {89, 9664}, {90, 9665}, {91, 9666}, {92, 8444}, {93, 8444},
    {94, 8424}, {96, 8424}, {97, 9622}, {98, 9622}, {99, 8482}, {100, 9682}, {101, 9601},
    {102, 8403}, {103, 8406}, {104, 8406}, {106, 8406}, {107, 8407}, {108, 8407}, {109, 8407},
    {110, 8407}, {111, 8407}, {112, 8407}, {113, 8407}, {114, 9627}, {115, 8480}, {116, 9628},
    {117, 9629}, {118, 8480}, {119, 8480}, {120, 8481}, {121, 8480}, {122, 9678}, {123, 9609},
    {124, 9610}, {125, 9611}, {126, 9611}, {127, 8450}, {128, 9654}, {129, 8403}, {130, 8409},
    {131, 9616}, {132, 9632}, {133, 8410}, {134, 9633}, {135, 8415}, {136, 9641}, {137, 9642},
    {138, 9648}, {139, 9648}, {140, 9649}, {141, 8454}, {142, 8419}, {143, 8419}, {144, 9658},
    {146, 9659}, {147, 9661}, {148, 9662}, {149, 9620}, {151, 8433}, {152, 9674}, {153, 9617},
    {154, 9639}, {155, 9656}, {157, 9667}, {158, 9686}, {159, 9688}, {160, 9688}, {161, 9690},
    {162, 9691}, {163, 9692}, {164, 8429}, {165, 8448}, {166, 8407}, {167, 8399}, {168, 8459},
    {169, 10268}, {170, 8438}, {171, 8503}, {177, 9628}, {178, 9628}, {179, 9628}, {180, 8406},
    {181, 9646}, {182, 9646}, {183, 8397}, {184, 8398}, {185, 8398}, {186, 8397}, {187, 9749},
    {188, 9749}, {189, 9646}, {190, 8689}, {196, 10089}, {199, 10086}, {200, 8479},
    {201, 8475}, {202, 8410}, {203, 8449}, {204, 8484}, {205, 8485}, {206, 8497}, {207, 8427},
    {208, 8401}, {209, 9600}, {210, 9650}, {211, 8472}, {212, 8478}, {213, 8417}, {214, 8473},
    {215, 8400}, {216, 8451}, {217, 8476}, {218, 9652}, {219, 9651}, {220, 8438}, {221, 8447},
    {223, 8427}, {225, 8482}, {226, 8480}, {228, 8481}, {231, 8451}, {232, 8451}, {233, 8451},
    {234, 8404}, {237, 8404}, {238, 8483}, {240, 10091}, {241, 10093}, {242, 10085},
    {243, 10090}, {244, 10095}, {245, 10267}, {246, 10083}, {247, 10087}, {248, 10088},
    {249, 10097}, {250, 10096}, {251, 10094}, {252, 10092}, {253, 10099}, {254, 10084},
    {255, 10098}, {256, 11650}, {257, 11651}, {258, 11652}, {259, 11653}, {260, 11654},
    {261, 11655}, {262, 11656}, {263, 11657}, {264, 11658}, {265, 11659}, {266, 11660},
    {267, 11661}, {269, 11662}, {270, 11663}, {271, 11664}, {272, 11665}, {273, 11666},
    {274, 11667}, {275, 11668}, {276, 11669}, {277, 11670}, {278, 11671}, {279, 11672},
    {290, 8449}, {291, 8486}, {292, 8487}, {300, 9760}, {301, 9761}, {302, 9762}, {303, 9763},
    {304, 9764}, {305, 9765}, {306, 9766}, {307, 9767}, {308, 9768}, {309, 9769}, {310, 9770},
    {311, 9771}, {312, 9772}, {313, 9773}, {314, 9774}, {315, 9775}, {316, 9776}, {317, 9777},
    {318, 9778}, {319, 9779}, {400, 8454}, {401, 8455}, {605, 8460}, {606, 8461}, {744, 8454},
    {745, 8455}, {746, 9742}, {747, 9770}, {748, 9671}, {749, 9636}, {750, 8454}, {751, 8455},
    {752, 9744}, {753, 9613}, {754, 9613}, {755, 9613}, {756, 9740}, {757, 9739}, {758, 9613},
    {763, 9739}, {764, 9759}, {765, 9758}, {766, 9724}, {767, 9734}, {768, 9746}, {769, 9721},
    {770, 9756}, {771, 9757}, {772, 9720}, {773, 9722}, {774, 9723}, {775, 9747}, {776, 9745},
    {777, 9741}, {778, 9754}, {779, 9735}, {780, 9736}, {781, 9732}, {782, 9731}, {783, 9730},
    {784, 9733}, {785, 9742}, {786, 9738}, {787, 9612}, {788, 9752}, {789, 9748}, {790, 9750},
    {791, 9743}, {792, 9737}, {793, 9751}, {794, 9753}, {795, 9745}, {796, 9745}, {799, 9753},
    {804, 9730}, {805, 9732}, {806, 9731}, {807, 9730}, {808, 9730},
};

}  // namespace

// Asks for war mode on (1), off (0) or the opposite of now (-1). The player's warMode is not
// touched here; it changes in SetWarModeState.
void RequestWarMode(int32_t on) {
  CPlayerMobile* player = g_PlayerObject;
  // A dead player sends the death screen reply first, and the war mode request still follows it.
  if (player && player->IsDead()) {
    PacketBuffer p;
    BuildDeathScreenReply(p, 0);
    SendToMainConnection(p);
  }
  // The toggle reads as (player && warMode) ? 0 : 1, so a player at war asks for 0, and a peaceful
  // or absent player asks for 1.
  if (on == -1) on = player && player->warMode ? 0 : 1;
  g_RequestedWarMode = on;
  PacketBuffer p;
  BuildWarModeRequest(p, static_cast<uint8_t>(on), std::span<const uint8_t, 3>(g_WarModeEchoBytes));
  SendToMainConnection(p);
  ClearAbilityMobileList();
  if (ViewManager* view = GetEnvironment().view) view->ForgetHighlightedMobile();
}

void SetWarModeState(int32_t on) {
  // Only a state equal to the request settles it: with 1 requested, an incoming 0 leaves the
  // request waiting. This comes before the null check, so a request is settled even without a
  // player object.
  if (on == g_RequestedWarMode) g_RequestedWarMode = -1;
  CPlayerMobile* player = g_PlayerObject;
  if (!player) return;
  const bool linked = player->placed != 0;
  // The flag changes while the player is out of the grid, so the new link is made with the new
  // value. A player that was not linked is not linked by this either.
  if (linked) player->UnlinkFromGrid();
  player->warMode = on != 0;
  if (linked) player->LinkIntoGrid();
  if (WindowManager* windows = GetEnvironment().windows)
    windows->RefreshWarModeWindows(player, on != 0);
}

void SendTextCommand(uint8_t type, const char* text) {
  PacketBuffer p;
  BuildTextCommand(p, type, text ? text : "");
  SendToMainConnection(p);
}

void BeginTargetedCommand(const char* name, int32_t kind, int32_t code) {
  g_command = {name ? name : "", kind, code};
  // Without a target to wait for, the handler runs at once with null. It sends the command and
  // does the same cleanup as after a real pick.
  if (kind == 0) return OnTargetedCommandTarget(nullptr);
  // Any other kind has already replaced g_command but starts no targeting and sends nothing.
  if (kind != 1 && kind != 2) return;
  ResetCursorForKind(39);
  SetCursorKind(19);
  TargetingFlag = true;
  SetPendingTargetCallback(&OnTargetedCommandTarget, 0);
}

// Builds the text from g_command and the picked object. For example, name "go" of kind 1 on an
// object at 100, 200, 5 sends "go 100 200 5" as type 39, while code 7 sends "7 100 200 5" as type
// 47. A null target, or a non-mobile for kind 2, sends nothing, but the cursor and targeting state
// are still restored.
void OnTargetedCommandTarget(CWorldObject* target) {
  ClearPendingTargetCallback();
  const TargetedCommand& c = g_command;
  const uint8_t type = c.code != 0 ? 47 : 39;
  // Longer text is cut at 159 characters, as snprintf keeps room for the terminator.
  char text[160] = {};
  bool send = false;
  if (c.kind == 0) {
    if (c.code != 0) std::snprintf(text, sizeof text, "%d", c.code);
    else std::snprintf(text, sizeof text, "%s", c.name.c_str());
    send = true;
  } else if (c.kind == 1 && target) {
    if (c.code != 0)
      std::snprintf(text, sizeof text, "%d %d %d %d", c.code, target->x, target->y, target->z);
    else
      std::snprintf(text, sizeof text, "%s %d %d %d", c.name.c_str(), target->x, target->y,
                    target->z);
    send = true;
  } else if (c.kind == 2 && target && target->IsMobile()) {
    const auto serial = static_cast<int32_t>(target->serial);
    if (c.code != 0) std::snprintf(text, sizeof text, "%d %d", c.code, serial);
    else std::snprintf(text, sizeof text, "%s %d", c.name.c_str(), serial);
    send = true;
  }
  if (send) SendTextCommand(type, text);
  TargetingFlag = false;
  SetCursorKind(17);
  // The preview's parts are cleared here only when End reports false; without a preview there is
  // nothing to do.
  if (!g_MultiPreview || !g_MultiPreview->End()) {
    if (g_MultiPreview) g_MultiPreview->ClearParts();
  }
}

void ClearWorldState() {
  GlobalLightLevel = 0;
  PersonalLightLevel = 0;
  SetCurrentFacet(0);
  SetFacet(0);
  SetSeasonMode(0);
  // Zeroed before the release below, because taking a placed player out of the world subtracts a
  // nonzero contribution from PersonalLightLevel, which was just reset.
  if (g_PlayerObject) g_PlayerObject->lightContribution = 0;
  if (ViewManager* view = GetEnvironment().view) view->ClearDirtyRectangles();
  ReleaseAllWorldObjects();
  ResetStaticsWindow();
  ResetWalkState();
  ResetViewRange();
}

// Finds the first row whose body is not below the one asked, then checks that it matches. Body 400
// gives 8454; body 32 stops at the row for 33 and gives 0, which CMobile::GetArt turns into -1.
int32_t GetStatuetteArt(int32_t body) {
  const auto it = std::lower_bound(std::begin(kStatuettes), std::end(kStatuettes), body,
                                   [](const std::pair<int16_t, int16_t>& e, int32_t b) {
                                     return e.first < b;
                                   });
  return it != std::end(kStatuettes) && it->first == body ? it->second : 0;
}

// ---- the shard switch --------------------------------------------------------------------

void SaveShardState() {
  CConnection* main = GetMainConnection();
  CPlayerMobile* player = g_PlayerObject;
  if (!main || !player) return;
  // The entry is recognised by its connection, and the first match takes the state. With no match
  // nothing is saved.
  for (ShardEntry* e : g_ShardList) {
    if (!e || e->connection != main) continue;
    e->x = player->x;
    e->y = player->y;
    e->z = player->z;
    e->direction = player->direction;
    e->updateRange = player->updateRange;
    e->facet = GetCurrentFacet();
    e->seasonMode = GetSeasonMode();
    std::copy(std::begin(player->walkKeys), std::end(player->walkKeys), e->walkKeys);
    return;
  }
}

// Empties the world for a shard change but keeps the player object. Objects that have a parent are
// not released directly; they go when their holder is destroyed.
void CloseAllShardObjects() {
  CPlayerMobile* player = g_PlayerObject;
  if (player) {
    for (int32_t layer = 0; layer < 26; ++layer) {
      CItem* item = player->layers[layer];
      if (item && IsValidObject(item)) item->Release();
      // Cleared even when the item was no longer valid, so the player keeps no pointer to a freed
      // object.
      player->layers[layer] = nullptr;
    }
    player->ResetUpdateRange();
  }
  // Collected first, because each release moves the last entry of the dynamic array into the freed
  // place; releasing while walking the array would skip objects.
  std::vector<CItem*> doomed;
  for (CItem* o : DynamicObjects())
    if (o != player && !o->parent) doomed.push_back(o);
  for (CItem* o : doomed) {
    // Releasing an earlier object may already have taken this one with it.
    if (!IsValidObject(o)) continue;
    // Must come before Release, since the item's destructor frees the component list.
    if (o->multiComponents) MultiListKeepComponents(o->multiComponents);
    o->Release();
  }
  ResetStaticsWindow();
  ResetWalkState();
  ResetViewRange();
}

void SwitchToShard(ShardEntry* entry) {
  ShowSystemText(0, 3, "Switching server!");
  if (!entry || !entry->connection) return;
  // Changed before the rest, so what is sent to the main connection from here on goes to the new
  // shard.
  SetMainConnection(entry->connection);
  CPlayerMobile* player = g_PlayerObject;
  if (player) {
    // 0xFFFFFFFF marks an entry without a known serial; the old one then stays. The serial can be
    // written directly, without SetSerial, because the player is kept out of the serial index.
    if (entry->playerSerial != 0xFFFFFFFFu) {
      g_PlayerSerial = entry->playerSerial;
      player->serial = entry->playerSerial;
    }
    player->SetUpdateRange(entry->updateRange);
    std::copy(std::begin(entry->walkKeys), std::end(entry->walkKeys), player->walkKeys);
  }
  SetSeasonMode(entry->seasonMode);
  // An entry without a valid facet leaves both facet settings as they were.
  if (IsValidFacet(entry->facet)) {
    SetCurrentFacet(static_cast<uint8_t>(entry->facet));
    SetFacet(entry->facet);
  }
  char text[64];
  // An entry at 1000, 2000, 5 gives "=tp (1000 2000 5)"; even the longest three numbers fit the
  // buffer.
  std::snprintf(text, sizeof text, "=tp (%d %d %d)", entry->x, entry->y, entry->z);
  if (ViewManager* view = GetEnvironment().view) view->SendAsciiSpeechAsUnicode(text);
  const std::string suffix = GetAccountName() + " (" + entry->name + ")";
  SetWindowTitleSuffix(suffix.c_str());
}
