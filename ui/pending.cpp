// Stand-ins for gump-framework services that later work builds.
#include <algorithm>

#include "platform/display.h"
#include "ui/fonts.h"
#include "ui/gump.h"
#include "ui/screen.h"
#include "ui/tooltip_gump.h"

// A plain grey box of the stand-in size; the real tooltip renders its text.
CTooltipGump::CTooltipGump(int32_t x, int32_t y, const CWideString&)
    : CGump(x, y, 0, nullptr, 1, TooltipStandInWidth, TooltipStandInHeight) {
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, width, height))
    std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0x4210));
  Link(nullptr);
}
CTooltipGump::~CTooltipGump() = default;

// Shows the text in a platform message box; no gump yet.
CGump* ShowMessageBox(const char* text, CGump*, int32_t, int32_t, int32_t, int32_t) {
  platform::ShowMessageBox("", text ? text : "");
  return nullptr;
}

#include <cstring>
#include <set>
#include <string>

#include "net/pending_calls.h"
#include "ui/dialogs.h"

namespace {
bool g_ModalBoxStandIn = false;
std::set<uint32_t> g_SignsStandIn;
}  // namespace
// Whether a stand-in box is up.
bool HasModalBox() { return g_ModalBoxStandIn; }
// Records the deletion and forgets the box.
void DeleteModalBox() {
  if (g_ModalBoxStandIn) NotePendingCall("DeleteModalBox");
  g_ModalBoxStandIn = false;
}
// Records the text and remembers a box.
void ShowMessageBox(std::string_view text, int style) {
  NotePendingCall("ShowMessageBox:" + std::to_string(style) + ":" + std::string(text));
  g_ModalBoxStandIn = true;
}
// Records the text and remembers a box.
void ShowWaitingGump(std::string_view text, bool buttonVisible) {
  NotePendingCall(std::string("ShowWaitingGump:") + (buttonVisible ? "1:" : "0:") +
                  std::string(text));
  g_ModalBoxStandIn = true;
}
// Whether a stand-in sign was shown for the object.
bool HasSignGumpFor(uint32_t serial) { return g_SignsStandIn.count(serial) != 0; }
// Records the sign and remembers its object.
void ShowSignGump(uint32_t serial, uint16_t art, std::string_view text1, std::string_view text2) {
  g_SignsStandIn.insert(serial);
  NotePendingCall("ShowSignGump:" + std::to_string(art) + ":" + std::string(text1) + ":" +
                  std::string(text2));
}
// Records the query.
void ShowStringQueryGump(uint32_t serial, uint16_t parentId, std::string_view text1, uint8_t,
                         uint8_t, uint32_t, std::string_view text2) {
  NotePendingCall("ShowStringQueryGump:" + std::to_string(serial) + ":" +
                  std::to_string(parentId) + ":" + std::string(text1) + ":" + std::string(text2));
}
// No input waits for a name.
bool DeliverNameToWaitingInput(std::string_view) { return false; }
// Nothing to select.
void SelectPlainFontStyle() {}
