// The GM page-queue view's command menu and the requests that close a call.
#pragma once

#include <cstdint>

class CHtmlGump;
class PacketBuffer;

// The page-queue view's right-click menu: the chosen command acts on the
// current call; Close and the close categories delete the view.
void RunPageQueueMenu(CHtmlGump* view);
// The two requests that close the current call with a category: the
// visibility reset, then the close (page-queue command for call type -16).
void BuildPageQueueClosePackets(int32_t category, PacketBuffer& visibility, PacketBuffer& close);
