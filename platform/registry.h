// A small store for the values the client keeps in the system registry
// (install path, game-room values, metrics stages). The real backend keeps
// them in a key-value file under $XDG_CONFIG_HOME; headless keeps them in
// memory. Keys and names match ignoring ASCII case, as the registry's do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `key` is the registry path (e.g. "SOFTWARE\\Maker\\Product\\1.0"), `name`
// the value's name.
std::optional<std::string> RegistryRead(std::string_view key, std::string_view name);
bool RegistryWrite(std::string_view key, std::string_view name, std::string_view value);
// Removes one value; true when it is gone afterwards.
bool RegistryDelete(std::string_view key, std::string_view name);
// True when the key holds a value, itself or in a subkey: the store's form
// of "the key opens for reading".
bool RegistryKeyExists(std::string_view key);
// True when the store accepts writes (the key "opens with full access").
bool RegistryWritable();

// Tests: a store that refuses every write, and an emptied in-memory store.
void SetRegistryRefusesWrites(bool refuse);
void ClearRegistryMemory();

// Chooses the in-memory store (headless) or the file. InitDisplay selects
// the in-memory store when the display is headless.
void SetRegistryInMemory(bool inMemory);

}  // namespace platform
