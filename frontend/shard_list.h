// The shard-list screen as the shard-mode choice list reaches it.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "ui/gump.h"

class CShardListGump : public CGump {
 public:
  // Chooses the shard, sends the server choice and closes the screen.
  void SelectShard(int32_t shardId);
};

// The shard-list screen while it is up.
extern LiveRef<CShardListGump> ShardListScreen;

// The sort buttons of the shard-mode choice list (the list is the button's
// window; the button's id, written into the list's pressed-button id,
// names the key: 1 time zone, 2 fullness, 3 ping).
void OnShardSortClicked(CGump* list);
