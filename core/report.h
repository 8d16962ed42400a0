// The report log.
#pragma once

// Formatted and dropped.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the report in a message box and ends the process.
[[noreturn]] void ReportFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
