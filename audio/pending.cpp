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
