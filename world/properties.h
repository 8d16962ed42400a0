// The object property cache: the last property list received per serial,
// and the requests for missing or outdated lists (at most 15 in flight).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CWideString;
class CWorldObject;

struct PropertyEntry {
  int32_t cliloc = 0;
  std::unique_ptr<std::u16string> arguments;  // null: none
};

struct PropertyList {
  std::vector<PropertyEntry> entries;  // the first is the name line
  int32_t revision = 0;
  uint8_t state = 0;                   // 0 filled, 4 out of date
};

// serial -> list; a null list is a placeholder.
using PropertyListMap = std::map<int32_t, std::unique_ptr<PropertyList>>;
const PropertyListMap& PropertyLists();
// serial -> send time (ms), 0 while queued.
const std::map<uint32_t, uint32_t>& PendingPropertyRequests();
// 0: requests go out as 0xBF 0x10; above 0: batched in 0xD6.
extern int32_t g_PropertyRequestProtocol;
// Milliseconds of the request clock; tests install a fake.
using PropertyClockFn = uint32_t (*)();
void SetPropertyClock(PropertyClockFn fn);

void InsertPropertyList(uint32_t serial, int32_t revision, int32_t cliloc, const char16_t* text);
void RemovePropertyList(uint32_t serial);
bool IsPropertyListOutdated(uint32_t serial, int32_t revision);
bool IsPropertyListStale(uint32_t serial);
int32_t GetPropertyCount(uint32_t serial);
void FlagPropertyListStale(uint32_t serial);
void PurgePropertyLists(size_t n);
// Forgets every cached property list but the player's.
void ClearPropertyCache();
void GetPropertyNameLine(uint32_t serial, CWideString& out, bool centre, bool full);
void BuildPropertyTooltip(uint32_t serial, CWideString& out, bool centre, bool quiet);
bool AlwaysHasProperties(const CWorldObject* object);

void QueuePropertyRequest(uint32_t serial);
void RequestPropertiesFor(uint32_t serial);
void StalePendingPropertyRequests();
void QueueStalePropertyLists();
// The request is answered: the shop windows and the item-properties popup
// show the list that arrived, and the handler registered above the model
// (the mahjong table) hears of it.
void DropPropertyRequest(uint32_t serial);
void SetPropertyListArrivedHandler(void (*handler)(uint32_t serial));
void TickPropertyRequests();
// Asks the server for the object's context menu.
void RequestContextMenu(uint32_t serial);
