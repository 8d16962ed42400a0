// The GM page queue: the count of waiting calls, the current call and its
// HTML view, and the call escalation window.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ui/gump.h"
#include "view/object_draw.h"

// Call id of the global-queue form of a call.
inline constexpr uint32_t kGlobalQueueCallId = 0xFFFFFFF0u;

// The current call, as the server's 0xC3 last gave it.
struct PageQueueCallState {
  uint32_t callId = 0;
  uint32_t firstCustomer = 0;
  uint32_t serial = 0;  // the caller's mobile, 0xFFFFFFFF when offline
  std::string name;     // at most 29 characters
  uint16_t value16 = 0;
  std::string shardName;  // at most 63 characters
  uint32_t secondCustomer = 0;
  uint32_t age = 0;  // seconds
  int32_t facet = 0;
  int32_t x = 0, y = 0, z = 0;
  uint32_t volume = 0, rank = 0;
  uint32_t value32 = 0;
  uint32_t typeCode = 0;
  int8_t shardCheck = 0;
  std::string language;  // 3 characters
  std::u16string message;
  std::string id;        // page id text, at most 28 characters
  std::string callType;  // global-queue form only, at most 100 characters
};
extern PageQueueCallState PageQueueCall;
// The page-queue view; cleared when it closes.
extern GumpHandle PageQueueView;
// Where a new page-queue view is placed; the view keeps it up to date.
struct PageQueueRect {
  int32_t x = 10, y = 10, width = 300, height = 170;
};
extern PageQueueRect PageQueueViewRect;
// The serial of the caller being served, PageQueueCallerSerial, is kept
// with the world view that draws it (view/object_draw.h).

// 0xCB: shows how many calls wait in the global queue.
void HandleGmQueueCountMessage(std::span<const uint8_t> packet);
// 0xC3: reads, shows and stores one call.
void HandleGmQueueEntryMessage(std::span<const uint8_t> packet);

// The HTML page of a call (the texts escaped for the view).
std::u16string BuildPageQueuePage(const PageQueueCallState& call);

inline constexpr int32_t kEscalationNoteLimit = 255;

// The GM's note that passes a call on to the global queue.
class CEscalateGump : public CGump {
 public:
  CEscalateGump(int32_t callId, CGump* owner);
  ~CEscalateGump() override;

  // 21 sends the note and closes, 20 closes.
  void SendEscalation(int32_t buttonId);
  void EndTextInput();
  void HandleFocusReleased() override { EndTextInput(); }

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleKey(int32_t key) override;
  void HandleButtonPressed(int32_t buttonId) override;
  bool IsEscalateGump() const override { return true; }

  std::u16string prompt;
  std::u16string note;
  int32_t caret = 0;
  int32_t scroll = 0, maxScroll = 0, savedScroll = 0;
  int32_t trackEnd = 0;
  uint8_t focused = 0;
  uint8_t scrollToCaret = 0;
  int32_t callId = 0;
  GumpHandle ownerView;  // weak: the view may be closed and replaced meanwhile
  CGump* thumb = nullptr;
  uint8_t pressedDown = 0;
  int32_t clickState = 0;
  uint32_t clickDeadline = 0;

 private:
  void Redraw();
  void Insert(char16_t c);
  void ThumbTo(int32_t position);
};
