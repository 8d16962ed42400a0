// Stand-ins for core services that later work builds. Each does the least
// the callers need until then.
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>
#include "core/anim_data.h"
#include "core/config.h"
#include "core/frame_loop.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/options.h"
#include "core/patch.h"
#include "core/remap.h"
#include "core/session.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>
#include <fstream>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/files.h"




// No login screen yet.
void ShowMainMenuGump() {}


