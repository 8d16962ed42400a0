// Sockets and connections.
#pragma once

class CWinsockInit {
 public:
  CWinsockInit();
  ~CWinsockInit();
};

void CreateMainConnection();
// CreateMainConnection when there is no main connection.
void EnsureMainConnection();
void CloseMainConnectionAtExit();
void DestroyAllConnections();
// One select with a 1-ms time-out over every connection, then receive,
// decode, dispatch and flush.
void PumpConnections();
