// The GM page queue: the call being handled, its window and the
// escalation dialog.
#pragma once

#include <cstdint>
#include <string>

#include "ui/gump.h"

// Set by the page-queue entry handler.
struct PageQueueCallState {
  uint32_t serial = 0;  // 0 when there is no call
  int32_t x = 0, y = 0, z = 0;
  int32_t facet = 0;
  int32_t type = 0;  // -16 closes through the page-queue command
  std::string id;
};
extern PageQueueCallState g_PageQueueCall;
// The page-queue view; cleared when it closes.
extern GumpHandle g_PageQueueWindow;
// The serial of the object highlighted for the call, -1 when none.
extern int32_t g_PageQueueHighlightSerial;

// The GM call-escalation dialog.
class CEscalateGump : public CGump {
 public:
  CEscalateGump(int32_t kind, CGump* owner);
  ~CEscalateGump() override;
  int32_t kind = 0;
  GumpHandle ownerView;
  bool IsEscalateGump() const override { return true; }
};
