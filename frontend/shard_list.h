// The shard-list screen: the listed game servers with their ping and loss,
// sorted by time zone, fullness or ping, and the choice of one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/memory.h"
#include "ui/gump.h"

class CButtonGump;
class CScrollChoiceGump;

class CShardListGump : public CGump {
 public:
  CShardListGump();
  ~CShardListGump() override;

  int32_t automaticShard = 0;
  std::string shardName;
  int32_t highlightedShard = 0;
  CButtonGump* nextButton = nullptr;
  CButtonGump* backButton = nullptr;
  CButtonGump* connectButton = nullptr;
  LiveRef<CGump> list;

  CScrollChoiceGump* List() const;
  // Rebuilds the rows with fresh ping and loss texts.
  void RefreshPings();
  // Chooses the shard, sends the server choice and closes the screen.
  void SelectShard(int32_t shardId);
  void ConnectSelected();
  void ConnectToStored();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleKey(int32_t key) override;
  void HandleEnterKey() override;
  void Update() override;
};

// The shard-list screen while it is up.
extern LiveRef<CShardListGump> ShardListScreen;
// Set by the pinger's thread, read and cleared by the screen's draw.
extern std::atomic<bool> g_PingsChanged;

// The sort buttons of the shard-mode choice list (the list is the button's
// window; the button's id, written into the list's pressed-button id,
// names the key: 1 time zone, 2 fullness, 3 ping).
void OnShardSortClicked(CGump* list);
// The display order by time-zone distance, then the ping texts.
void RebuildShardOrder(CGump* list);
// The display order for a key (1 zone, 2 fullness, 3 ping) over the
// current server list: a selection sort that never picks a shard of time
// zone 50 (nor, by ping, one without a ping host).
int32_t BuildShardOrder(int32_t key, uint8_t* order, int32_t capacity);
// "%3.1dms" / "%3.0f%%" of a host, "-" when not measured.
std::string PingText(uint32_t repliesReceived, uint32_t average);
std::string LossText(uint32_t probesSent, uint32_t repliesReceived);
