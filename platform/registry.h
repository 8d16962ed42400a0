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

// Chooses the in-memory store (headless) or the file. InitDisplay selects
// the in-memory store when the display is headless.
void SetRegistryInMemory(bool inMemory);

}  // namespace platform
