// The help system.
#pragma once

#include <string>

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
  // The page shown (kept until the HTML view is built).
  std::u16string pageHtml;
};
extern CContextHelpGump* g_ContextHelpGump;
