// Common ground of the messenger tests: every piece of channel state back
// to its start, a fake calendar clock, and helpers to read what was queued.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/process.h"
#include "platform/clock.h"
#include "services/gms_sock.h"
#include "services/message_store.h"
#include "services/messenger.h"
#include "services/messenger_windows.h"
#include "ui/gump_list.h"

namespace messenger_test {

inline int64_t g_FakeNow = 1000000;
inline int64_t FakeCalendar() { return g_FakeNow; }

inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// The lines held in a send queue (without their terminators).
inline std::vector<std::u16string> QueuedLines(const CGMSSock& socket) {
  std::vector<std::u16string> lines;
  std::u16string line;
  const auto bytes = socket.QueuedBytes();
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  return lines;
}

// A messenger window as the tables name it: kind, screen place and size,
// and what it was opened for; empty for other gumps.
inline std::string DescribeWindow(CGump* g) {
  auto place = [g] {
    return std::to_string(g->x) + ":" + std::to_string(g->y) + ":" + std::to_string(g->width) +
           ":" + std::to_string(g->height);
  };
  if (auto* r = dynamic_cast<CMessengerReadGump*>(g))
    return "read:" + place() + ":" + std::to_string(r->messageIndex);
  if (auto* c = dynamic_cast<CGreetingCardComposeGump*>(g))
    return "card:" + place() + ":" + Narrow(c->title);
  if (auto* c = dynamic_cast<CMessengerComposeGump*>(g))
    return std::string(c->reply ? "reply:" : c->forward ? "forward:" : "compose:") + place();
  if (auto* b = dynamic_cast<CMessengerConfirmGump*>(g))
    return "confirm:" + place() + ":" + std::to_string(b->answerCode) + ":" + Narrow(b->bodyText) +
           ":" + std::to_string(b->frameStyle);
  if (auto* n = dynamic_cast<CMessengerNoticeGump*>(g))
    return "notice:" + place() + ":" + Narrow(n->bodyText);
  if (dynamic_cast<CMessengerAddressBookGump*>(g)) return "book:" + place();
  if (dynamic_cast<CMessengerRecipientGump*>(g)) return "picker:" + place();
  return {};
}

// The top-level messenger windows, newest first.
inline std::vector<std::string> OpenWindows() {
  std::vector<std::string> out;
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    std::string d = DescribeWindow(g);
    if (!d.empty()) out.push_back(d);
  }
  return out;
}

inline void ResetMessengerState() {
  while (CGump* g = g_TopLevelHead) delete g;
  delete g_GMSSock;
  g_GMSSock = nullptr;
  ClearMessages();
  ClearAddressBook();
  MessengerListState = 0;
  g_PendingMessageRequest = {};
  g_GmChatPartner = {};
  g_MessengerAccountNumber = -1;
  g_LastMessengerReconnect = 0;
  g_Quitting = false;
}

class MessengerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_FakeNow = 1000000;
    platform::SetCalendarSource(&FakeCalendar);
    ResetMessengerState();
  }
  void TearDown() override {
    ResetMessengerState();
    platform::SetCalendarSource(nullptr);
  }
  // A socket without a descriptor as the messenger socket: lines queue but
  // nothing is sent.
  CGMSSock& UnconnectedSocket() {
    if (g_GMSSock == nullptr) g_GMSSock = new CGMSSock();
    return *g_GMSSock;
  }
};

}  // namespace messenger_test
