/*
 * Ties settings and lower-layer queries to view functions through lambdas that capture nothing,
 * then registers the gump links and the notice handler.
 */
#include "view/hooks.h"

#include "core/options.h"
#include "core/remap.h"
#include "ui/art_image.h"
#include "ui/screen.h"
#include "view/gump_links.h"
#include "net/config_sync.h"
#include "view/speech.h"
#include "view/world_view.h"

void RegisterViewHooks() {
  SetSettingHandler("FullScreen", [](int32_t on) { SetFullScreen(on != 0); });
  SetSettingHandler("CircleTransRadius", [](int32_t radius) { SetCircleTransRadius(radius); });
  SetPairSettingHandler("CircleTransPos", [](int32_t x, int32_t y) { SetCircleTransPos(x, y); });
  // The new value is ignored here; the change only sets off a new layout of the edges.
  SetSettingHandler("GamePlayWindowSize", [](int32_t) { RelayoutGameAreaEdges(); });
  SetRemapArtQuery([](int32_t id) { return GetArtImage(id) != nullptr; });
  RegisterViewGumpLinks();

  // The configuration sync's diagnostic messages are system messages.
  SetConfigSyncNoticeHandler([](const char* text) { ShowSystemMessage(33, 3, text); });
}
