// Multis: the component lists of multi items, the multi data records and
// custom house designs applied to a multi item.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CItem;
class CStaticObject;

// One tile of a multi in the multi data files (12 bytes, little-endian; the
// direct-server form carries the same fields big-endian).
struct MultiDataRecord {
  uint16_t graphic = 0;
  int16_t dx = 0, dy = 0, dz = 0;
  uint32_t flags = 0;  // 1: shown
};

// The records of a multi's data (12 bytes each; a trailing partial record is
// ignored).
std::vector<MultiDataRecord> ParseMultiRecords(std::span<const uint8_t> bytes);
// The records of a multi id from the multi index and data files; false when
// the id has no data.
bool ReadMultiData(int32_t multiId, std::vector<MultiDataRecord>* out);
// A copy of big-endian 12-byte records with every field in host
// (little-endian file) order; a trailing partial record is copied unchanged.
std::vector<uint8_t> ConvertNetworkMultiRecords(std::span<const uint8_t> bytes);

// The box of a multi item's own records, moved by the item's position, with
// the front row south of the foundation added (max y + 1).
struct MultiBox {
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// False when the item has no component list or its multi has no records.
bool GetMultiItemBox(const CItem* item, MultiBox* out);
// The first dynamic multi item whose box holds the position, or null.
CItem* FindHouseAt(int32_t x, int32_t y);

// One tile of a custom design.
struct HouseDesignComponent {
  uint16_t graphic = 0;
  uint16_t hue = 0;
  int16_t dx = 0, dy = 0, dz = 0;
  bool operator==(const HouseDesignComponent&) const = default;
};

struct MultiComponentNode {
  CStaticObject* object = nullptr;
  int16_t dx = 0, dy = 0, dz = 0;
  MultiComponentNode* prev = nullptr;
  MultiComponentNode* next = nullptr;
};

// The component list of one multi item.
class CMultiComponentList {
 public:
  CMultiComponentList() = default;
  ~CMultiComponentList();
  CMultiComponentList(const CMultiComponentList&) = delete;
  CMultiComponentList& operator=(const CMultiComponentList&) = delete;

  void PlaceAll(int16_t x, int16_t y, int16_t z);
  void Clear();
  void SetKeepObjects(bool keep) { keepObjects = keep ? 1 : 0; }
  bool CanReleaseOnSweep() const { return false; }
  MultiComponentNode* Find(int16_t dx, int16_t dy, int16_t dz, uint16_t graphic) const;
  bool RemoveMatching(const HouseDesignComponent& record);
  void RemoveAt(int16_t dx, int16_t dy, int16_t dz);
  // Appends a node for a new component object.
  void Append(CStaticObject* object, int16_t dx, int16_t dy, int16_t dz);
  int32_t Count() const;

  MultiComponentNode* head = nullptr;
  MultiComponentNode* tail = nullptr;
  int32_t multiId = -1;
  int32_t keepObjects = 0;
  int32_t radius = 0;
  int32_t placed = 0;
  CItem* owner = nullptr;

 private:
  void Unlink(MultiComponentNode* node);
};

// Replaces the item's list by one built from the multi data; false (nothing
// changes) when the id has no data.
bool LoadMultiComponents(int32_t multiId, CItem* item);
// Adds one record to the item's current list.
void AddMultiComponent(CItem* item, int16_t dx, int16_t dy, int16_t dz, uint16_t graphic,
                       int32_t* radius, bool isFirst, uint32_t flags, uint16_t hue);
// Rebuilds the item's list from design records (record 0 sets the item's
// own graphic and hue) and places it; always true.
bool ApplyHouseDesign(CItem* item, uint32_t count, const HouseDesignComponent* records);

// Used by the world objects: an item that owns a list is never released by
// a sweep; the list widens the item's range; before the whole world is
// released the lists leave their objects to the general release.
bool MultiListAllowsRelease(const CMultiComponentList* list);
int32_t MultiListExtent(const CMultiComponentList* list);
void MultiListKeepComponents(CMultiComponentList* list);
void FreeMultiComponentList(CMultiComponentList* list);
// Builds the list when the item has none (CItem::LoadMultiComponents).
void LoadMultiComponentsFor(CItem* item, int32_t multiId);
// Re-places the components at the item's new position.
void MoveMultiComponentsOf(CItem* item, int16_t x, int16_t y, int16_t z);
