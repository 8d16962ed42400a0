#include "windows/hooks.h"

#include "core/cliloc.h"
#include "core/options.h"
#include "windows/item_props.h"
#include "windows/skills.h"

void RegisterWindowsHooks() {
  SetSettingHandler("ItemPropsMode", [](int32_t mode) { SetItemPropsMode(mode, false); });
  SetMessagesLoadedHandler([] { NameSkillsFromMessages(); });
}
