// The report log: printf-style reports of four severities, of which only a
// fatal one is visible; the named mutex through which the client counts
// other running clients; the out-of-memory handler.
#pragma once

#include <cstdarg>
#include <cstdint>

void InitReportLog();
void CloseReportLog();
// Other running client processes: 0 when this is the only one, 1 otherwise.
int32_t GetRunningInstanceCount();

// A fatal report shows a box captioned "fatal: " and ends the process.
[[noreturn]] void ReportFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportV(const char* caption, const char* format, va_list args);

// The text of the last report (always terminated, at most 2047 characters).
const char* LastReportText();
uint8_t LastReportSeverity();
// Reports made since the process started (how often a reader complained).
uint64_t ReportCount();

// Shows "Out of memory" and ends the process with code 1.
[[noreturn]] void OnOutOfMemory();
