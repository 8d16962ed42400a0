// The session core: configuration in order, word lists, data paths.
#pragma once

void InitClientSession();
void ShutdownClientSession();
void LoadWordLists();
// The data root joined with a file name, in one static buffer that the
// next call overwrites.
const char* MakeDataFilePath(const char* fileName);
void ShowMainMenuGump();

#include <cstddef>
#include <cstdint>
#include <string_view>

// The configured login servers, in configuration order.
void AddLoginServer(std::string_view host, uint16_t port);
void ClearLoginServers();
size_t GetLoginServerCount();
// The address of list entry `index`; false when it cannot be resolved.
bool ResolveLoginServerAddress(size_t index, uint32_t& ip, uint16_t& port);

// The client's own random generator (one state per thread).
void SeedRandom(uint32_t seed);
// A value in 0..n-1 (0 when n is 0).
uint32_t RandomBelow(uint32_t n);

// The facets this client may enter, built at start.
extern uint32_t g_AvailableFacetMask;
