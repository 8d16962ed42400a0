// The messenger and GM-chat socket.
#pragma once

class CGMSSock {
 public:
  CGMSSock();
  virtual ~CGMSSock();
  void Poll();
};
extern CGMSSock* g_GMSSock;
