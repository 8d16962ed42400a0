// What the packet handlers register with the layers below them at start-up.
#pragma once

// Every login and game server gets the handlers' connection; the relay's
// reconnect attaches through them; the GM line's shard commands reach the
// additional shard connections.
void RegisterHandlersHooks();
