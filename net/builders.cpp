// Client packet builders.
#include "net/builders.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/text.h"
#include "net/connection.h"
#include "net/packets.h"

namespace {

// A fixed field of `size` bytes: the text cut to the field, NUL-padded.
void WriteFixedText(PacketBuffer& p, std::string_view text, size_t size) {
  // The vector starts zeroed, so the bytes after a short text are already NUL. A text that fills
  // the field leaves no NUL at all: 30 letters in a 30-byte field end on the last letter. The cut
  // counts bytes, so callers that must keep whole UTF-8 characters run CutUtf8 first.
  std::vector<uint8_t> field(size, 0);
  const size_t n = std::min(text.size(), size);
  std::copy_n(text.begin(), n, field.begin());
  WriteBytes(p, field);
}

// The longest start of a UTF-8 text within `maxBytes` that ends on a whole
// character.
std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  // This return also keeps the loop below in range: past it maxBytes is less than the size, so
  // text[n] exists.
  if (text.size() <= maxBytes) return text;
  // Bytes of the form 10xxxxxx continue a character, so n steps back until text[n] starts one. For
  // the bytes 61 C3 A9 and maxBytes 2, text[2] is A9, n drops to 1, C3 stops the loop and only 61
  // is kept.
  size_t n = maxBytes;
  while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// 8-bit text and its NUL.
void WriteCString(PacketBuffer& p, std::string_view text) {
  WriteBytes(p, text.data(), text.size());
  WriteUInt8(p, 0);
}

// Writes the UTF-16 units high byte first, with no length and no NUL; a caller that needs either
// writes it itself, as BuildProfileUpdate does before the text and WritePartyText after it. A
// surrogate pair goes out as two units.
void WriteWideBE(PacketBuffer& p, std::u16string_view text) {
  for (char16_t u : text) WriteUInt16BE(p, static_cast<uint16_t>(u));
}

// UTF-8 of a UTF-16 text in a buffer of `size` bytes, NUL included.
std::string Utf8Of(std::u16string_view text, size_t size) {
  // WideToUtf8 gets a bare pointer with no length, and a view need not end in NUL, so the text is
  // copied into a string that does.
  const std::u16string z(text);
  std::vector<char> out(size, 0);
  WideToUtf8(out.data(), z.c_str(), out.size());
  // Building from the pointer stops at the first NUL, so the result has the length of the text and
  // not of the buffer.
  return std::string(out.data());
}

// The single way out for the sending functions at the end of the file. The Build functions only
// fill the buffer and leave the sending to their caller.
void SendOwn(const PacketBuffer& p) { SendToMainConnection(p); }

}  // namespace

void BuildCreateCharacter(PacketBuffer& p, const CreateCharacterChoices& c,
                          std::span<const uint8_t, 30> loginBlock) {
  BeginPacket(p, 0x00);
  WriteUInt32BE(p, 0xEDEDEDEDu);
  WriteUInt16BE(p, 0xFFFF);
  WriteUInt16BE(p, 0xFFFF);
  WriteUInt8(p, 0);
  WriteFixedText(p, c.name, 30);
  // The span's fixed extent of 30 makes the compiler hold callers to the block size, so the fields
  // after it keep their offsets.
  WriteBytes(p, loginBlock);
  WriteUInt8(p, c.flags);
  for (uint8_t s : c.stats) WriteUInt8(p, s);
  // Ids and values alternate, as id, value, id, value, rather than as two separate runs.
  for (int i = 0; i < 3; ++i) {
    WriteUInt8(p, c.skillIds[i]);
    WriteUInt8(p, c.skillValues[i]);
  }
  // Either of the two low flag bits blanks appearance entries 3 and 4. Flags 0x01 or 0x02 write
  // them as 0; flags 0x04 keep all five. The zeros are still written, because dropping them would
  // shift every later field.
  const bool bodyKind = (c.flags & 3) != 0;
  for (int i = 0; i < 5; ++i) {
    const bool zeroed = bodyKind && (i == 3 || i == 4);
    WriteUInt16BE(p, zeroed ? 0 : c.appearance[i]);
  }
  WriteUInt8(p, c.shardIndex);
  WriteUInt8(p, c.startCity);
  WriteUInt32BE(p, c.slot);
  WriteUInt32BE(p, c.localIp);
  // Entries 5 and 6 stand apart from the first five, after the slot and address, and the flag bits
  // don't affect them.
  WriteUInt16BE(p, c.appearance[5]);
  WriteUInt16BE(p, c.appearance[6]);
}

void BuildLogoutNotice(PacketBuffer& p) {
  BeginPacket(p, 0x01);
  WriteUInt32BE(p, 0xFFFFFFFFu);
}

void BuildMoveRequest(PacketBuffer& p, uint8_t direction, uint8_t sequence, uint32_t key) {
  BeginPacket(p, 0x02);
  WriteUInt8(p, direction);
  WriteUInt8(p, sequence);
  WriteUInt32BE(p, key);
}

void BuildAttackRequest(PacketBuffer& p, uint32_t serial) {
  BeginPacket(p, 0x05);
  WriteUInt32BE(p, serial);
}

void BuildUseRequest(PacketBuffer& p, uint32_t serial) {
  BeginPacket(p, 0x06);
  WriteUInt32BE(p, serial);
}

void BuildPickUpRequest(PacketBuffer& p, uint32_t serial, uint16_t amount) {
  BeginPacket(p, 0x07);
  WriteUInt32BE(p, serial);
  WriteUInt16BE(p, amount);
}

// z is an unsigned byte, so a signed height passed in goes out as its bit pattern: -5 becomes
// 0xFB.
void BuildDropItem(PacketBuffer& p, uint32_t serial, uint16_t x, uint16_t y, uint8_t z,
                   uint32_t container) {
  BeginPacket(p, 0x08);
  WriteUInt32BE(p, serial);
  WriteUInt16BE(p, x);
  WriteUInt16BE(p, y);
  WriteUInt8(p, z);
  WriteUInt32BE(p, container);
}

void BuildLookRequest(PacketBuffer& p, uint32_t serial) {
  BeginPacket(p, 0x09);
  WriteUInt32BE(p, serial);
}

void BuildTextCommand(PacketBuffer& p, uint8_t type, std::string_view text) {
  BeginPacket(p, 0x12);
  WriteUInt8(p, type);
  WriteCString(p, text);
}

// The parts are delimited in three ways: pageId ends at its NUL, command has a byte count and no
// NUL, and the two texts have a byte count that includes their NUL. The packet id is that of
// BuildTextCommand, with 0xF7 in place of its type.
void BuildPageQueueCommand(PacketBuffer& p, std::string_view pageId, std::string_view command,
                           std::u16string_view text1, std::u16string_view text2) {
  BeginPacket(p, 0x12);
  WriteUInt8(p, 0xF7);
  WriteCString(p, pageId);
  WriteUInt16BE(p, static_cast<uint16_t>(command.size()));
  WriteBytes(p, command.data(), command.size());
  for (std::u16string_view t : {text1, text2}) {
    // The count is in bytes and includes the NUL: "abc" gives (3 + 1) * 2 = 8, and an empty text
    // gives 2.
    WriteUInt16BE(p, static_cast<uint16_t>((t.size() + 1) * 2));
    WriteWideChars(p, std::span<const char16_t>(t.data(), t.size()));
    // The view's own data may not end in NUL, so the terminator is written from a separate unit.
    const char16_t nul = 0;
    WriteWideChars(p, std::span<const char16_t>(&nul, 1));
  }
}

void BuildEquipRequest(PacketBuffer& p, uint32_t item, uint8_t layer, uint32_t mobile) {
  BeginPacket(p, 0x13);
  WriteUInt32BE(p, item);
  WriteUInt8(p, layer);
  WriteUInt32BE(p, mobile);
}

void BuildResyncRequest(PacketBuffer& p) {
  BeginPacket(p, 0x22);
  WriteUInt8(p, 0);
  WriteUInt8(p, 0);
}

void BuildDeathScreenReply(PacketBuffer& p, uint8_t action) {
  BeginPacket(p, 0x2C);
  WriteUInt8(p, action);
}

void BuildStatusRequest(PacketBuffer& p, uint8_t type, uint32_t serial) {
  BeginPacket(p, 0x34);
  WriteUInt32BE(p, 0xEDEDEDEDu);
  WriteUInt8(p, type);
  WriteUInt32BE(p, serial);
}

void BuildSkillLock(PacketBuffer& p, uint16_t skill, uint8_t lock) {
  BeginPacket(p, 0x3A);
  WriteUInt16BE(p, skill);
  WriteUInt8(p, lock);
}

// No line count is written, unlike in BuildSellItems; a reader has to find the end from the
// packet's length. Each line takes 7 bytes: 1 for the layer, 4 for the serial and 2 for the
// amount.
void BuildBuyItems(PacketBuffer& p, uint32_t vendor, uint8_t flag, std::span<const BuyLine> lines) {
  BeginPacket(p, 0x3B);
  WriteUInt32BE(p, vendor);
  WriteUInt8(p, flag);
  for (const BuyLine& l : lines) {
    WriteUInt8(p, l.layer);
    WriteUInt32BE(p, l.serial);
    WriteUInt16BE(p, l.amount);
  }
}

// Turns window coordinates into map coordinates: (124, 131) is sent as (100, 100). A point left of
// or above the map gives a negative difference, sent as 16-bit two's complement: gumpX 20 becomes
// -4, or 0xFFFC.
void BuildMapPinCommand(PacketBuffer& p, uint32_t map, uint8_t action, uint8_t pin, int32_t gumpX,
                        int32_t gumpY) {
  BeginPacket(p, 0x56);
  WriteUInt32BE(p, map);
  WriteUInt8(p, action);
  WriteUInt8(p, pin);
  // The map is drawn 24 and 31 pixels into its window.
  WriteUInt16BE(p, static_cast<uint16_t>(gumpX - 24));
  WriteUInt16BE(p, static_cast<uint16_t>(gumpY - 31));
}

void BuildPlayCharacter(PacketBuffer& p, std::string_view name,
                        std::span<const uint8_t, 30> loginBlock, uint32_t slot, uint32_t localIp) {
  BeginPacket(p, 0x5D);
  WriteUInt32BE(p, 0xEDEDEDEDu);
  WriteFixedText(p, name, 30);
  WriteBytes(p, loginBlock);
  WriteUInt32BE(p, slot);
  WriteUInt32BE(p, localIp);
}

// Shares the layout of BuildBookPageText up to the page number. 0xFFFF then stands where that
// function writes its line count, and no text follows.
void BuildBookPageRequest(PacketBuffer& p, uint32_t book, uint16_t page) {
  BeginPacket(p, 0x66);
  WriteUInt32BE(p, book);
  WriteUInt16BE(p, 1);
  WriteUInt16BE(p, page);
  WriteUInt16BE(p, 0xFFFF);
}

void BuildBookPageText(PacketBuffer& p, uint32_t book, uint16_t page,
                       std::span<const std::u16string_view> lines) {
  BeginPacket(p, 0x66);
  if (book == 0) return;
  WriteUInt32BE(p, book);
  WriteUInt16BE(p, 1);
  WriteUInt16BE(p, page);
  // Lines carry no lengths, so a reader splits them at their NULs. An empty line still writes its
  // NUL, which keeps the count and the lines in step.
  WriteUInt16BE(p, static_cast<uint16_t>(lines.size()));
  // At most 239 bytes and the NUL, cut at a whole character.
  for (std::u16string_view line : lines) WriteCString(p, EncodeUtf8Bounded(line, 239));
}

void BuildTargetResponse(PacketBuffer& p, uint8_t type, uint32_t cursorId, uint8_t cursorFlag,
                         uint32_t serial, uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
  BeginPacket(p, 0x6C);
  WriteUInt8(p, type);
  WriteUInt32BE(p, cursorId);
  WriteUInt8(p, cursorFlag);
  WriteUInt32BE(p, serial);
  WriteUInt16BE(p, x);
  WriteUInt16BE(p, y);
  WriteUInt16BE(p, z);
  WriteUInt16BE(p, graphic);
}

// The two zero fields at the end are written for every action, so the body is always 14 bytes.
void BuildSecureTradeAction(PacketBuffer& p, uint8_t action, uint32_t container, uint32_t value) {
  BeginPacket(p, 0x6F);
  WriteUInt8(p, action);
  WriteUInt32BE(p, container);
  WriteUInt32BE(p, value);
  WriteUInt32BE(p, 0);
  WriteUInt8(p, 0);
}

void BuildBulletinRequest(PacketBuffer& p, uint8_t action, uint32_t board, uint32_t message) {
  BeginPacket(p, 0x71);
  WriteUInt8(p, action);
  WriteUInt32BE(p, board);
  WriteUInt32BE(p, message);
}

namespace {
// A length byte (bytes + 1) and the UTF-8 text with its NUL; the length
// byte caps the text at 254 bytes.
void WriteBulletinText(PacketBuffer& p, std::u16string_view text) {
  const std::string utf8 = Utf8Of(text, 256);
  // The length includes the NUL, so "Hi" is written as 3, the two letters and the NUL.
  WriteUInt8(p, static_cast<uint8_t>(utf8.size() + 1));
  WriteCString(p, utf8);
}
}  // namespace

// Starts like BuildBulletinRequest, with replyTo where that one has the message, then adds the
// subject and the body lines.
void BuildBulletinPost(PacketBuffer& p, uint8_t action, uint32_t board, uint32_t replyTo,
                       std::u16string_view subject, std::span<const std::u16string_view> lines) {
  BeginPacket(p, 0x71);
  WriteUInt8(p, action);
  WriteUInt32BE(p, board);
  WriteUInt32BE(p, replyTo);
  // An empty subject is a single 0 byte with no NUL after it. An empty body line differs: it goes
  // through WriteBulletinText and becomes length 1 and a NUL.
  if (subject.empty()) {
    WriteUInt8(p, 0);
  } else {
    WriteBulletinText(p, subject);
  }
  // The count is one byte, and the loop stops at the same 255, so the two agree: 300 lines give a
  // count of 255 and the first 255 lines.
  WriteUInt8(p, static_cast<uint8_t>(std::min<size_t>(lines.size(), 255)));
  for (size_t i = 0; i < lines.size() && i < 255; ++i) WriteBulletinText(p, lines[i]);
}

void BuildWarModeRequest(PacketBuffer& p, uint8_t war, std::span<const uint8_t, 3> kept) {
  BeginPacket(p, 0x72);
  WriteUInt8(p, war);
  WriteBytes(p, kept);
}

void BuildPing(PacketBuffer& p, uint8_t value) {
  BeginPacket(p, 0x73);
  WriteUInt8(p, value);
}

void BuildRenameRequest(PacketBuffer& p, uint32_t serial, std::string_view name) {
  BeginPacket(p, 0x75);
  WriteUInt32BE(p, serial);
  WriteFixedText(p, name, 30);
}

void BuildMenuChoice(PacketBuffer& p, uint32_t menu, uint16_t menuId, uint16_t index,
                     uint16_t graphic, uint16_t hue) {
  BeginPacket(p, 0x7D);
  WriteUInt32BE(p, menu);
  WriteUInt16BE(p, menuId);
  WriteUInt16BE(p, index);
  WriteUInt16BE(p, graphic);
  WriteUInt16BE(p, hue);
}

void BuildAccountLogin(PacketBuffer& p, std::string_view account, std::string_view password,
                       uint8_t flag) {
  BeginPacket(p, 0x80);
  WriteFixedText(p, account, 30);
  WriteFixedText(p, password, 30);
  WriteUInt8(p, flag);
}

void BuildDeleteCharacter(PacketBuffer& p, std::string_view password, uint32_t slot,
                          uint32_t localIp) {
  BeginPacket(p, 0x83);
  WriteFixedText(p, password, 30);
  WriteUInt32BE(p, slot);
  WriteUInt32BE(p, localIp);
}

void BuildGameServerLogin(PacketBuffer& p, uint32_t key, std::string_view account,
                          std::string_view password) {
  BeginPacket(p, 0x91);
  WriteUInt32BE(p, key);
  WriteFixedText(p, account, 30);
  WriteFixedText(p, password, 30);
}

// The form with fixed fields, which cuts long texts: a title of 60 plain letters loses its last
// one. BuildBookHeaderLong begins with the same fields but puts a length before each text and
// doesn't cut it.
void BuildBookHeader(PacketBuffer& p, uint32_t book, std::string_view title,
                     std::string_view author) {
  BeginPacket(p, 0x93);
  WriteUInt32BE(p, book);
  WriteUInt8(p, 0);
  WriteUInt8(p, 0);
  WriteUInt16BE(p, 0);
  // At most 59 and 29 bytes, so that each field keeps its NUL.
  WriteFixedText(p, CutUtf8(title, 59), 60);
  WriteFixedText(p, CutUtf8(author, 29), 30);
}

void BuildHuePickerReply(PacketBuffer& p, uint32_t item, uint16_t pickerId, uint16_t hue) {
  BeginPacket(p, 0x95);
  WriteUInt32BE(p, item);
  WriteUInt16BE(p, pickerId);
  WriteUInt16BE(p, hue);
}

void BuildNameRequest(PacketBuffer& p, uint32_t serial) {
  BeginPacket(p, 0x98);
  WriteUInt32BE(p, serial);
}

void BuildPromptReply(PacketBuffer& p, uint32_t serial, uint32_t promptId, uint32_t type,
                      std::string_view text) {
  BeginPacket(p, 0x9A);
  WriteUInt32BE(p, serial);
  WriteUInt32BE(p, promptId);
  WriteUInt32BE(p, type);
  WriteCString(p, text);
}

void BuildHelpRequest(PacketBuffer& p, uint8_t value, std::string_view text) {
  BeginPacket(p, 0x9B);
  WriteUInt8(p, value);
  WriteFixedText(p, text, 256);
}

// Here the line count comes before the lines, and each line takes 6 bytes.
void BuildSellItems(PacketBuffer& p, uint32_t vendor, std::span<const SellLine> lines) {
  BeginPacket(p, 0x9F);
  WriteUInt32BE(p, vendor);
  WriteUInt16BE(p, static_cast<uint16_t>(std::min<size_t>(lines.size(), 0xFFFF)));
  for (const SellLine& l : lines) {
    WriteUInt32BE(p, l.serial);
    WriteUInt16BE(p, l.amount);
  }
}

void BuildSelectServer(PacketBuffer& p, uint16_t index) {
  BeginPacket(p, 0xA0);
  WriteUInt16BE(p, index);
}

void BuildTipRequest(PacketBuffer& p, uint16_t tip, uint8_t direction) {
  BeginPacket(p, 0xA7);
  WriteUInt16BE(p, tip);
  WriteUInt8(p, direction);
}

// The byte 0 after the id marks a request; BuildProfileUpdate uses the same packet id with 1 there
// and sends the text along.
void RequestProfile(PacketBuffer& p, uint32_t serial) {
  BeginPacket(p, 0xB8);
  WriteUInt8(p, 0);
  WriteUInt32BE(p, serial);
}

void BuildProfileUpdate(PacketBuffer& p, uint32_t serial, std::u16string_view biography) {
  // The cut comes before the count is taken, so the 16-bit count can't wrap and always matches the
  // text written.
  const std::u16string_view text = biography.substr(0, std::min<size_t>(biography.size(), 0xFFFF));
  BeginPacket(p, 0xB8);
  WriteUInt8(p, 1);
  WriteUInt32BE(p, serial);
  WriteUInt16BE(p, 1);
  // Counts UTF-16 units, not bytes, and no NUL follows: "Hello" is written as 5 and then 10 bytes.
  WriteUInt16BE(p, static_cast<uint16_t>(text.size()));
  WriteWideBE(p, text);
}

void BuildGumpTextEntryReply(PacketBuffer& p, uint32_t serial, uint16_t id, uint8_t button,
                             std::string_view text) {
  BeginPacket(p, 0xAC);
  WriteUInt32BE(p, serial);
  WriteUInt16BE(p, id);
  WriteUInt8(p, button);
  // The length includes the NUL, so "12" is sent with length 3 and an empty text with length 1.
  WriteUInt16BE(p, static_cast<uint16_t>(text.size() + 1));
  WriteCString(p, text);
}

void BuildObjectHelpRequest(PacketBuffer& p, uint32_t serial, uint8_t flag,
                            std::string_view language) {
  BeginPacket(p, 0xB6);
  WriteUInt32BE(p, serial);
  WriteUInt8(p, flag);
  // A three-letter code fills this field and leaves no NUL. BuildUnicodePromptReply has a field of
  // 4, where the same code is followed by one.
  WriteFixedText(p, language, 3);
}

void BuildUnicodePromptReply(PacketBuffer& p, uint32_t serial, uint32_t promptId, uint32_t type,
                             std::string_view language, std::u16string_view text) {
  BeginPacket(p, 0xC2);
  WriteUInt32BE(p, serial);
  WriteUInt32BE(p, promptId);
  WriteUInt32BE(p, type);
  WriteFixedText(p, language, 4);
  // The text has neither a length nor a NUL; it runs to the end of the packet.
  WriteWideChars(p, std::span<const char16_t>(text.data(), text.size()));
}

void BuildMapBlockReport(PacketBuffer& p, uint32_t block, std::span<const uint8_t, 196> land) {
  BeginPacket(p, 0xC5);
  WriteUInt32BE(p, block);
  WriteUInt16BE(p, 0);
  WriteBytes(p, land);
}

void BuildViewRange(PacketBuffer& p, uint8_t range) {
  BeginPacket(p, 0xC8);
  WriteUInt8(p, range);
}

// The same account, password and flag fields as in BuildAccountLogin, under another id and
// followed by the 16-byte block.
void BuildAccountLoginIgr(PacketBuffer& p, std::string_view account, std::string_view password,
                          uint8_t flag, std::span<const uint8_t, 16> roomBlock) {
  BeginPacket(p, 0xCF);
  WriteFixedText(p, account, 30);
  WriteFixedText(p, password, 30);
  WriteUInt8(p, flag);
  WriteBytes(p, roomBlock);
}

void BuildBookHeaderLong(PacketBuffer& p, uint32_t book, std::string_view title,
                         std::string_view author) {
  BeginPacket(p, 0xD4);
  WriteUInt32BE(p, book);
  WriteUInt8(p, 0);
  WriteUInt8(p, 0);
  WriteUInt16BE(p, 0);
  for (std::string_view t : {title, author}) {
    // The length includes the NUL, so an empty title is sent as 1 and a lone NUL.
    WriteUInt16BE(p, static_cast<uint16_t>(t.size() + 1));
    WriteCString(p, t);
  }
}

void BuildMetricsPacketWrapper(PacketBuffer& p, std::span<const uint8_t> report) {
  BeginPacket(p, 0xD9);
  // The fixed length leaves 267 bytes after the id; a longer report is cut.
  WriteBytes(p, report.first(std::min<size_t>(report.size(), 267)));
}

// Opens a 0xBF packet with its subcommand. The caller appends the body of that subcommand, if it
// has one, before sending.
void BeginExtendedCommand(PacketBuffer& p, uint16_t sub) {
  BeginPacket(p, 0xBF);
  WriteUInt16BE(p, sub);
}

bool BuildOpenChatRequest(PacketBuffer& packet, const char16_t* name) {
  BeginPacket(packet, 0xB5);
  WriteUInt8(packet, 0);
  // i runs on through both loops, so 31 units are always written and the last is always 0. "Bob"
  // gives 3 letters and 28 zeros; a null name gives 31 zeros; a name of 40 units is cut to 30.
  size_t i = 0;
  if (name)
    for (; i < 30 && name[i] != 0; ++i) WriteUInt16BE(packet, uint16_t(name[i]));
  for (; i < 31; ++i) WriteUInt16BE(packet, 0);
  // The single writes aren't checked, so the buffer is asked once, after the last of them.
  return !packet.Failed();
}

// Writes each argument as a tag byte and its data: 0 for a number, 2 for a text with its unit
// count, 3 for a record. The tags are wire values, chosen in the switch and not taken from a.type.
void BuildObjectCommand(PacketBuffer& p, uint32_t serial, uint16_t command,
                        std::span<const ObjectArg> args) {
  BeginPacket(p, 0xD7);
  WriteUInt32BE(p, serial);
  WriteUInt16BE(p, command);
  for (const ObjectArg& a : args) {
    // Lets a caller pass an array that is only partly filled. This test must stay outside the
    // switch, where a break would leave only the switch and the loop would go on.
    if (a.type == kObjectArgEnd) break;
    switch (a.type) {
      case kObjectArgU32:
        WriteUInt8(p, 0);
        WriteUInt32BE(p, a.value);
        break;
      case kObjectArgText:
        WriteUInt8(p, 2);
        WriteUInt16BE(p, static_cast<uint16_t>(a.text.size()));
        WriteWideBE(p, a.text);
        break;
      case kObjectArgRecord:
        // The null check comes before the tag, so a missing record leaves nothing in the packet
        // and not a tag without data.
        if (a.record == nullptr) break;
        WriteUInt8(p, 3);
        WriteUInt16BE(p, a.record->a);
        WriteUInt16BE(p, a.record->b);
        WriteUInt8(p, a.record->c);
        break;
      default:
        break;
    }
  }
  // Closes the argument list, and is written even when there are no arguments.
  WriteUInt8(p, 0x0A);
}

// ---- 0xBF sending functions ---------------------------------------------------

namespace {
// Serves the party actions whose whole body is one serial: add 1, remove 2, accept 8 and decline
// 9.
void SendPartyCommand(uint8_t action, uint32_t serial) {
  PacketBuffer p;
  BeginExtendedCommand(p, 0x06);
  WriteUInt8(p, action);
  WriteUInt32BE(p, serial);
  SendOwn(p);
}

// The limit counts UTF-16 units without the closing zero. A text of 200 units with limit 116
// becomes 116 units and the zero, 234 bytes in all.
void WritePartyText(PacketBuffer& p, std::u16string_view text, size_t limit) {
  WriteWideBE(p, text.substr(0, std::min(text.size(), limit)));
  WriteUInt16BE(p, 0);
}
}  // namespace

void SendPartyAddMember(uint32_t serial) { SendPartyCommand(1, serial); }
void SendPartyRemoveMember(uint32_t serial) { SendPartyCommand(2, serial); }

void SendPartyPrivateMessage(uint32_t serial, std::u16string_view text) {
  PacketBuffer p;
  BeginExtendedCommand(p, 0x06);
  WriteUInt8(p, 3);
  WriteUInt32BE(p, serial);
  // The limit is two units below the 118 of SendPartyPublicMessage, which matches the 4 bytes of
  // the serial: 4 + 232 + 2 here and 236 + 2 there both give at most 238 bytes after the action.
  WritePartyText(p, text, 116);
  SendOwn(p);
}

void SendPartyPublicMessage(std::u16string_view text) {
  PacketBuffer p;
  BeginExtendedCommand(p, 0x06);
  WriteUInt8(p, 4);
  WritePartyText(p, text, 118);
  SendOwn(p);
}

void SendPartyCanLoot(uint8_t allow) {
  PacketBuffer p;
  BeginExtendedCommand(p, 0x06);
  WriteUInt8(p, 6);
  WriteUInt8(p, allow);
  SendOwn(p);
}

// Sends two separate packets, the acceptance first and the looting choice after it.
void SendPartyAccept(uint32_t leader, uint8_t allowLooting) {
  SendPartyCommand(8, leader);
  SendPartyCanLoot(allowLooting);
}

void SendPartyDecline(uint32_t leader) { SendPartyCommand(9, leader); }

void SendPointerArrowClick(uint8_t button) {
  // Without a main connection, nothing is built or sent.
  if (GetMainConnection() == nullptr) return;
  PacketBuffer p;
  BeginExtendedCommand(p, 0x07);
  WriteUInt8(p, button);
  SendOwn(p);
}

// The subcommand is the whole message, so nothing is appended; SendWrestleStunRequest works the
// same way.
void SendWrestleDisarmRequest() {
  PacketBuffer p;
  BeginExtendedCommand(p, 0x09);
  SendOwn(p);
}

void SendWrestleStunRequest() {
  PacketBuffer p;
  BeginExtendedCommand(p, 0x0A);
  SendOwn(p);
}

void SendCloseStatusBar(uint32_t serial) {
  if (GetMainConnection() == nullptr) return;
  PacketBuffer p;
  BeginExtendedCommand(p, 0x0C);
  WriteUInt32BE(p, serial);
  SendOwn(p);
}
