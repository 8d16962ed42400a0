/*
 * Formats reports into one shared buffer, counts them, and shows a message box when the severity
 * asks for one. The printf-style entry points set g_Severity first and then hand their arguments
 * to ReportV, which reads it; a fatal report goes on to end the process with code 1. The first
 * report also runs InitReportLog if nothing has yet, which creates the named object whose earlier
 * existence reveals another client.
 */
#include "core/report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/display.h"
#include "platform/named_objects.h"

namespace {

constexpr uint8_t kSeverityFatal = 0x3F;
constexpr uint8_t kSeverityError = 0x1F;
constexpr uint8_t kSeverityMessage = 0x15;
// Both bits must be set: 0x3F & 0x28 is 0x28, so a fatal report shows a box, while 0x1F leaves
// 0x08 and 0x15 leaves 0.
constexpr uint8_t kShowsBox = 0x20 | 0x08;

char g_ReportBuffer[2048];
uint8_t g_Severity = 0;
bool g_Initialised = false;
bool g_Closed = false;
int32_t g_InstanceCount = 0;
uint64_t g_ReportCount = 0;

// Held until the process ends: while it is held, other clients see us.
platform::NamedObject& ReportMutex() {
  // The pointer is never deleted, so std::exit runs no destructor that would release the object
  // early.
  static platform::NamedObject* held = new platform::NamedObject();
  return *held;
}

}  // namespace

void InitReportLog() {
  if (g_Initialised) return;
  // Set before the attempt, so a failed creation is not retried and the count stays 0.
  g_Initialised = true;
  auto result = platform::NamedObject::Create("report", platform::NamedHold::Shared);
  if (result.ok) {
    g_InstanceCount = result.alreadyExisted ? 1 : 0;
    ReportMutex() = std::move(result.object);
  }
}

void CloseReportLog() {
  if (g_Initialised && !g_Closed) g_Closed = true;
}

int32_t GetRunningInstanceCount() { return g_InstanceCount; }

void ReportV(const char* caption, const char* format, va_list args) {
  if (!caption && !format) return;
  ++g_ReportCount;
  try {
    // Removes the previous report's text, which would otherwise remain when format is null.
    g_ReportBuffer[0] = '\0';
    if (format) std::vsnprintf(g_ReportBuffer, sizeof g_ReportBuffer, format, args);
    g_ReportBuffer[sizeof g_ReportBuffer - 1] = '\0';
    if (!g_Initialised) InitReportLog();
    if ((g_Severity & kShowsBox) == kShowsBox)
      platform::ShowMessageBox(caption ? caption : "", g_ReportBuffer);
  } catch (...) {
    // A report must never take the client down by itself.
  }
}

void ReportFatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_Severity = kSeverityFatal;
  ReportV("fatal: ", format, args);
  va_end(args);
  // A fatal report is a failure: scripts and launchers must see it as one.
  std::exit(1);
}

void ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_Severity = kSeverityError;
  ReportV("error: ", format, args);
  va_end(args);
}

void ReportMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_Severity = kSeverityMessage;
  ReportV("message: ", format, args);
  va_end(args);
}

void ReportPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_Severity = kSeverityMessage;
  ReportV("", format, args);
  va_end(args);
}

const char* LastReportText() { return g_ReportBuffer; }
uint8_t LastReportSeverity() { return g_Severity; }
uint64_t ReportCount() { return g_ReportCount; }

// Bypasses ReportV, so nothing is formatted and the last report's text and count stay as they
// were.
void OnOutOfMemory() {
  platform::ShowMessageBox(
      "Out of memory",
      "There is not enough memory to continue execution.  If you do not have virtual "
      "memory enabled, this could be the problem. Otherwise, you may be low on disk "
      "space, or may need to increase the amount of space allocated for virtual memory.");
  std::exit(1);
}
