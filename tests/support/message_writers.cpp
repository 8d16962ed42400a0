/*
 * Encodes message and text files into byte buffers from plain records. The Put helpers append
 * integers and strings, IffChunk and IffForm wrap them into nested chunks, and LanguageListIff and
 * StringTableIff assemble whole files from those. IFF sizes are big-endian while the integers
 * inside the chunks are little-endian, so the helpers are not interchangeable. The remaining
 * encoders write flat formats with no IFF wrapping.
 */
#include "tests/support/message_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

void PutLe16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutBe32(Bytes& out, uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutCString(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

namespace {
// Reads four characters whatever the tag's length, so shorter tags must not be passed.
void PutTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
}  // namespace

Bytes IffChunk(const char* tag, const Bytes& data) {
  Bytes out;
  PutTag(out, tag);
  PutBe32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The pad byte keeps the next chunk at an even offset but is not counted in the size: 5 data
  // bytes give a size of 5 and a chunk of 14 bytes.
  if (data.size() & 1) out.push_back(0);
  return out;
}

Bytes IffForm(const char* type, const std::vector<Bytes>& children) {
  Bytes body;
  PutTag(body, type);
  for (const Bytes& child : children) body.insert(body.end(), child.begin(), child.end());
  Bytes out;
  PutTag(out, "FORM");
  // The size covers the type tag as well as the children, so one 14-byte child gives 18. Children
  // of even length keep the form even, so it needs no pad.
  PutBe32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes LanguageListIff(const std::vector<LanguageEntry>& entries) {
  std::vector<Bytes> chunks;
  for (const LanguageEntry& e : entries) {
    Bytes data;
    PutCString(data, e.code);
    PutLe32(data, e.number);
    PutCString(data, e.name);
    PutCString(data, e.country);
    chunks.push_back(IffChunk("CODE", data));
  }
  return IffForm("DATA", {IffForm("LANG", {IffForm("WIN3", chunks)})});
}

Bytes StringTableIff(const StringTableContents& contents) {
  // A count of -1 means the number of texts; another value is written as given, even when it
  // disagrees with the texts.
  const uint32_t count =
      contents.count != -1 ? static_cast<uint32_t>(contents.count) : static_cast<uint32_t>(contents.texts.size());
  std::vector<Bytes> chunks;
  Bytes info;
  PutCString(info, contents.code);
  PutLe32(info, contents.charSize);
  PutLe32(info, 0);
  PutCString(info, contents.tableName);
  PutLe32(info, 0);
  PutLe32(info, count);
  chunks.push_back(IffChunk("INFO", info));
  // From here on, a section with nothing to hold is left out instead of being written as an empty
  // chunk.
  if (!contents.texts.empty()) {
    Bytes text;
    for (const std::string& s : contents.texts) {
      if (contents.charSize == 2) {
        // Each byte is widened by itself, so "A" becomes 41 00 followed by the terminator 00 00;
        // multi-byte UTF-8 is not decoded.
        for (unsigned char c : s) PutLe16(text, c);
        PutLe16(text, 0);
      } else {
        PutCString(text, s);
      }
    }
    chunks.push_back(IffChunk("TEXT", text));
  }
  if (!contents.colours.empty()) {
    Bytes d;
    for (const auto& c : contents.colours)
      for (uint32_t v : c) PutLe32(d, v);
    chunks.push_back(IffChunk("COLR", d));
  }
  if (!contents.fonts.empty()) {
    Bytes d;
    for (uint32_t f : contents.fonts) PutLe32(d, f);
    chunks.push_back(IffChunk("FONT", d));
  }
  if (!contents.positions.empty()) {
    Bytes d;
    for (const auto& [x, y] : contents.positions) {
      PutLe32(d, static_cast<uint32_t>(x));
      PutLe32(d, static_cast<uint32_t>(y));
    }
    chunks.push_back(IffChunk("POSN", d));
  }
  if (!contents.times.empty()) {
    Bytes d;
    for (const auto& [a, b] : contents.times) {
      PutLe32(d, static_cast<uint32_t>(a));
      PutLe32(d, static_cast<uint32_t>(b));
    }
    chunks.push_back(IffChunk("TIME", d));
  }
  if (!contents.keys.empty()) {
    Bytes d;
    // Entries vary in length, so each carries its key count: an index with two keys takes 16
    // bytes.
    for (const auto& [index, keys] : contents.keys) {
      PutLe32(d, static_cast<uint32_t>(index));
      PutLe32(d, static_cast<uint32_t>(keys.size()));
      for (uint32_t k : keys) PutLe32(d, k);
    }
    chunks.push_back(IffChunk("TKEY", d));
  }
  // The chunks sit directly in LANG here, without the WIN3 level of the language list.
  return IffForm("DATA", {IffForm("LANG", chunks)});
}

Bytes ClilocFile(const std::vector<ClilocRecord>& records) {
  Bytes out;
  PutLe32(out, 2);
  PutLe16(out, 1);
  for (const ClilocRecord& r : records) {
    // The length field has 16 bits. A longer text would be stored with a cut-down size, and a
    // reader would lose its place in the records that follow.
    if (r.text.size() > 0xFFFF) throw std::length_error("message text too long");
    PutLe32(out, r.number);
    out.push_back(0);
    PutLe16(out, static_cast<uint16_t>(r.text.size()));
    out.insert(out.end(), r.text.begin(), r.text.end());
  }
  return out;
}

Bytes SpeechMul(const std::vector<std::pair<uint16_t, std::string>>& records) {
  Bytes out;
  for (const auto& [id, text] : records) {
    // The id and the length are big-endian here, unlike in ClilocFile: id 0x0102 goes out as 01
    // 02.
    out.push_back(static_cast<uint8_t>(id >> 8));
    out.push_back(static_cast<uint8_t>(id));
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

Bytes CharDataOld(const std::array<uint16_t, 5>& speech, const std::array<uint16_t, 5>& emote) {
  Bytes out;
  for (uint16_t v : speech) PutLe16(out, v);
  for (uint16_t v : emote) PutLe16(out, v);
  return out;
}

Bytes CharDataV1(const std::array<uint16_t, 6>& speech, const std::array<uint16_t, 6>& emote) {
  // This 7-byte text line precedes the values, so the result is 31 bytes against 20 for
  // CharDataOld.
  Bytes out = {' ', 'v', 'e', 'r', ' ', '1', '\n'};
  for (uint16_t v : speech) PutLe16(out, v);
  for (uint16_t v : emote) PutLe16(out, v);
  return out;
}

Bytes IgnoreList(const std::vector<std::pair<std::string, uint32_t>>& entries) {
  Bytes out;
  for (const auto& [name, serial] : entries) {
    Bytes field(30, 0xCC);  // the rest of the field is undefined
    // At most 29 bytes are copied, so the 30-byte field has room for the terminator: a
    // 40-character name is cut to 29, while a 5-character one ends at index 5.
    std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 29));
    field[std::min<size_t>(name.size(), 29)] = 0;
    out.insert(out.end(), field.begin(), field.end());
    PutLe32(out, serial);
  }
  return out;
}

std::string DefinitionText(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its CR LF too, and an empty list gives an empty text.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}


void WriteBytes(const std::string& path, const std::string& text) {
  // Passing a Bytes value selects the other overload, so this does not call itself.
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

}  // namespace testsupport
