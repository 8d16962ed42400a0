#include "windows/hooks.h"

#include "core/cliloc.h"
#include "core/options.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "windows/ability_book.h"
#include "windows/game_windows.h"
#include "windows/journal_gump.h"
#include "windows/item_props.h"
#include "windows/menu_bar.h"
#include "windows/container.h"
#include "windows/paperdoll.h"
#include "windows/radar.h"
#include "windows/stack.h"
#include "windows/skills.h"
#include "windows/status.h"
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

  // The model and the world view reach the game windows.
  InstallWindowManager();

  // A skill-groups file the server pushed is read again.
  SetConfigFileReloader(CConfigSync::kSkillGroupsKind, [] { LoadSkillGroups(); });
}
