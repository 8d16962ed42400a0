// Private to the platform layer: what the display front end and its
// backends share. Not for the client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/display.h"

namespace platform::detail {

// The SDL2 device; null (after printing why) when video cannot start.
std::unique_ptr<Display> CreateSdlDisplay();

// The headless display's control channel (VL_HEADLESS_CONTROL=FD): Start
// takes the descriptor from the environment and puts the process's clocks
// under the channel; Wait serves the controller's requests until it asks
// for the next pass of the message loop.
void StartHeadlessControl();
bool HeadlessControlActive();
void WaitForHeadlessControl(HeadlessDisplay& display);
// After the controller's 'r' the loop runs on its own on a clock that moves
// in real time; the channel is then served whenever it is readable, and its
// descriptor is watched by the loop's rests.
bool HeadlessControlRunsFree();
int HeadlessControlDescriptor();
// Serves the requests that are waiting on a free-running channel, without
// blocking.
void ServeReadyHeadlessControl(Display& display);
// A rest watched the free-running channel until its time-out and found
// nothing: the next ServeReadyHeadlessControl asks the system nothing (what
// arrives since ends the next rest at once).
void NoteHeadlessControlIdle();
// The channel for a display with a window: it runs free from the start,
// and only posts messages, moves the clock and answers 's' ('f' gives an
// empty frame, 'k' and 'a' do nothing).
void StartFreeControl();

// The descriptor that ends a rest from another thread or a signal handler
// (an eventfd); -1 when none could be made.
int WakeDescriptor();
// Ends the current or the next rest (async-signal-safe).
void WakeRest();
// Rests on the wake descriptor, `readFds` and `sockets` at once, at most
// `timeoutMs` (negative: no bound). Input when the wake descriptor or one
// of `readFds` is readable or a signal broke the wait, Socket when one of
// the sockets has a result.
WakeReason RestOnDescriptors(std::span<const int> readFds, std::span<SocketPoll> sockets,
                             int timeoutMs);

// PollSockets for the rests of the message loop: the first thread to rest
// keeps an epoll set of what it watched between calls (any other polls).
// Every opening and closing of a descriptor that a rest may watch is noted,
// so that a set holding a closed descriptor's number is made again.
int PollSocketsKept(std::span<SocketPoll> sockets, int timeoutMs);
void NoteDescriptorChange();

// Returns true once per termination signal and clears the flag.
bool ConsumeTerminationRequest();

// Prints "caption: text" to stderr with control characters other than
// newline and tab shown as '?', so outside text cannot drive the terminal.
void PrintMessageBox(std::string_view caption, std::string_view text);

// Shows a modal box that a termination signal can end: `show` runs in a
// child process of its own process group with the default action for
// SIGINT and SIGTERM, and returns the answer (0..255). The wait ends when the
// child answers or when a termination request is pending; the child (and
// any helper it started) is then ended. A request that is pending already
// shows nothing. nullopt when the box was ended by a request, or when no
// child could be made (`forkFailed` then set, so that the caller can show
// the box in-process).
std::optional<int> RunModalBoxInChild(const std::function<int()>& show, bool* forkFailed);

// The game-room ping backends: an HTTP POST over our own socket, and the
// recorder of tests.
bool SendPingHttp(const char* host, uint32_t port, const char* path, const char* body,
                  uint32_t length);
bool SendPingHeadless(const char* host, uint32_t port, const char* path, const char* body,
                      uint32_t length);

}  // namespace platform::detail
