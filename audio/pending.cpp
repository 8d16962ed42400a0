// Stand-ins for audio services that later work builds.
#include "audio/music.h"
#include "audio/sound.h"

// No sound settings yet.
void InitSoundDefaults() {}
// No sound device opened.
void InitSound() {}
// Nothing to release.
void ReleaseSound() {}
// No channels to service.
void ServiceSound() {}
// No music.
void InitMusic() {}
// Nothing to stop.
void ShutdownMusic() {}
// No music requests.
void MusicTick() {}

// No channels to start or stop.
void EnableSound(bool) {}
// No channels to re-apply.
void SetSoundMasterVolume(int32_t) {}
// No device to open or close.
void EnableMusic(bool) {}
// No device volume.
void SetMusicVolume(int32_t) {}

#include <string>

#include "net/pending_calls.h"
// Records the request; nothing plays.
int32_t PlaySound(int32_t id, int32_t pan, int32_t volume, int32_t, int32_t jitter, int32_t) {
  NotePendingCall("PlaySound:" + std::to_string(id) + ":" + std::to_string(pan) + ":" +
                  std::to_string(volume) + ":" + std::to_string(jitter));
  return -1;
}
// Records the request and the source's position; nothing plays.
int32_t PlaySoundAt(int32_t id, const int16_t* position, float, int32_t, int32_t jitter,
                    int32_t) {
  const int x = position ? position[0] : 0, y = position ? position[1] : 0;
  NotePendingCall("PlaySoundAt:" + std::to_string(id) + ":" + std::to_string(x) + ":" +
                  std::to_string(y) + ":" + std::to_string(jitter));
  return -1;
}
