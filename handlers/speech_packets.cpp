// The server's text messages: 8-bit speech (with the text probe), the
// localised messages, the group and follow notices and the error codes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cipher_settings.h"
#include "core/cliloc.h"
#include "core/config.h"
#include "core/features.h"
#include "core/language.h"
#include "core/options.h"
#include "core/process.h"
#include "core/report.h"
#include "core/session.h"
#include "core/wide_string.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "handlers/packet_handlers.h"
#include "net/packets.h"
#include "net/shards.h"
#include "handlers/speech_packets.h"
#include "platform/display.h"
#include "services/igr.h"
#include "tools/desktop.h"
#include "ui/dialogs.h"
#include "ui/gump_manager.h"
#include "view/bark.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/player.h"
#include "world/walk.h"
#include "world/world_objects.h"

namespace {

using Packet = std::span<const uint8_t>;

// Bytes past the packet's length read as 0.
struct Reader {
  Packet p;
  // The smaller of the packet's own length and the bytes really held, so neither a long claim nor
  // trailing bytes can lead a read astray.
  size_t total;
  explicit Reader(Packet packet)
      : p(packet), total(std::min<size_t>(GetPacketLength(packet), packet.size())) {}
  // Offsets count from the packet's id byte at 0. Code that indexes p directly must test against
  // total itself, as the argument loops below do.
  uint8_t At(size_t i) const { return i < total ? p[i] : 0; }
  // A field cut in the middle keeps its high byte: a last byte of 0x12 reads as 0x1200.
  uint16_t U16(size_t i) const { return static_cast<uint16_t>(At(i) << 8 | At(i + 1)); }
  uint32_t U32(size_t i) const {
    return uint32_t(At(i)) << 24 | uint32_t(At(i + 1)) << 16 | uint32_t(At(i + 2)) << 8 |
           At(i + 3);
  }
  // A fixed field that may fill its bytes: a terminated copy.
  std::string Field(size_t at, size_t size) const {
    std::string s;
    for (size_t i = 0; i < size; ++i) {
      const char c = static_cast<char>(At(at + i));
      if (c == 0) break;
      s += c;
    }
    return s;
  }
  // 8-bit text from `at` to its NUL or the packet's end; `next` moves past it.
  std::string Text(size_t at, size_t* next = nullptr) const {
    std::string s;
    size_t i = at;
    for (; i < total && p[i] != 0; ++i) s += static_cast<char>(p[i]);
    // Past the NUL if there was one, otherwise the packet's end, so a following loop finds nothing
    // more to read.
    if (next) *next = i < total ? i + 1 : total;
    return s;
  }
};

// Keeps the missing-table report to one until ForgetProbeScrambleReport clears it.
bool g_ProbeScrambleReported = false;

void SpeakOver(CStaticObject* object, const char* speaker, const char* text) {
  // Accepting null here lets callers pass the result of a serial lookup straight in.
  if (!object) return;
  SetNextBarkSpeaker(speaker, 2);
  object->AddOverheadText(text, 0, 3, 0, false);
}

}  // namespace

std::vector<uint8_t> BuildProbeReplyText(std::string_view parentName, int32_t hdUsage,
                                         uint32_t features) {
  // A parent name of "shell", a usage of 2 and features of 10 give "CHEAT shell 2 10--".
  std::string text = "CHEAT " + std::string(parentName) + " " + std::to_string(hdUsage) + " " +
                     std::to_string(features) + "--";
  // With the NUL added below, the reply text is at most 199 bytes long.
  if (text.size() > 198) text.resize(198);
  std::array<uint8_t, 16> table{};
  if (g_CipherSettings.probeScramble) {
    table = *g_CipherSettings.probeScramble;
  } else if (!g_ProbeScrambleReported) {
    g_ProbeScrambleReported = true;
    ReportError("The text probe's scramble table (ProbeScramble) is not set in login.cfg: its "
                "answer is sent unscrambled");
  }
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // Added before the loop so that the terminator is scrambled along with the text.
  bytes.push_back(0);
  // The 16-byte table repeats over the text, so byte 17 uses entry 1 again.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= table[i % 16];
  return bytes;
}

void ForgetProbeScrambleReport() { g_ProbeScrambleReported = false; }

void SendProbeReply() {
  // The parent process name may be null, and a std::string_view must not be built from null, so it
  // becomes an empty name.
  const std::vector<uint8_t> text =
      BuildProbeReplyText(ParentProcessName() ? ParentProcessName() : "", g_Config.hdUsage,
                          GetClientFeatureFlags());
  PacketBuffer p;
  BeginPacket(p, 0x03);
  WriteUInt8(p, 0x20);
  WriteUInt16BE(p, PlayerSpeechStyle.hue);
  WriteUInt16BE(p, PlayerSpeechStyle.font);
  // Written by its size and not as a C string, because scrambling can produce zero bytes inside
  // the text.
  WriteBytes(p, text.data(), text.size());
  WriteUInt8(p, 0);  // the byte the length counts after the text
  // A buffer that failed while being filled is dropped, so no partial answer goes out.
  if (!p.Failed()) SendToMainConnection(p);
}

void DisplayAsciiMessage(uint32_t serial, uint16_t, uint8_t type, uint16_t hue, uint16_t font,
                         const char* name, const char* rawText) {
  // Speech is discarded, not held back, while the death fade or death screen is up.
  if (!name || !rawText || DeathFadeStep != 0 || IsDeathScreenShown()) return;
  std::string text = rawText;
  if (GetBoolOption(u"ObscenityFilter")) FilterObscenityAscii(text.data());
  // The filter edits the text in place, so the string's size is brought back to the first NUL it
  // may have left.
  text.resize(std::strlen(text.c_str()));
  // Fallback for speech whose speaker is not a known object: the text is shown as a system
  // message.
  auto system = [&] {
    g_BarkPrefixMode = 1;
    ShowSystemMessage(hue, font, text.c_str());
  };
  switch (type) {
    case 1:
      // A serial of all ones has no speaker: the text goes into the localised template 3000265.
      // With any other serial the line is built as "name: text".
      if (serial == 0xFFFFFFFFu) {
        CWideString message;
        GetClilocString(message, 3000265);
        const CWideString wide = CWideString::ConstructFromNarrow(text.c_str());
        FormatClilocText(message, &wide, 1, 3000265);
        ShowSystemMessageWide(hue, font, message.CStr(), GetLanguageCode());
      } else {
        const std::string line = std::string(name) + ": " + text;
        ShowSystemMessage(hue, font, line.c_str());
      }
      return;
    case 6: {
      // All ones is not looked up, so it goes straight to the system message, as does a serial
      // that is not found.
      CItem* o = serial != 0xFFFFFFFFu ? FindObjectBySerial(serial) : nullptr;
      if (!o) return system();
      // Tested after the lookup, so the ignore list silences known objects but not text that fell
      // back to a system message.
      if (IsIgnored(serial)) return;
      SetNextBarkSpeaker(name, 3);
      o->AddOverheadText(text.c_str(), hue, font, FindGumpShowingParent(o), false);
      return;
    }
    case 0: case 2: case 3: case 4: case 7: case 8: case 9: case 10: {
      CItem* o = FindObjectBySerial(serial);
      if (!o) return system();
      if (IsIgnored(serial)) return;
      SetNextBarkSpeaker(name, 2);
      // Type 7 replaces the text over the object while the others add to it; type 10 differs from
      // the rest in its last argument alone.
      if (type == 7) o->ReplaceOverheadText(text.c_str(), hue, font, 0);
      else o->AddOverheadText(text.c_str(), hue, font, 0, type == 10);
      return;
    }
    default:
      return;  // 5 and 11 to 255
  }
}

void HandleAsciiMessagePacket(Packet packet) {
  const Reader r(packet);
  // The offsets start after the id byte and the 2-byte length. The name fills bytes 14 to 43,
  // which puts the text at 44.
  const uint32_t serial = r.U32(3);
  const uint16_t graphic = r.U16(7);
  const uint8_t type = r.At(9);
  const uint16_t hue = r.U16(10), font = r.U16(12);
  const std::string name = r.Field(14, 30);
  const std::string text = r.Text(44);
  // All six fields must match for the message to count as the probe. It is then answered and not
  // shown; ordinary speech that merely uses the name "SYSTEM" goes on to the display.
  if (serial == 0 && graphic == 0 && type == 0 && hue == 0xFFFF && font == 0xFFFF &&
      name == "SYSTEM") {
    SendProbeReply();
    return;
  }
  DisplayAsciiMessage(serial, graphic, type, hue, font, name.c_str(), text.c_str());
}

namespace {
std::u16string Localised(uint32_t number, const std::u16string& args) {
  CWideString message;
  GetClilocString(message, static_cast<int32_t>(number));
  // Without arguments the message text is left unformatted.
  if (!args.empty()) FormatClilocWithArgString(message, args.c_str(), static_cast<int32_t>(number));
  std::u16string text = message.CStr() ? message.CStr() : u"";
  // Callers that add to this text have to cut it again, as the affix handler does.
  if (text.size() > 1023) text.resize(1023);
  return text;
}

std::string Language4() {
  std::string lang = GetLanguageCode() ? GetLanguageCode() : "";
  // Three letters and the NUL make the four bytes of a language field.
  if (lang.size() > 3) lang.resize(3);
  return lang;
}
}  // namespace

void HandleLocalizedMessagePacket(Packet packet) {
  const Reader r(packet);
  std::u16string args;
  // Little-endian units to the NUL; an odd last byte is dropped.
  for (size_t i = 48; i + 1 < r.total; i += 2) {
    // The loop tests i + 1 against total, so both bytes can be read directly here. The text begins
    // at 48, right after the 30-byte name at 18.
    const char16_t u = static_cast<char16_t>(r.p[i] | r.p[i + 1] << 8);
    if (u == 0) break;
    args += u;
  }
  const std::u16string text = Localised(r.U32(14), args);
  const std::string name = r.Field(18, 30);
  DisplayIncomingSpeech(r.U32(3), r.U16(7), r.At(9), r.U16(10), r.U16(12), Language4().c_str(),
                        name.c_str(), text.c_str());
}

void HandleLocalizedAffixMessagePacket(Packet packet) {
  const Reader r(packet);
  const uint8_t flags = r.At(18);
  // Flags 0 to 5 are known; a message with any other value is dropped whole.
  if (flags > 5) return;
  const std::string name = r.Field(19, 30);
  size_t next = 49;
  // The affix has no fixed length, so the arguments begin wherever Text reports the end of its
  // NUL.
  const std::string affix = r.Text(49, &next);
  std::u16string args;
  for (size_t i = next; i + 1 < r.total && args.size() < 511; i += 2) {
    // Big-endian units, unlike the little-endian ones in the message without an affix; the two
    // loops cannot share code as they stand.
    const char16_t u = static_cast<char16_t>(r.p[i] << 8 | r.p[i + 1]);
    if (u == 0) break;
    args += u;
  }
  std::u16string text = Localised(r.U32(14), args);
  std::u16string wideAffix;
  // The step through uint8_t stops sign extension: 0xE9 becomes U+00E9 and not 0xFFE9 where char
  // is signed.
  for (char c : affix) wideAffix += static_cast<char16_t>(static_cast<uint8_t>(c));
  // Odd flags put the affix in front and even ones put it behind.
  if (flags == 1 || flags == 3 || flags == 5) text = wideAffix + text;
  else text += wideAffix;
  // Localised cut its text before the affix was joined, so the limit is applied again.
  if (text.size() > 1023) text.resize(1023);
  // Flags 2 and 3 drop the speaker's serial, so flag 3 gives both a leading affix and a serial of
  // 0.
  const uint32_t serial = flags == 2 || flags == 3 ? 0 : r.U32(3);
  DisplayIncomingSpeech(serial, r.U16(7), r.At(9), r.U16(10), r.U16(12), Language4().c_str(),
                        name.c_str(), text.c_str());
}

void HandleGroupMessagePacket(Packet packet) {
  const Reader r(packet);
  // Fields start at 1, directly after the id, since this packet carries no length.
  const uint32_t group = r.U32(1), member = r.U32(5);
  if (group == 0 && member == 0) {
    SpeakOver(g_PlayerObject, "", "Illegal group.");
  } else if (group == 0 && member == 1) {
    SpeakOver(g_PlayerObject, "", "Removed from group.");
  } else if (group != 0 && group == g_PlayerSerial) {
    SpeakOver(FindObjectBySerial(member), "", "Now grouped.");
  }
}

void HandleFollowMessagePacket(Packet packet) {
  const Reader r(packet);
  const uint32_t first = r.U32(1), followed = r.U32(5);
  // No return follows this branch: with a first value of 0 and a known followed object, both
  // messages appear and the flag ends up true.
  if (first == 0 || followed == 0) {
    SpeakOver(g_PlayerObject, "YOU", "No longer following.");
    SetFollowedByServer(false);
  }
  // A followed serial that is not a known object leaves the follow flag as it stands.
  if (CItem* o = followed != 0 ? FindObjectBySerial(followed) : nullptr) {
    SpeakOver(o, "???", "Now following.");
    SetFollowedByServer(true);
  }
}

namespace {
void ErrorBox(int32_t number, CGump* owner) {
  // The string must stay alive during the call, which gets a pointer into it. The owner may be
  // null, as callers pass on a missing character list.
  const std::string text = GetClilocUtf8(number);
  ShowMessageBox(text.c_str(), owner, 0, 0, 0, 0);
}
}  // namespace

void HandleLoginErrorPacket(Packet packet) {
  const Reader r(packet);
  const uint8_t code = r.At(1);
  // Code 7 leaves the open boxes and selection screens in place and just adds its own box.
  if (code != 7) {
    DeleteModalBox();
    CloseSelectionScreens();
  }
  // Fetched after the closing calls, so it reflects what is still open. It is null when there is
  // no character list, and several cases below depend on that.
  CGump* list = CharacterListGump();
  switch (code) {
    case 0: ErrorBox(list ? 3000007 : 3000008, list); break;
    case 1:
      if (list) {
        ErrorBox(3000009, list);
        // The slot is read before the removal. The choice then moves one up, so slot 3 becomes 2,
        // while slot 0 stays 0.
        const int32_t slot = GetChosenCharacterSlot();
        static_cast<CLoginGump*>(list)->RemoveCharacter(slot);
        SetChosenCharacter(GetChosenCharacterName(), std::max(0, slot - 1));
      } else {
        platform::ShowMessageBox("Access Denied!", GetClilocUtf8(3000009));
        // The game-room sessions end before the process does; a refusal is
        // not a success, so the process ends with code 1.
        StopAllIgrSessionsAndWait();
        std::exit(1);
      }
      break;
    case 2: ErrorBox(3000006, list); break;
    case 5:
      // The character list and its creation screen close too; the box
      // returns to the account panel.
      DeleteCharacterScreen();
      // The character list may be gone after the call above, so the box belongs to the login panel
      // and not to the list pointer.
      ErrorBox(3000012, LoginPanelGump());
      g_LoginConfirmed = false;
      g_EnteringWorld = false;
      CloseMainConnection();
      break;
    case 6: ErrorBox(3000013, list); break;
    case 7: ErrorBox(3000005, list); break;
    case 9:
      ErrorBox(1062848, list);
      // The desktop is saved while InWorldFlag is still set and the connection open. Code 10 ends
      // the session the same way but without saving.
      SaveDesktop();
      InWorldFlag = false;
      g_LoginConfirmed = false;
      CloseMainConnection();
      break;
    case 10:
      ErrorBox(3000611, list);
      InWorldFlag = false;
      g_LoginConfirmed = false;
      CloseMainConnection();
      break;
    // Reached by 3, 4, 8 and everything from 11 up. The login panel owns the box when there is no
    // character list.
    default: ErrorBox(3000014, list ? list : LoginPanelGump()); break;
  }
}
