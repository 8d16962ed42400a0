// The GM page-queue view's command menu. The commands are speech that the
// server checks for GM rights, and call-closing requests.
#include <cstdio>
#include <string>
#include <vector>

#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/display.h"
#include "services/page_queue.h"
#include "services/page_queue_menu.h"
#include "ui/html_gump.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/terrain.h"

namespace {

using platform::PopupMenuItem;

// Builds the popup menu of the call view, waits for a choice and turns it into a spoken command,
// an escalation window or a pair of closing packets. The menu ids drive everything:
// RunPageQueueMenu first tries the direct commands, then escalation, and takes what is left as a
// close category if the table lists it. The call's details come from PageQueueCall, which the
// packet handler fills, so the menu acts on the call last stored there.
PopupMenuItem Command(const char* label, int id) {
  PopupMenuItem item;
  item.label = label;
  item.id = id;
  return item;
}
PopupMenuItem Separator() {
  PopupMenuItem item;
  item.separator = true;
  return item;
}

// The id is the menu's result and, when a call is closed, also the category number sent to the
// server. Renumbering an entry therefore changes the protocol, not just the menu.
struct Category {
  const char* label;
  int id;
};
// The close categories in menu order; 0 marks a separator.
constexpr Category kCategories[] = {
    {"General Game Play", 22}, {"Harassment - Verbal", 17}, {"Harassment - Physical", 18},
    {"Harassment - Invalid", 19}, {nullptr, 0}, {"AFK Pager", 36}, {"Ancillary Service", 28},
    {"Bug Report", 24}, {"Exploiting", 34}, {"Hacked Account", 32}, {"Hot Issue 1", 29},
    {"Hot Issue 2", 30}, {"Illegal Name", 23}, {"Known Issue", 37}, {"Lost Item", 27},
    {"Lost Pet", 35}, {"Other", 31}, {"Scam via Exploit", 33}, {"Stuck - Invalid", 21},
    {"Stuck - Valid", 20}, {"Third Party Program Use", 26}, {"Unattended Macroing", 25},
    {nullptr, 0}, {"&Escalate", 14},
};

std::vector<PopupMenuItem> BuildMenu() {
  PopupMenuItem player;
  player.label = "&Player";
  player.children = {Command("&Find Player", 20), Command("Goto Scene", 21),
                     Command("&Transfer", 5),     Command("&Jail", 3),
                     Command("See Skills", 46),   Command("Follow", 47),
                     Command("Stop Follow", 48)};
  PopupMenuItem done;
  done.label = "&Done";
  for (const Category& c : kCategories)
    done.children.push_back(c.label ? Command(c.label, c.id) : Separator());
  return {player, Separator(), done, Separator(), Command("&Close", 1)};
}

bool IsCategory(int id) {
  // Separators have id 0, so the label test keeps 0 from counting as a category. Escalation sits
  // in the same table but closes nothing, hence the exception for 14.
  for (const Category& c : kCategories)
    if (c.label && c.id == id && id != 14) return true;
  return false;
}

// Formats a command into at most 255 characters and speaks it.
template <class... Args>
void Speak(const char* format, Args... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  SendAsciiSpeechAsUnicode(text);
}

// Afterwards the caller's pointer is dead, so both callers finish right away.
void CloseView(CHtmlGump* view) {
  PageQueueView.Reset();
  delete view;
}

}  // namespace

// Only fills the two packets; sending them is left to the caller. The second follows the form of
// the current call: the global form needs the page id text, the other just the category in
// decimal, such as "36".
void BuildPageQueueClosePackets(int32_t category, PacketBuffer& visibility, PacketBuffer& close) {
  BuildTextCommand(visibility, 107, "vislist 0");
  const std::string number = std::to_string(category);
  if (PageQueueCall.callId == kGlobalQueueCallId) {
    const std::u16string text(number.begin(), number.end());
    BuildPageQueueCommand(close, PageQueueCall.id, "CLOSE", text, u"No Details");
  } else {
    BuildTextCommand(close, 219, number);
  }
}

void RunPageQueueMenu(CHtmlGump* view) {
  if (!view) return;
  platform::Display& display = platform::GetDisplay();
  // The cursor's earlier state is put back after the menu, whether or not something was chosen.
  const bool cursorShown = display.IsSystemCursorShown();
  display.ShowSystemCursor(true);
  const std::vector<PopupMenuItem> menu = BuildMenu();
  const int id = display.TrackPopupMenu(menu);
  display.ShowSystemCursor(cursorShown);
  const PageQueueCallState& call = PageQueueCall;
  const unsigned serial = call.serial, player = g_PlayerSerial;
  switch (id) {
    case 20: Speak("=go #%u", serial); return;
    case 21: {
      const char* facet = GetFacetName(call.facet);
      // The command ends in the facet's first letter in lower case, or a space when the name is
      // missing or empty.
      char letter = facet && facet[0] ? facet[0] : ' ';
      if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
      Speak("=tp (%u %u %u) %c", unsigned(call.x), unsigned(call.y), unsigned(call.z), letter);
      return;
    }
    case 5: Speak("=tr #%u", serial); return;
    case 3: Speak("=ip #%u", serial); return;
    case 46: Speak("=ss %u", serial); return;
    // A serial of 0 names nobody, so the player's own is used, which is the same command as Stop
    // Follow.
    case 47: Speak("=fl #%u", serial ? serial : player); return;
    case 48: Speak("=fl #%u", player); return;
    case 1: CloseView(view); return;
    default: break;
  }
  if (id == 14) {
    Speak("=fl #%u", player);
    // The pointer is not kept: the window links itself in its constructor and deletes itself when
    // answered. The view stays open until the note is sent.
    new CEscalateGump(int32_t(call.callId), view);
    return;
  }
  // An id that matches nothing ends here, before anything is spoken or sent.
  if (!IsCategory(id)) return;
  Speak("=fl #%u", player);
  PacketBuffer visibility, close;
  BuildPageQueueClosePackets(id, visibility, close);
  SendToMainConnection(visibility);
  // The mark on the caller is removed with the call, and the world is redrawn only if there was
  // one.
  if (PageQueueCallerSerial != kNoPageQueueCaller) {
    PageQueueCallerSerial = kNoPageQueueCaller;
    RequestFullViewRedraw();
  }
  SendToMainConnection(close);
  CloseView(view);
}
