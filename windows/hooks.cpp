#include "windows/hooks.h"

#include "core/cliloc.h"
#include "core/options.h"
#include "ui/dialogs.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "windows/ability_book.h"
#include "windows/game_windows.h"
#include "windows/journal_gump.h"
#include "windows/item_props.h"
#include "windows/menu_bar.h"
#include "windows/container.h"
#include "windows/paperdoll.h"
#include "windows/profile.h"
#include "core/session_end.h"
#include "windows/radar.h"
#include "windows/stack.h"
#include "windows/skills.h"
#include "windows/status.h"
#include "world/properties.h"
#include "world/world_objects.h"

namespace {
// What the gump framework hands to the game windows.
bool CommitProfileFocus(CGump* gump) {
  auto* profile = gump->IsProfileGump() ? dynamic_cast<CProfileGump*>(gump) : nullptr;
  if (!profile) return false;
  // A profile stops editing its biography.
  profile->EndTextEntry();
  return true;
}

// Objects that carry a property list answer a single click through the
// popup instead of the look request.
bool AnswerSingleClickWithProperties(uint32_t serial) {
  if (!ItemPropertiesEnabled()) return false;
  CItem* object = FindObjectBySerial(serial);
  if (!object || !(object->IsLiftable() || object->IsMobile() || object->IsCorpse() ||
                   AlwaysHasProperties(object)))
    return false;
  if (ItemPropsMode == 3 && (GetPropertyCount(serial) > 0 || IsPropertyListStale(serial)))
    ShowItemProperties(serial, true, 1);
  return true;
}

void RedrawStatusBarsBeforePresent() {
  for (CGump* gump = g_TopLevelHead; gump && IsValidObject(gump); gump = gump->next)
    if (gump->IsStatusGump()) static_cast<CStatusGump*>(gump)->Redraw(0xF);
}
}  // namespace

void RegisterWindowsGumpHandlers() {
  SetMessageBoxLogoutHandler(&LogoutToLoginScreen);
  SetGumpMouseLeaveHandler(&HideItemProperties);
  SetFocusCommitHandler(&CommitProfileFocus);
  SetSingleClickHandler(&AnswerSingleClickWithProperties);
  SetBeforePresentHandler(&RedrawStatusBarsBeforePresent);
}
#include "net/config_sync.h"
#include "windows/window_manager.h"

void RegisterWindowsHooks() {
  SetSettingHandler("ItemPropsMode", [](int32_t mode) { SetItemPropsMode(mode, false); });
  SetMessagesLoadedHandler([] { NameSkillsFromMessages(); });
  RegisterMenuBarCreator(&CreateMenuBarGump);
  RegisterGumpGlobalsInitializer(&LoadSkillGroups);
  RegisterRadarWindow();
  RegisterShopWindowCreator();
  RegisterPaperdollWindow();
  RegisterContainerWindow();
  RegisterStackWindow();
  RegisterStatusWindowCreator();
  RegisterJournalWindowCreator();
  RegisterGumpFrameTick(&TickItemProperties, GumpFrameStep::kAfterDamageNumbers);
  RegisterCombatAbilityBook();
  RegisterWindowsGumpHandlers();

  // The model and the world view reach the game windows.
  InstallWindowManager();

  // A skill-groups file the server pushed is read again.
  SetConfigFileReloader(CConfigSync::kSkillGroupsKind, [] { LoadSkillGroups(); });
}
