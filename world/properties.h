// The object property cache.
#pragma once

void TickPropertyRequests();
// Forgets every cached property list.
void ClearPropertyCache();
