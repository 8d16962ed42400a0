// The last full status and the container-refill flag: filled by the packet
// handlers, read by the windows.
#include "net/status_record.h"

StatusRecord g_StatusRecord;
bool g_BulkContentsFlag = false;
