// The world model's side of shard switching and the world calls of the
// login-phase packets.
#pragma once

#include <cstdint>

struct ShardEntry;

// Copies the player's state into the main connection's shard entry.
void SaveShardState();
// Makes the entry the main connection's and restores the player from it.
void SwitchToShard(ShardEntry* entry);
// Releases every world object but the player and resets the world state.
void CloseAllShardObjects();

bool IsMobileSerial(uint32_t serial);
void InvalidateObjectRect(uint32_t serial);
void OpenTargetGumpKind2(uint32_t serial);
// CMobile::StartDeathAnimation of the mobile with this serial.
void StartMobileDeath(uint32_t serial, uint32_t corpseSerial, uint32_t value);
void RemoveFromTargetLists(uint32_t serial, int category);
void CloseTargetStatusFor(uint32_t serial);
// Mismatching map blocks are reported to the server from now on.
void EnableMapBlockCheck();
