/*
 * Builds, places and frees the tiles that make up a multi item, such as a house. Records come from
 * the multi data or from a custom design, and both builders drop the item's old list, make a new
 * one and pass each record to AddMultiComponent. Record 0 becomes the look of the item itself;
 * later ones become static objects kept with their offsets. Building leaves the list unplaced, and
 * PlaceAll then sets each object at the item's position plus its offset. The list owns its nodes,
 * and its objects too unless keepObjects is set.
 */
#include "world/multi.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/data_files.h"
#include "core/remap.h"
#include "windows/game_windows.h"
#include "world/terrain.h"
#include "world/world_objects.h"
#include "world/walk.h"

namespace {

// Assembling single bytes makes the result independent of alignment and of the machine's byte
// order.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The art.def substitute of a static graphic.
uint16_t SubstituteGraphic(uint16_t graphic) {
  // Static art is keyed 0x4000 above the tile graphic, so the offset goes on for the lookup and
  // off again: graphic 0x10 is sought as 0x4010, and a substitute 0x4020 comes back as 0x20.
  if (g_ArtDefRemap && g_ArtDefRemap->FindEntry(graphic + 0x4000))
    return static_cast<uint16_t>(g_ArtDefRemap->Lookup(graphic + 0x4000, 0) - 0x4000);
  return graphic;
}

// Wraps within 16 bits, so 32767 + 1 gives -32768.
int16_t Add16(int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a + b)); }

}  // namespace

std::vector<MultiDataRecord> ParseMultiRecords(std::span<const uint8_t> bytes) {
  std::vector<MultiDataRecord> out;
  out.reserve(bytes.size() / 12);
  for (size_t i = 0; i + 12 <= bytes.size(); i += 12) {
    const uint8_t* p = bytes.data() + i;
    // The offsets are signed: the bytes FF FF give -1, one tile back from the item.
    out.push_back({Le16(p), static_cast<int16_t>(Le16(p + 2)), static_cast<int16_t>(Le16(p + 4)),
                   static_cast<int16_t>(Le16(p + 6)), Le32(p + 8)});
  }
  return out;
}

bool ReadMultiData(int32_t multiId, std::vector<MultiDataRecord>* out) {
  int32_t length = 0;
  const uint8_t* data = GetIndexedRecord(kSlotMultiIdx, kSlotMulti, multiId, &length, nullptr);
  // A record of length 0 counts as success and yields no components. A null `out` just asks
  // whether the id has data.
  if (!data || length < 0) return false;
  if (out) *out = ParseMultiRecords({data, static_cast<size_t>(length)});
  return true;
}

std::vector<uint8_t> ConvertNetworkMultiRecords(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  for (size_t i = 0; i + 12 <= out.size(); i += 12) {
    uint8_t* p = out.data() + i;
    // The first eight bytes are four 16-bit fields, each swapped as a pair; the 32-bit flags
    // behind them are reversed as a whole, so 00 00 00 01 becomes 01 00 00 00.
    for (int f = 0; f < 4; ++f) std::swap(p[2 * f], p[2 * f + 1]);
    std::swap(p[8], p[11]);
    std::swap(p[9], p[10]);
  }
  return out;
}

// ---- CMultiComponentList ----------------------------------------------------------------------

CMultiComponentList::~CMultiComponentList() {
  // Clear does nothing while keepObjects is set, so the loop below frees the nodes in that case;
  // otherwise it finds the list empty.
  Clear();
  // Kept objects belong to the general release; only the nodes go.
  while (MultiComponentNode* node = head) {
    head = node->next;
    delete node;
  }
}

int32_t CMultiComponentList::Count() const {
  int32_t n = 0;
  for (const MultiComponentNode* node = head; node; node = node->next) ++n;
  return n;
}

void CMultiComponentList::Append(CStaticObject* object, int16_t dx, int16_t dy, int16_t dz) {
  // The list takes over the object: Clear and the remove methods release it later.
  auto* node = new MultiComponentNode{object, dx, dy, dz, tail, nullptr};
  if (tail) tail->next = node;
  else head = node;
  tail = node;
}

// Only mends the neighbours and the list's ends; the caller still has to release the object and
// delete the node.
void CMultiComponentList::Unlink(MultiComponentNode* node) {
  if (node->prev) node->prev->next = node->next;
  else head = node->next;
  if (node->next) node->next->prev = node->prev;
  else tail = node->prev;
}

void CMultiComponentList::PlaceAll(int16_t x, int16_t y, int16_t z) {
  for (MultiComponentNode* node = head; node; node = node->next) {
    CStaticObject* o = node->object;
    if (!o) continue;
    // An object already in the world is taken out of its old position before it gets a new one.
    if (!o->notPlaced) o->RemoveFromWorld();
    o->PlaceAt({Add16(x, node->dx), Add16(y, node->dy), Add16(z, node->dz)});
  }
  placed = 1;
  RedrawRadar();
}

void CMultiComponentList::Clear() {
  // With keepObjects set, the nodes, multiId and placed all stay as they are.
  if (keepObjects) return;
  while (MultiComponentNode* node = head) {
    head = node->next;
    if (node->object) node->object->Release();
    delete node;
  }
  head = tail = nullptr;
  placed = 0;
  // The id is lost here, so a caller that wants to keep it must read it first, as ApplyHouseDesign
  // does.
  multiId = -1;
}

MultiComponentNode* CMultiComponentList::Find(int16_t dx, int16_t dy, int16_t dz,
                                              uint16_t graphic) const {
  for (MultiComponentNode* node = head; node; node = node->next)
    if (node->dx == dx && node->dy == dy && node->dz == dz && node->object &&
        node->object->graphic == graphic)
      return node;
  return nullptr;
}

bool CMultiComponentList::RemoveMatching(const HouseDesignComponent& r) {
  for (MultiComponentNode* node = head; node; node = node->next) {
    if (node->dx != r.dx || node->dy != r.dy || node->dz != r.dz || !node->object ||
        node->object->graphic != r.graphic || node->object->hue != r.hue)
      continue;
    // Takes out one match only: of two identical tiles, the second stays until the next call.
    Unlink(node);
    node->object->Release();
    delete node;
    return true;
  }
  return false;
}

void CMultiComponentList::RemoveAt(int16_t dx, int16_t dy, int16_t dz) {
  for (MultiComponentNode* node = head; node;) {
    // Saved before the node may be deleted, as the loop goes on to remove every node at this
    // offset.
    MultiComponentNode* next = node->next;
    if (node->dx == dx && node->dy == dy && node->dz == dz) {
      Unlink(node);
      if (node->object) node->object->Release();
      delete node;
    }
    node = next;
  }
}

// ---- building lists ---------------------------------------------------------------------------

void AddMultiComponent(CItem* item, int16_t dx, int16_t dy, int16_t dz, uint16_t graphic,
                       int32_t* radius, bool isFirst, uint32_t flags, uint16_t hue) {
  CMultiComponentList* list = item ? item->multiComponents : nullptr;
  if (!list) return;
  // The first record bypasses the flag test below; it adds no node, and its offset does not count
  // towards the radius.
  if (isFirst) {
    // The item may be placed: its own ranges follow the graphic.
    NoteZRangesChanged();
    item->graphic = graphic;
    item->displayGraphic = SubstituteGraphic(graphic);
    item->hue = hue;
    item->displayHue = hue;
    list->owner = item;
    return;
  }
  // Records with other flags get no object and do not widen the radius.
  if (flags != 1) return;
  auto* o = new CStaticObject();
  o->graphic = graphic;
  o->displayGraphic = SubstituteGraphic(graphic);
  o->hue = hue;
  o->displayHue = hue;
  o->partFlags |= 1;
  list->Append(o, dx, dy, dz);
  AddToMultiPartList(o);
  const int16_t origin[2] = {0, 0};
  const int16_t offset[2] = {dx, dy};
  // The radius ends up as the greatest distance of an added component from the item.
  const int32_t distance = WrappedDistance(origin, offset);
  if (radius && distance > *radius) *radius = distance;
}

namespace {
CMultiComponentList* NewList(CItem* item, int32_t multiId) {
  auto* list = new CMultiComponentList();
  // Stays 1 while records are added; both builders set it back to 0 so that the list counts as not
  // yet placed.
  list->placed = 1;
  list->multiId = multiId;
  item->multiComponents = list;
  item->NoteMoved();
  return list;
}
void DropList(CItem* item) {
  if (!item->multiComponents) return;
  item->multiComponents->Clear();
  delete item->multiComponents;
  item->multiComponents = nullptr;
  item->NoteMoved();
}
}  // namespace

bool LoadMultiComponents(int32_t multiId, CItem* item) {
  if (!item) return false;
  std::vector<MultiDataRecord> records;
  // Read before DropList, so that an id without data leaves the present list intact.
  if (!ReadMultiData(multiId, &records)) return false;
  DropList(item);
  CMultiComponentList* list = NewList(item, multiId);
  int32_t radius = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const MultiDataRecord& r = records[i];
    // Multi data carries no hue, so 0 is passed, and record 0 thereby sets the item's own hue to 0
    // as well.
    AddMultiComponent(item, r.dx, r.dy, r.dz, r.graphic, &radius, i == 0, r.flags, 0);
  }
  list->radius = radius;
  list->placed = 0;
  return true;
}

bool ApplyHouseDesign(CItem* item, uint32_t count, const HouseDesignComponent* records) {
  if (!item) return true;
  // The design keeps the old id, so that SetMulti with the same id does not drop it and
  // GetMultiItemBox still finds the multi's own records.
  const int32_t oldId = item->multiComponents ? item->multiComponents->multiId : -1;
  DropList(item);
  CMultiComponentList* list = NewList(item, oldId);
  int32_t radius = 0;
  for (uint32_t i = 0; i < count && records; ++i) {
    const HouseDesignComponent& r = records[i];
    // Design records have no flags; passing 1 makes each of them count as shown.
    AddMultiComponent(item, r.dx, r.dy, r.dz, r.graphic, &radius, i == 0, 1, r.hue);
  }
  list->radius = radius;
  list->placed = 0;
  const CStaticObject::Position p{item->x, item->y, item->z};
  item->MoveTo(p);
  item->MoveMultiComponents(p);
  return true;
}

bool CItem::LoadMultiComponents(int32_t multiId) {
  // An existing list stays even if its id differs; SetMulti drops it beforehand for that reason.
  // The `::` picks the free function, as the plain name would call this method again.
  if (!multiComponents) ::LoadMultiComponents(multiId, this);
  return multiComponents != nullptr;
}

void CItem::MoveMultiComponents(Position p) {
  if (multiComponents) multiComponents->PlaceAll(p.x, p.y, p.z);
}

void CItem::SetMulti(Position p, int32_t multiId) {
  if (multiComponents && multiComponents->multiId != multiId) DropList(this);
  if (!LoadMultiComponents(multiId)) {
    MoveTo(p);
    return;
  }
  // Nothing is moved when item and components already stand at p. A freshly built list has placed
  // 0, so it always goes on to PlaceAll.
  if (multiComponents->placed && placed && !notPlaced && x == p.x && y == p.y && z == p.z) return;
  MoveTo(p);
  multiComponents->PlaceAll(p.x, p.y, p.z);
}

bool MultiListAllowsRelease(const CMultiComponentList* list) {
  return list ? list->CanReleaseOnSweep() : true;
}
int32_t MultiListExtent(const CMultiComponentList* list) { return list ? list->radius : 0; }
void MultiListKeepComponents(CMultiComponentList* list) {
  if (list) list->SetKeepObjects(true);
}
void FreeMultiComponentList(CMultiComponentList* list) {
  if (!list) return;
  // After MultiListKeepComponents this does nothing, and the delete frees just the nodes.
  list->Clear();
  delete list;
}
void LoadMultiComponentsFor(CItem* item, int32_t multiId) {
  if (item) item->LoadMultiComponents(multiId);
}
void MoveMultiComponentsOf(CItem* item, int16_t x, int16_t y, int16_t z) {
  if (item) item->MoveMultiComponents({x, y, z});
}

bool GetMultiItemBox(const CItem* item, MultiBox* out) {
  if (!item || !item->multiComponents || !out) return false;
  std::vector<MultiDataRecord> records;
  // The box comes from the multi data and not from the live list, so a custom design does not
  // change it, and records that are not shown count too.
  if (!ReadMultiData(item->multiComponents->multiId, &records) || records.empty()) return false;
  // Starts inside out so that the first record sets all four sides; the empty case has already
  // returned.
  MultiBox b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const MultiDataRecord& r : records) {
    b.minX = std::min<int32_t>(b.minX, r.dx);
    b.minY = std::min<int32_t>(b.minY, r.dy);
    b.maxX = std::max<int32_t>(b.maxX, r.dx);
    b.maxY = std::max<int32_t>(b.maxY, r.dy);
  }
  out->minX = b.minX + item->x;
  out->maxX = b.maxX + item->x;
  out->minY = b.minY + item->y;
  // With the item at y 100 and dy from -3 to 3, the box runs from 97 to 104, the last row being
  // the added one.
  out->maxY = b.maxY + item->y + 1;
  return true;
}

CItem* FindHouseAt(int32_t x, int32_t y) {
  for (CItem* o = g_DynamicListHead; o; o = o->dynNext) {
    if (!o->multiComponents) continue;
    MultiBox b;
    // All four edges belong to the box, and where boxes overlap the earlier item in the dynamic
    // list wins. Each multi item passed on the way has its records read again.
    if (GetMultiItemBox(o, &b) && x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY) return o;
  }
  return nullptr;
}
