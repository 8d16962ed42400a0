// Stand-ins for gump-framework services that later work builds.
#include <algorithm>

#include "ui/fonts.h"
#include "ui/gump.h"


#include <string>

#include "net/pending_calls.h"
#include "ui/dialogs.h"

// Records the query.
void ShowStringQueryGump(uint32_t serial, uint16_t parentId, std::string_view text1, uint8_t,
                         uint8_t, uint32_t, std::string_view text2) {
  NotePendingCall("ShowStringQueryGump:" + std::to_string(serial) + ":" +
                  std::to_string(parentId) + ":" + std::string(text1) + ":" + std::string(text2));
}
// Nothing to select.
void SelectPlainFontStyle() {}
