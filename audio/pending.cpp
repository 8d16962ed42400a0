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
