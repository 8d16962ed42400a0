#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump_manager.h"
#include "windows/item_props.h"
#include "world/properties.h"
#include "world/world_objects.h"

void SendSingleClick(uint32_t serial) {
  // Objects that carry a property list answer through the popup instead of
  // the look request.
  if (ItemPropertiesEnabled()) {
    CItem* object = FindObjectBySerial(serial);
    if (object && (object->IsLiftable() || object->IsMobile() || object->IsCorpse() ||
                   AlwaysHasProperties(object))) {
      if (ItemPropsMode == 3 && (GetPropertyCount(serial) > 0 || IsPropertyListStale(serial)))
        ShowItemProperties(serial, true, 1);
      return;
    }
  }
  PacketBuffer p;
  BuildLookRequest(p, serial);
  SendToMainConnection(p);
}
