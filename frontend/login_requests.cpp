// The requests the login screens send: the account login, and the play
// and create requests with their login block.
#include "frontend/login_requests.h"

#include <array>
#include <cstdint>

#include "frontend/front_end.h"
#include "net/builders.h"
#include "net/config_sync.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "services/igr.h"
#include "ui/dialogs.h"
#include "ui/unicode_font.h"

// Each request follows the same path: drop the old modal box, show a waiting box, build the packet
// from shared session state and send it on the main connection. The account login stores its
// credentials first and sends them from that store. The play and create requests share one login
// block and raise g_EnteringWorld once the packet has been handed over.
void StartAccountLogin(std::string_view account, std::string_view password, uint8_t flag) {
  SetAccountLogin(account, password);
  DeleteModalBox();
  ShowWaitingGump("Verifying Account... ", true);
  // Confirming the box shows the account panel again.
  RememberLoginPanel();
  EnsureMainConnection();
  SendAccountLogin(*GetMainConnection(), GetAccountName(), GetAccountPassword(), flag);
}

std::array<uint8_t, 30> BuildLoginBlock(uint32_t counter, bool withProfession) {
  std::array<uint8_t, 30> block{};
  // Just the low 16 bits of the mask go in, low byte first, while the counter goes high byte
  // first: mask 0x1234 gives 34 12, counter 0x01020304 gives 01 02 03 04. Bytes not set here stay
  // zero.
  const uint32_t mask = GetAvailableFacetMask();
  block[5] = static_cast<uint8_t>(mask);
  block[6] = static_cast<uint8_t>(mask >> 8);
  block[9] = CConfigSync::GetSyncChoice();
  block[10] = static_cast<uint8_t>(counter >> 24);
  block[11] = static_cast<uint8_t>(counter >> 16);
  block[12] = static_cast<uint8_t>(counter >> 8);
  block[13] = static_cast<uint8_t>(counter);
  if (withProfession) block[14] = GetChosenProfession();
  return block;
}

void SendPlayCharacter(std::string_view name, uint32_t slot) {
  DeleteModalBox();
  ShowWaitingGump("Entering Aldermere...", true);
  const std::array<uint8_t, 30> block = BuildLoginBlock(NextLoginCounter(), false);
  PacketBuffer p;
  BuildPlayCharacter(p, name, block, slot, GetLocalIPv4());
  SendToMainConnection(p);
  g_EnteringWorld = true;
}

void SendCreateCharacter(const CreateCharacterChoices& choices) {
  DeleteModalBox();
  SetUnicodeFontStyle(0);
  ShowWaitingGump("Creating character... ", false);
  // Must come before BuildLoginBlock, which copies the sync choice into byte 9.
  CConfigSync::SetSyncChoice(1);
  const std::array<uint8_t, 30> block = BuildLoginBlock(NextLoginCounter(), true);
  // The caller's choices are const, so the local address goes into a copy.
  CreateCharacterChoices c = choices;
  c.localIp = GetLocalIPv4();
  PacketBuffer p;
  BuildCreateCharacter(p, c, block);
  SendToMainConnection(p);
  g_EnteringWorld = true;
}
