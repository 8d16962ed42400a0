// The offline help: the topic index read from "helpindx.dat", the page
// history and recent topics, the HTML pages built from them, the server's
// help message and the context help window that shows the pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gump.h"

struct HelpTopic {
  int32_t titleMessage = 0;
  int32_t summaryMessage = 0;
  int32_t bodyMessage = 0;
  uint8_t listed = 1;
  std::vector<int32_t> related;
};
struct HelpPageEntry {
  int32_t kind = 0;  // 0 index, 1 topic, 2 related topics, 3 search results
  int32_t topic = 0;
  std::u16string text;
};

extern std::map<int32_t, HelpTopic> HelpTopicMap;
extern std::deque<int32_t> RecentHelpTopics;  // most recent first, at most 16
extern std::deque<HelpPageEntry> HelpHistory;  // current page first, at most 31
extern std::vector<int32_t> HelpSearchResults;

// The menu bar's help button blinks while this is set (a topic arrived
// with no help window to show it in).
extern bool g_HelpButtonBlinking;
void StopHelpButtonBlink();

// Loads the index, then puts the index page on the history.
void InitHelp();
// Reads "helpindx.dat" through the file manager; a missing file leaves
// the index empty.
void LoadHelpIndex();
// Adds the topics of an index file held in memory to the map.
void LoadHelpIndexFromBytes(std::span<const uint8_t> bytes);
// Empties the map, the history, the recent list and the search results.
void ResetHelpState();

void PushHelpPage(int32_t kind, int32_t topic, std::u16string_view text);
void HelpGoBack(std::u16string& out);
// HTML of the current help page, or of the index page when the history is
// empty.
void BuildCurrentHelpPage(std::u16string& out);
void BuildHelpPage(const HelpPageEntry& entry, std::u16string& out);
void BuildHelpIndexPage(std::u16string& out);
void BuildTopicPage(int32_t topic, std::u16string& out);
void BuildRelatedTopicsPage(int32_t topic, std::u16string& out);
void BuildRecentTopicsPage(std::u16string& out);
void BuildSearchResultsPage(std::u16string& out);
// Fills HelpSearchResults with the topics whose title, summary or body
// holds any word of the text (ASCII case ignored); the number of hits.
int32_t SearchHelpTopics(const char16_t* text);

class CHtmlGump;
class CCaptionButtonGump;
class CUnicodeInputControlGump;

// The context help window: at most one, recorded in g_ContextHelpGump.
class CContextHelpGump : public CGump {
 public:
  CContextHelpGump();
  ~CContextHelpGump() override;
  void SetPageHtml(const char16_t* html);
  void OnButton(int32_t id);
  // Follows a help link ("?RelatedTopics" plus a number, "?Index", "?" plus
  // a number) inside this window.
  void FollowLink(std::u16string_view href);

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleEnterKey() override;
  bool IsContextHelpGump() const override { return true; }

  CHtmlGump* view = nullptr;
  CCaptionButtonGump* buttons[4] = {};
  CUnicodeInputControlGump* searchField = nullptr;
  int32_t searchX = 0, searchY = 0;
  uint8_t movable = 1;
  uint8_t keepOnRightClick = 0;
  uint8_t pressed = 0;
  int32_t pressPointX = 0, pressPointY = 0;
};
extern CContextHelpGump* g_ContextHelpGump;

// Shows a help topic at the front of the recent list; `force` creates the
// help window when there is none.
void ShowHelpTopic(int32_t topic, bool force);
// The menu bar's context-help button: raises the open help window, kept on
// screen, or opens one at the current help page.
void OpenContextHelpWindow();

// The server's help message (0xBF 0x17), read from `position` (after the
// sub-command, counted from the end of the packet's header as the packet
// readers count it).
void HandleHelpMessage(std::span<const uint8_t> packet, size_t position);
