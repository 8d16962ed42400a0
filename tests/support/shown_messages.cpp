/*
 * Turns what the client told the player, and what it queued to send, into plain strings a test can
 * compare. The system entries of the journal become tagged lines, and the prefix checks count over
 * a list built afresh on each call. Speech is read back from the pending bytes of a connection
 * that SpeechCapture puts in place as the main one.
 */
#include "tests/support/shown_messages.h"

#include <optional>

#include "net/connection.h"
#include "net/packets.h"
#include "tests/support/font_writer.h"
#include "ui/ascii_font.h"
#include "view/bark.h"
#include "view/journal.h"
#include "view/world_view.h"
#include "view/speech.h"

namespace testsupport {

void PrepareShownMessages() {
  if (!AsciiFontExists(3)) {
    // Every slot gets the same block font, not just slot 3.
    std::vector<std::optional<testdata::AsciiFontGlyphs>> slots(
        kAsciiFontSlots, testdata::MakeBlockAsciiFont([](int) { return 6; }, 7, 0, 0x7FFF));
    InstallAsciiFonts(testdata::EncodeAsciiFonts(slots));
  }
  ClearShownMessages();
}

void ClearShownMessages() {
  ClearSystemMessages();
  ResetJournal();
}

namespace {
void AppendUtf8(std::string& text, char16_t u);
}  // namespace

std::vector<std::string> ShownMessages() {
  std::vector<std::string> out;
  for (const JournalEntry& e : JournalEntries()) {
    if (!e.system) continue;
    std::string text;
    if (e.wide) {
      for (char16_t u : e.wideText) AppendUtf8(text, u);
    } else {
      // 8-bit text is copied byte for byte; only wide text goes through the UTF-8 encoder.
      text = e.text;
    }
    out.push_back(std::string(e.wide ? "ShowSystemMessageWide:" : "ShowSystemMessage:") +
                  std::to_string(e.hue) + ":" + std::to_string(e.font) + ":" + text);
  }
  return out;
}

bool HasShownMessage(std::string_view prefix) { return ShownMessagesStartingWith(prefix) > 0; }

size_t ShownMessagesStartingWith(std::string_view prefix) {
  size_t n = 0;
  for (const std::string& m : ShownMessages())
    if (std::string_view(m).substr(0, prefix.size()) == prefix) ++n;
  return n;
}

namespace {
// Encodes one unit in one to three bytes: 0x00E9 gives C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& text, char16_t u) {
  if (u < 0x80) {
    text += static_cast<char>(u);
  } else if (u < 0x800) {
    text += static_cast<char>(0xC0 | (u >> 6));
    text += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (u >> 12));
    text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (u & 0x3F));
  }
}
}  // namespace

std::vector<std::string> SpeechTexts(std::span<const uint8_t> wire) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < wire.size()) {
    const std::span<const uint8_t> rest = wire.subspan(at);
    size_t length = GetPacketLength(rest);
    // A variable-length packet carries its own size in bytes 1 and 2, high byte first, so 00 12
    // means 18 bytes in all.
    if (IsVariableLengthPacket(rest[0]) && rest.size() >= 3) length = size_t(rest[1]) << 8 | rest[2];
    // A zero length would loop forever and a longer one would read past the end; the texts found
    // so far are still returned.
    if (length == 0 || length > rest.size()) break;
    if (rest[0] == 0xAD && length >= 12 && !(rest[3] & 0xC0)) {
      std::string text;
      for (size_t i = 12; i + 1 < length; i += 2) {
        const char16_t u = static_cast<char16_t>(rest[i] << 8 | rest[i + 1]);
        if (u == 0) break;
        AppendUtf8(text, u);
      }
      out.push_back(text);
    }
    at += length;
  }
  return out;
}

SpeechCapture::SpeechCapture() : connection_(new CConnection()), saved_(GetMainConnection()) {
  SetMainConnection(connection_);
}
SpeechCapture::~SpeechCapture() {
  // Restored before the delete, so that the main connection is not left pointing at a freed
  // object.
  SetMainConnection(saved_);
  delete connection_;
}
std::vector<std::string> SpeechCapture::Spoken() const { return SpeechTexts(Wire()); }
std::span<const uint8_t> SpeechCapture::Wire() const { return connection_->PendingSend(); }
void SpeechCapture::Clear() {
  // saved_ stays untouched, so the destructor still brings back the connection from before the
  // capture.
  delete connection_;
  connection_ = new CConnection();
  SetMainConnection(connection_);
}


}  // namespace testsupport
