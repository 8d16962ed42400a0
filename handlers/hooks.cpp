/*
 * Plugs the handler layer into the lower layers by registering a connection factory, a game server
 * connector and three shard commands.
 */
#include "handlers/hooks.h"

#include "handlers/game_connection.h"
#include "handlers/login.h"
#include "net/connection.h"
#include "net/shards.h"
#include "view/speech.h"

void RegisterHandlersHooks() {
  SetGameConnectionFactory([]() -> CConnection* { return new CGameConnection(); });
  SetGameServerConnector(&RunConnectGameServer);
  SetGmShardCommands({&ConnectToShardByName, &CloseShardFromMenu, &SelectShardByIndex});
}
