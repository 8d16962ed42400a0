// The messenger's message store and address book: process-wide sorted
// lists in memory, filled from the server's "/s", "/r" and "/b" lines and
// read by the messenger windows by index. Both share one lock.
//
// Records are held by shared ownership: the store and the rows of an open
// list window each hold them, so a reset of the store leaves the rows valid
// until they are rebuilt, and the last holder frees the record.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

inline constexpr size_t kMessengerStoreSlots = 2000;
// At most this many records are held (the last slot is never filled).
inline constexpr size_t kMaxMessengerRecords = kMessengerStoreSlots - 1;
// Text fields hold at most this many units.
inline constexpr size_t kMessengerFieldUnits = 255;

struct MessageRecord {
  std::u16string toName;
  std::u16string toAddress;
  std::u16string fromName;
  std::u16string fromAddress;
  std::u16string subject;
  std::u16string dateText;  // month/day/two-digit year
  int64_t timeKey = 0;      // seconds from the parsed date, for sorting
  int32_t messageId = 0;
  bool bodyLoaded = false;
  std::u16string body;
  int32_t readState = 0;  // 0 = unread
};

struct AddressRecord {
  std::u16string address;
  std::u16string name;
  std::u16string comment;
  bool kindFlag = false;  // the comment's first unit is 1 to 5
};

// The lock of both stores; held only while an array is read or changed.
std::mutex& MessengerStoreLock();

// ---- the message store ------------------------------------------------------

void ParseMessageList(std::u16string_view list);
// One message's header block from `position`; returns where it stopped (at
// the next message's id line, or the end).
size_t ParseMessageHeader(std::u16string_view text, size_t position, int32_t messageId);
// Stores a "/r" body; the record's index, or -1.
int32_t FindMessageBody(std::u16string_view text);
void DeleteMessage(int32_t index);
void ClearMessages();
// MessengerListState 3, then the store is emptied; rows still holding
// records keep them.
void ResetMessageStore();
int32_t CountUnreadMessages();
int32_t MessageCount();
// The record at an index, or null.
std::shared_ptr<MessageRecord> GetMessageRecord(int32_t index);
// Paperdolls are marked for refresh; the open inbox, read and compose
// windows are laid out again at their size.
void RefreshMessengerGumps();

// Parses a mail date ("Tue, 14 Mar 2006 10:20:30 EST"). On success the
// fields are the local time of that moment and the result is 0; otherwise
// -1 (empty), -2 (malformed, bad month or zone), -3 or -4 (no such time).
int ParseMailDate(std::tm& out, std::string_view text);
// The units after `open` up to its closing character (')' for '(', '>' for
// '<', '}' for '{', ']' for '[', else `open` itself), CR, LF or the end, at
// most capacity - 1 units; empty when `open` is not found before CR or LF.
std::u16string ExtractDelimitedField(std::u16string_view line, char16_t open, size_t capacity);

// ---- the address book ---------------------------------------------------------

void ParseAddressList(std::u16string_view list);
void ParseAddressLine(std::u16string_view line);
void DeleteAddress(int32_t index);
void ClearAddressBook();
void ResetAddressBook();
int32_t AddressCount();
std::shared_ptr<AddressRecord> GetAddressRecord(int32_t index);
// "<" address "> \"" name "\" (" comment ")".
std::u16string FormatAddressLine(const AddressRecord& record);
