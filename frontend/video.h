// Videos.
#pragma once

bool IsVideoPlaying();
void CloseVideo();

class CVideoScreenGump {
 public:
  CVideoScreenGump(const char* fileName, int mode1, int mode2);
  virtual ~CVideoScreenGump();
};
