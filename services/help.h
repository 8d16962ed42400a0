// The help system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/gump.h"

void LoadHelpIndex();
void PushHelpPage(int kind);

// HTML of the current help page, or of the index page when the history is
// empty.
void BuildCurrentHelpPage(std::u16string& out);

// The context help window: at most one, recorded in g_ContextHelpGump.
class CContextHelpGump : public CGump {
 public:
  CContextHelpGump();
  ~CContextHelpGump() override;
  void SetPageHtml(const char16_t* html);
  // Follows a help link ("?RelatedTopics" plus a number, "?Index", "?" plus
  // a number) inside this window.
  void FollowLink(std::u16string_view href);
  // The page shown (kept until the HTML view is built).
  std::u16string pageHtml;
};
extern CContextHelpGump* g_ContextHelpGump;

// Shows a help topic at the front of the recent list; `force` creates the
// help window when there is none.
void ShowHelpTopic(int32_t topic, bool force);

#include <cstddef>
#include <span>
// The server's help message (0xBF 0x17), read from `position` (after the
// sub-command).
void HandleHelpMessage(std::span<const uint8_t> packet, size_t position);
