// Stand-ins for gump-framework services that later work builds.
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

#include "net/pending_calls.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
// Records the request until generic gumps are built.
void CloseGenericGumpById(uint32_t typeId, uint32_t button) {
  NotePendingCall("CloseGenericGumpById:" + std::to_string(typeId) + ":" + std::to_string(button));
}
// Records the message and keeps the callbacks; nothing is drawn yet.
CYesNoGump::CYesNoGump(const char* message, ButtonCallback yes, ButtonCallback no, CGump* owner)
    : yesCallback(yes), noCallback(no), ownerGump(owner) {
  debugName = "YesNo gump";
  NotePendingCall(std::string("CYesNoGump:") + (message ? message : ""));
}
CYesNoGump::~CYesNoGump() = default;
#include "ui/server_gumps.h"
namespace {
std::string MenuText(std::string_view title, uint32_t serial, uint16_t id,
                     std::span<const ListMenuItem> items, bool hues) {
  std::string s(title);
  const auto add = [&s](char separator, std::string_view part) {
    s += separator;
    s += part;
  };
  add(':', std::to_string(serial));
  add(':', std::to_string(id));
  add(':', std::to_string(items.size()));
  for (const ListMenuItem& i : items) {
    add(':', std::to_string(i.graphic));
    if (hues) add('/', std::to_string(i.hue));
    add('/', i.name);
  }
  return s;
}
}  // namespace
// Keeps and records the layout and lines, and links itself; nothing is laid out yet.
CGenericGump::CGenericGump(int32_t gx, int32_t gy, std::string_view text,
                           std::span<const std::u16string> textLines, uint32_t s, uint32_t id)
    : layout(text), lines(textLines.begin(), textLines.end()), serial(s), gumpId(id) {
  x = gx;
  y = gy;
  NotePendingCall("CGenericGump:" + std::to_string(gx) + ":" + std::to_string(gy) + ":" +
                  std::to_string(s) + ":" + std::to_string(id) + ":" + layout + ":" +
                  std::to_string(lines.size()));
  Link(nullptr);
}
// Keeps and records the menu; nothing is drawn yet.
CObjPickerGump::CObjPickerGump(int32_t gx, int32_t gy, std::string_view t, uint32_t s,
                               uint16_t id, std::span<const ListMenuItem> entries)
    : title(t), menuSerial(s), menuId(id), items(entries.begin(), entries.end()) {
  x = gx;
  y = gy;
  NotePendingCall("CObjPickerGump:" + std::to_string(gx) + ":" + std::to_string(gy) + ":" +
                  MenuText(t, s, id, entries, true));
}
// Keeps and records the menu; nothing is drawn yet.
CStringPickerGump::CStringPickerGump(std::string_view t, uint32_t s, uint16_t id,
                                     std::span<const ListMenuItem> entries)
    : title(t), menuSerial(s), menuId(id), items(entries.begin(), entries.end()) {
  NotePendingCall("CStringPickerGump:" + MenuText(t, s, id, entries, false));
}
