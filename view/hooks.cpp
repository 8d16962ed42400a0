#include "view/hooks.h"

#include "core/options.h"
#include "core/remap.h"
#include "ui/art_image.h"
#include "ui/screen.h"
#include "view/gump_links.h"
#include "view/sitting.h"
#include "net/config_sync.h"
#include "view/speech.h"
#include "view/view_manager.h"
#include "view/world_view.h"
#include "world/mobile_frames.h"

void RegisterViewHooks() {
  // The model reaches the world view.
  InstallViewManager();

  SetSettingHandler("FullScreen", [](int32_t on) { SetFullScreen(on != 0); });
  SetSettingHandler("CircleTransRadius", [](int32_t radius) { SetCircleTransRadius(radius); });
  SetPairSettingHandler("CircleTransPos", [](int32_t x, int32_t y) { SetCircleTransPos(x, y); });
  SetSettingHandler("GamePlayWindowSize", [](int32_t) { RelayoutGameAreaEdges(); });
  SetRemapArtQuery([](int32_t id) { return GetArtImage(id) != nullptr; });
  RegisterViewGumpLinks();
  // A mobile sitting on a chair takes the sitting picture's rectangle.
  SetSittingRectHandler([](CMobile* mobile) {
    if (!IsSittingOnChair(mobile)) return false;
    UpdateSittingScreenRect(mobile);
    return true;
  });

  // The configuration sync's diagnostic messages are system messages.
  SetConfigSyncNoticeHandler([](const char* text) { ShowSystemMessage(33, 3, text); });
}
