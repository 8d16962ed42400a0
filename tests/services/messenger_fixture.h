// Common ground of the messenger tests: every piece of channel state back
// to its start, a fake calendar clock, and helpers to read what was queued.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/process.h"
#include "net/pending_calls.h"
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
  ClearPendingCalls();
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
  // An open window of a kind, linked at top level and recorded in its global.
  template <typename T>
  T* OpenWindow(T*& global, int32_t width, int32_t height) {
    T* w = new T();
    w->width = width;
    w->height = height;
    w->Link(nullptr);
    global = w;
    return w;
  }
};

}  // namespace messenger_test
