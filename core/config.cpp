/*
 * Reads, applies and rewrites configuration files made of key and value lines. LoadConfigFile
 * picks the file, ApplyConfigBytes splits it into lines and filters the keys, and ApplyConfigKey
 * puts each value into g_Config, the option variables or the feature settings. Saving runs through
 * WriteConfigKey, which picks the file, and WriteKeyToFile, which replaces or appends one line.
 * Both directions depend on CharacterChosen, so the shard and player names must be set before a
 * character's settings are loaded or saved.
 */
#include "core/config.h"

#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cipher_settings.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/options.h"
#include "core/report.h"
#include "core/safe_write.h"
#include "core/session.h"
#include "core/text.h"
#include "core/window_state.h"
#include "platform/secrets.h"
#include "core/text_line.h"

ConfigState g_Config;
// While this is set, a stored account password is not applied, and the three account keys are
// taken out of the file instead of being written.
bool DoNotRememberFlag = false;

namespace {
std::string g_CurrentShardName;
// The "EditServer" value last reported as naming no address: reported once,
// however often the configuration is read again.
std::string g_ReportedEditServer;

void ReportUnresolvedEditServer(const char* value) {
  if (g_ReportedEditServer == value) return;
  g_ReportedEditServer = value;
  ReportError("EditServer \"%s\" names no address: the login servers are used\n", value);
}
}  // namespace

const char* CurrentShardName() { return g_CurrentShardName.c_str(); }
// A null name becomes the empty one, which makes CharacterChosen false and sends loads and saves
// back to the common file.
void SetCurrentShardName(const char* name) { g_CurrentShardName = name ? name : ""; }

namespace {

// Indexed by ConfigKeyId, so the order must match that enumeration exactly. The spelling matters
// beyond the file: several cases of ApplyConfigKey use the name to find an option variable, and
// passwords are sealed and opened with it, so renaming a password key would change what its stored
// value is opened with.
const char* const kKeyNames[kCfgKeyCount + 1] = {
    "CdRomDataPath",
    "CacheSize",
    "HdUsage",
    "PlayerName",
    "Password",
    "Sound",
    "SoundVol",
    "Music",
    "MusicVol",
    "ObscenityFilter",
    "ObsceneWord",
    "FilterPassword",
    "PageFlip",
    "GDIFullScreen",
    "FrameCounter",
    "SavePassword",
    "FullScreen",
    "FullScreenRes",
    "GamePlayWindowSize",
    "UserLanguageCodeString",
    "EditServer",
    "UserCentral",
    "ShowIntroAnim",
    "use565",
    "EnableMessenger",
    "VLMessengerPing",
    "autoLogIn",
    "OrderCacheOnStartup",
    "OrderCache",
    "RememberAcctPW",
    "GlobalQueue",
    "LoginServerFile",
    "LoginServer",
    "BackupLoginServer",
    "AcctID",
    "AcctLastName",
    "AcctPassword",
    "NextLoginKey",
    "DefaultChar",
    "MouseThread",
    "Mouse",
    "UseVerData",
    "SaveJournal",
    "JournalSaveFile",
    "JournalSaveUnicode",
    "NotorietyQuery",
    "UseCircleTrans",
    "CircleTransRadius",
    "CircleTransPos",
    "FilterPWOn",
    "Footsteps",
    "ShowTips",
    "LastTip",
    "CurrentVer",
    "BarkTimeModifier",
    "ScaleBarkTimes",
    "CombatHueColor",
    "FrameSkipping",
    "AllowPathfind",
    "HoldTabForCombat",
    "OffsetGumps",
    "AutoArrangeMinimized",
    "UnicodeSpeech",
    "AltKeyModNum",
    "Sound8Bit",
    "ReverseSpeakers",
    "ChatColorSelfText",
    "ChatColorSelfName",
    "ChatColorOpsText",
    "ChatColorOpsName",
    "ChatColorMutedText",
    "ChatColorMutedName",
    "ChatColorText",
    "ChatColorName",
    "ChatColorMenuOption",
    "ChatColorInput",
    "ChatColorSystemMessage",
    "ChatColorConferenceMenuBackground",
    "ChatColorCommandMenuBackground",
    "ChatColorUserListBackground",
    "ChatColorTextBackground",
    "ChatColorInputBackground",
    "ChatColorDialogBackground",
    "ChatFontNumber",
    "ChatSpaceWidth",
    "ChatAntiAlias",
    "BarkFontNumber",
    "ProfileColor1",
    "ProfileColor2",
    "HighlightColorInnocent",
    "HighlightColorFriend",
    "HighlightColorCanAttack",
    "HighlightColorCriminal",
    "HighlightColorEnemy",
    "HighlightColorMurderer",
    "AssumePlayAsGhost",
    "UseToolTips",
    "ToolTipFont",
    "ToolTipPreDelay",
    "ToolTipTextColor",
    "PopupHelpEnabled",
    "PopupHelpPreDelay",
    "PopupHelpTextColor",
    "PopupHelpTextFont",
    "PopupHelpSticky",
    "PopupHelpPersistant",
    "PartyMessageColor",
    "CensorFlesh",
    "CensorBlood",
    "CensoredBloodColor",
    "OmitBlood",
    "TranslationServer",
    "TranslationServerIPAddress",
    "TranslationServerTranslatorName",
    "TranslationServerSystranNFWMarker",
    "TranslationServerSystranTopicalGlossaries",
    "TranslationServerSystranDocumentType",
    "TranslationServerAutomatic",
    "SpamLimit",
    "AllowWindowResize",
    "FileManagerAddSearchPath",
    "GMHelpQueueLinesPerRequest",
    "GMHelpQueueMaxCharactersPerLine",
    "ColoredLighting",
    "ShadedFonts",
    "ClientFirstLaunch",
    "SkillReportDiff",
    "ShowIncomingNames",
    "StatReport",
    "LastServerID",
    "DarkNights",
    "AlwaysRun",
    "NewbieDesktop",
    "SaveDesktop",
    "CancelGumpOpen",
    "FilterWeather",
    "Season",
    "NumPassTries",
    "TreeCanopies",
    "Desolation",
    "CombatMusic",
    "ClientLogin",
    "ColorOutOfRange",
    "RuntimeDebugMsg",
    "ShiftForContext",
    "QuestionFlags",
    "DisableMenubar",
    "ItemPropsMode",
    "ItemPropsIcon",
    "HouseCacheSize",
    "CollectMetrics",
    "ObjectHandles",
    "GuildChatColor",
    "IgnoreGuildChat",
    "AllianceChatColor",
    "IgnoreAllianceChat",
    "ReduceFramerate",
    "AutoCastSpellTarget",
    "BuffIconsGumpOrientation",
    "BuffIconsGumpMinMinorAxisSize",
    "ShowBuffIconsGumpAtStartup",
    "CurrentStatusGump",
    "CipherD1",
    "CipherD2",
    "CipherD3",
    "CipherD4",
    "CipherE",
    "CipherF",
    "CipherG",
    "CipherH",
    "AccountPageURL",
    "AccountPageURLJpn",
    "SignUpPageURL",
    "SupportPageURL",
    "RatingsPageURL",
    "ProbeScramble",
    nullptr};

// 4 MiB. ReadConfigText refuses a larger file altogether, while LoadConfigFile reads only the
// first part of it.
constexpr size_t kMaxConfigFileBytes = 4u << 20;
// Belongs to the process, not to the settings: ResetConfigState leaves it alone, so the step after
// the first successful load happens once.
bool g_FirstLoadStepDone = false;

bool IsOnYes(const char* v) { return strcasecmp(v, "on") == 0 || strcasecmp(v, "yes") == 0; }


// Wider than IsOnYes: "true" and a nonzero number such as "1" or "2" count as well. Which of the
// two a key uses decides whether "1" switches it on.
bool Flag(const char* v) {
  return strcasecmp(v, "true") == 0 || IsOnYes(v) || ParseLeadingDecimal(v) != 0;
}

bool IsOffWord(const char* v) {
  return strcasecmp(v, "false") == 0 || strcasecmp(v, "no") == 0 || strcasecmp(v, "off") == 0 ||
         strcmp(v, "0") == 0;
}

// A word in neither group leaves the variable as it was, so a misspelt value keeps the default
// instead of turning the setting off.
void FlagWithOffWords(const char* v, bool& out) {
  if (Flag(v)) {
    out = true;
  } else if (IsOffWord(v)) {
    out = false;
  }
}

// Copies text cut at the buffer's size.
template <size_t N>
void CopyText(char (&dst)[N], const char* src) {
  std::snprintf(dst, N, "%s", src);
}

// Like the helpers after it, this looks the variable up by its option name and drops the value
// when there is none. A misspelt name in a call therefore has no effect and raises no error.
void SetBool(const char* option, bool value) {
  if (uint8_t* v = BoolOptionVariable(option)) *v = value;
}
void SetStartupBool(const char* option, bool value) {
  if (uint8_t* v = StartupBoolOptionVariable(option)) *v = value;
}
void SetInt(const char* option, int32_t value) {
  if (int32_t* v = IntOptionVariable(option)) *v = value;
}
void SetColour(const char* option, int32_t value) {
  if (int32_t* v = ColourOptionVariable(option)) *v = value;
}
void SetFont(const char* option, int32_t value) {
  if (int32_t* v = FontOptionVariable(option)) *v = value;
}
void SetBuff(const char* option, int32_t value) {
  if (int32_t* v = BuffOptionVariable(option)) *v = value;
}
// The text is cut to fit kStringOptionSize, terminator included.
void SetString(const char* option, const char* value) {
  if (char* b = StringOptionBuffer(option)) std::snprintf(b, kStringOptionSize, "%s", value);
}

// Values of these keys are encrypted in the file. StoredValue seals them on the way out, and
// DecryptPassword opens them for loading and for ReadConfigKey.
bool IsProtectedKey(ConfigKeyId key) {
  return key == kCfgPassword || key == kCfgFilterPassword || key == kCfgAcctPassword;
}

// A stored password back in the clear, bounded by the 32-byte field; an
// empty optional when it does not decrypt (it is then neither applied nor
// shown).
std::optional<std::string> DecryptPassword(ConfigKeyId key, const char* stored) {
  // The key's name goes in with the stored text, and StoredValue passes the same name when
  // sealing. The two must stay the same.
  auto plain = platform::UnprotectSecret(stored, kKeyNames[key]);
  if (!plain) {
    ReportError("Configuration: the stored %s cannot be read and is ignored\n", kKeyNames[key]);
    return std::nullopt;
  }
  // Leaves one byte of the field for the terminator.
  if (plain->size() > kConfigTextSize - 1) plain->resize(kConfigTextSize - 1);
  return plain;
}

// A value that cannot be decrypted leaves the field unchanged. The temporary clear copy is
// overwritten with zeros before its memory is released.
void ApplyPassword(ConfigKeyId key, const char* value, char (&field)[kConfigTextSize]) {
  auto plain = DecryptPassword(key, value);
  if (!plain) return;
  CopyText(field, plain->c_str());
  std::fill(plain->begin(), plain->end(), '\0');
}

// Collects up to five numbers separated by dots or commas and stops at the first other character.
// Groups 1, 2, 3, 4 and 5000 give the address 0x01020304 and the port 5000. A missing group counts
// as 0.
void ParseDotted(const char* v, uint32_t& address, uint16_t& port) {
  uint32_t parts[5] = {};
  int field = 0;
  for (const char* p = v; *p && field < 5; ++p) {
    if (*p >= '0' && *p <= '9') {
      parts[field] = parts[field] * 10u + static_cast<uint32_t>(*p - '0');
    } else if (*p == '.' || *p == ',') {
      ++field;
    } else {
      break;
    }
  }
  // The first group lands in the highest byte. ResolveHostAndPort uses the same layout, so both
  // kinds of address can be stored in the same field.
  address = (parts[0] << 24) + (parts[1] << 16) + (parts[2] << 8) + parts[3];
  port = static_cast<uint16_t>(parts[4]);
}

void AddLoginServer(LoginServerEntry* list, int32_t& count, const char* v) {
  // Lines beyond the list's capacity are ignored.
  if (count >= kMaxLoginServers) return;
  // The slot is cleared first, so an entry carries either an address and port or a host text,
  // never both. A host is kept here as it was written, without a lookup.
  LoginServerEntry& e = list[count];
  e = LoginServerEntry{};
  if (IsDottedAddressWithPort(v)) {
    ParseDotted(v, e.address, e.port);
  } else {
    CopyText(e.host, v);
  }
  ++count;
}

// Key token and value of a line, as the reader takes them.
bool SplitLine(const char* line, std::string& key, std::string& value) {
  // The key ends at the first blank, line end or '='. A line that begins with one of these, or is
  // empty, has no key and is refused.
  const size_t keyLen = std::strcspn(line, " \t\n\r\f=");
  if (keyLen == 0) return false;
  key.assign(line, keyLen);
  const char* p = line + keyLen;
  // One delimiter is skipped, then tabs and line ends, but no further spaces. "Sound=on" gives
  // "on", while "Sound = on" gives the value "= on".
  if (*p) ++p;  // the single delimiter
  while (*p == '\t' || *p == '\r' || *p == '\n' || *p == '\f') ++p;
  // Spaces do not end a value, so "PlayerName=VL Player" keeps both words.
  const size_t valueLen = std::strcspn(p, "\t\n\r\f");
  value.assign(p, valueLen);
  return true;
}

// Both names are needed because each forms a folder in the path that BuildCharacterFilePath makes.
bool CharacterChosen() {
  return CurrentShardName()[0] != '\0' && g_Config.playerName[0] != '\0';
}

struct FileText {
  std::string path;  // the full path that opened
  std::string bytes;
};

// Reads a file whole so that it can be edited or searched. The result is empty both when the file
// does not open and when it is too large.
std::optional<FileText> ReadConfigText(const std::string& name) {
  std::FILE* f = FileManager::openFile(name.c_str(), "rb");
  if (!f) return std::nullopt;
  FileText t;
  // Taken while the stream is still open. The name may have been found along a search path, and
  // WriteKeyToFile must rewrite the very file that was read.
  t.path = FileManager::getStreamPath(f);
  char chunk[4096];
  size_t got;
  // The size test ends the loop soon after the limit is passed, so at most one chunk beyond it is
  // held in memory.
  while ((got = FileManager::readFile(chunk, 1, sizeof chunk, f)) > 0 &&
         t.bytes.size() <= kMaxConfigFileBytes)
    t.bytes.append(chunk, got);
  FileManager::closeFile(f);
  // Refused instead of cut, because WriteKeyToFile writes the whole text back and a cut copy would
  // lose the rest of the file.
  if (t.bytes.size() > kMaxConfigFileBytes) {
    ReportError("Configuration: %s is too large and is left alone\n", name.c_str());
    return std::nullopt;
  }
  return t;
}

// Where a line begins and ends (with its line end) in a file's bytes.
struct LineSpan {
  // Offsets of the whole line, although the text beside them is cut at 256 bytes for parsing.
  // Replacing a long line therefore removes it entirely.
  size_t begin, end;
  std::string text;
};

// The spans follow one another without gaps, so the bytes before one span and after it, joined
// around a new line, give the file with just that line changed.
std::vector<LineSpan> Lines(const std::string& bytes) {
  std::vector<LineSpan> out;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t stop = i;
    while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
    LineSpan span{i, stop, bytes.substr(i, std::min<size_t>(stop - i, 256))};
    if (stop < bytes.size()) {
      const char first = bytes[stop++];
      // Two different line-end characters in a row are one line end, two equal ones are two.
      // "a\r\nb" gives the spans 0 to 3 and 3 to 4, while "\n\n" gives two empty lines.
      if (stop < bytes.size() && (bytes[stop] == '\r' || bytes[stop] == '\n') && bytes[stop] != first)
        ++stop;
    }
    span.end = stop;
    out.push_back(std::move(span));
    i = stop;
  }
  return out;
}

// The keys that WriteKeyToFile can remove instead of write. They concern the login account, not
// the settings of one character.
bool IsAccountKey(ConfigKeyId key) {
  return key == kCfgRememberAcctPW || key == kCfgAcctPassword || key == kCfgNumPassTries;
}

// The value as it goes into the file: no control characters (so it cannot
// add a line), and passwords only in their protected form.
std::optional<std::string> StoredValue(ConfigKeyId key, const char* value) {
  std::string clean = StripControlCharacters(value ? value : "");
  // A filter password that is already a hash is stored as it stands, because ApplyConfigKey
  // recognises it on loading by its prefix. An empty password is also written without sealing.
  const bool hashed = key == kCfgFilterPassword && clean.rfind(kFilterPasswordHashPrefix, 0) == 0;
  if (IsProtectedKey(key) && !clean.empty() && !hashed) {
    auto sealed = platform::ProtectSecret(clean, kKeyNames[key]);
    // The clear copy is wiped before the result is looked at, so this happens on the failing path
    // too.
    std::fill(clean.begin(), clean.end(), '\0');
    if (!sealed) {
      ReportError("Configuration: no key to protect %s; it is not saved\n", kKeyNames[key]);
      return std::nullopt;
    }
    return sealed;
  }
  return clean;
}

// Rewrites the key's line of `fileName` (or appends one); `dropAccount`
// removes the three account keys instead of writing them.
void WriteKeyToFile(const std::string& fileName, ConfigKeyId key, const char* value,
                    bool leadingNewline, bool dropAccount) {
  const bool drop = dropAccount && IsAccountKey(key);
  std::optional<std::string> stored;
  if (!drop) {
    stored = StoredValue(key, value);
    // When a password cannot be sealed, nothing is written and the line already in the file stays.
    if (!stored) return;
  }
  // An empty replacement turns the rewrite below into a deletion of the key's line.
  const std::string newLine = drop ? "" : std::string(kKeyNames[key]) + "=" + *stored + "\r\n";

  const std::optional<FileText> file = ReadConfigText(fileName);
  if (file) {
    std::string k, v;
    for (const LineSpan& line : Lines(file->bytes)) {
      // Lines are compared by key id, so the key is found in whatever case it was written.
      if (!SplitLine(line.text.c_str(), k, v) || FindConfigKey(k.c_str()) != key) continue;
      const std::string out =
          file->bytes.substr(0, line.begin) + newLine + file->bytes.substr(line.end);
      // A full disk or a write limit costs the change, never the session:
      // the old file stays whole and the client goes on.
      if (!SafeRewriteFile(file->path, out))
        ReportError("Configuration: cannot rewrite %s; the change is not saved\n",
                    file->path.c_str());
      return;
    }
  }
  // The file holds no line for the key, so there is nothing to remove, and going on could create a
  // file for no purpose.
  if (drop) return;
  // A last line without its line end would otherwise run into the new line
  // and take it as part of its value.
  auto lacksLineEnd = [](const std::optional<FileText>& text) {
    return text && !text->bytes.empty() && text->bytes.back() != '\r' &&
           text->bytes.back() != '\n';
  };
  bool endLastLine = lacksLineEnd(file);
  std::FILE* f = FileManager::openFile(fileName.c_str(), "ab");
  // If the chosen file cannot be opened for appending, the line goes to the common file. Whether
  // that file's last line is finished has to be found out anew, since the earlier answer was about
  // another file.
  if (!f && fileName != "vl.cfg") {
    endLastLine = lacksLineEnd(ReadConfigText("vl.cfg"));
    f = FileManager::openFile("vl.cfg", "ab");
  }
  if (!f) return;
  // The first line end closes an unfinished last line. The one asked for by leadingNewline comes
  // on top of it and leaves a blank line before the new entry.
  const std::string text =
      (endLastLine ? "\r\n" : "") + std::string(leadingNewline ? "\r\n" : "") + newLine;
  FileManager::writeFile(text.data(), 1, text.size(), f);
  FileManager::closeFile(f);
}

}  // namespace

// ---- the table ------------------------------------------------------------------

const char* ConfigKeyName(ConfigKeyId key) {
  // Also guards the table: the id kCfgKeyCount, which FindConfigKey returns for an unknown name,
  // gives null here.
  return key >= 0 && key < kCfgKeyCount ? kKeyNames[key] : nullptr;
}

// Compares without regard to case. kCfgKeyCount means that the name is null or not a key, so
// callers must test for it before using the result as an index.
ConfigKeyId FindConfigKey(const char* name) {
  if (!name) return kCfgKeyCount;
  for (int i = 0; i < kCfgKeyCount; ++i)
    if (strcasecmp(kKeyNames[i], name) == 0) return static_cast<ConfigKeyId>(i);
  return kCfgKeyCount;
}

// Keys that ApplyConfigBytes skips while a character is chosen. The default is to allow a key, so
// a new one that holds a server, a path, a page address or a secret must be added here, or a
// character's file could set it.
bool IsGlobalOnlyConfigKey(ConfigKeyId key) {
  switch (key) {
    case kCfgRememberAcctPW:
    case kCfgGlobalQueue:
    case kCfgAcctPassword:
    case kCfgNextLoginKey:
    case kCfgTranslationServer:
    case kCfgTranslationServerIPAddress:
    case kCfgTranslationServerTranslatorName:
    case kCfgTranslationServerSystranNFWMarker:
    case kCfgTranslationServerSystranTopicalGlossaries:
    case kCfgTranslationServerSystranDocumentType:
    case kCfgNumPassTries:
    case kCfgFileManagerAddSearchPath:
    case kCfgJournalSaveFile:
    case kCfgCdRomDataPath:
    case kCfgAcctID:
    case kCfgEditServer:
    case kCfgLoginServerFile:
    case kCfgLoginServer:
    case kCfgBackupLoginServer:
    case kCfgCipherD1:
    case kCfgCipherD2:
    case kCfgCipherD3:
    case kCfgCipherD4:
    case kCfgCipherE:
    case kCfgCipherF:
    case kCfgCipherG:
    case kCfgCipherH:
    case kCfgAccountPageURL:
    case kCfgAccountPageURLJpn:
    case kCfgSignUpPageURL:
    case kCfgSupportPageURL:
    case kCfgRatingsPageURL:
    case kCfgProbeScramble:
      return true;
    default:
      return false;
  }
}

// Filled only by loads that are not per character, and emptied by ResetConfigState.
WebPageAddresses g_WebPages;

// Puts back g_Config and the page addresses only. The option variables, g_CipherSettings and the
// search paths keep what earlier lines gave them.
void ResetConfigState() {
  g_Config = ConfigState{};
  g_WebPages = WebPageAddresses{};
  g_Config.hdUsage = 1;
  CopyText(g_Config.playerName, "VL Player");
  CopyText(g_Config.loginServerFile, "login.cfg");
  // No server is chosen yet. The first LoginServer line that is accepted changes this to 0.
  g_Config.currentLoginServer = -1;
  g_Config.showTips = true;
  g_Config.lastTip = -1;
  g_Config.currentVer = -1;
  g_Config.chatSpaceWidth = 6;
  g_Config.profileColor1 = 0x0860;
  g_Config.profileColor2 = 0x0860;
  g_Config.censoredBloodColor = 0x03E0;
  g_Config.spamLimit = 30;
  g_Config.allowWindowResize = true;
  g_Config.clientFirstLaunch = true;
}

namespace {
// Applies the defaults during static initialisation. It must stay below g_Config and g_WebPages,
// because objects of one source file are constructed in the order of their definitions and a later
// construction would undo the defaults.
struct ConfigStateInit {
  ConfigStateInit() { ResetConfigState(); }
} g_ConfigStateInit;
}  // namespace

// Points into g_Config, so the caller sees later changes. It stays valid across ResetConfigState,
// which assigns to the object in place.
const int32_t* ConfigDefaultCharSlot() { return &g_Config.defaultChar; }
int32_t ConfigSpamLimit() { return g_Config.spamLimit; }

// ---- applying one value -----------------------------------------------------------

void ApplyConfigKey(ConfigKeyId key, const char* v, bool perCharacter) {
  // With this test passed, the cases may index kKeyNames with the key and read the value without
  // further checks.
  if (key < 0 || key >= kCfgKeyCount || !v) return;
  ConfigState& c = g_Config;
  switch (key) {
    case kCfgCdRomDataPath: CopyText(c.cdRomDataPath, v); break;
    case kCfgHdUsage: c.hdUsage = strcasecmp(v, "max") == 0 ? 1 : 0; break;
    // An empty name would make CharacterChosen false, so the present one is kept.
    case kCfgPlayerName: if (*v) CopyText(c.playerName, v); break;
    case kCfgPassword: if (*v) ApplyPassword(key, v, c.password); break;
    case kCfgFilterPassword:
      // The value has two forms. With the hash prefix it goes to the hash field, and one too long
      // for that field is dropped whole, because a cut hash would be a different one. Without the
      // prefix it is an encrypted password.
      if (std::strncmp(v, kFilterPasswordHashPrefix, std::strlen(kFilterPasswordHashPrefix)) == 0) {
        if (std::strlen(v) < sizeof c.filterPasswordHash) CopyText(c.filterPasswordHash, v);
      } else if (*v) {
        ApplyPassword(key, v, c.filterPassword);
      }
      break;
    case kCfgAcctPassword:
      if (*v && !DoNotRememberFlag) ApplyPassword(key, v, c.acctPassword);
      break;
    case kCfgAcctID: if (*v) CopyText(c.acctId, v); break;
    case kCfgAcctLastName: if (*v) CopyText(c.acctLastName, v); break;
    case kCfgSound: SetBool("Sound", IsOnYes(v)); break;
    case kCfgMusic: SetBool("Music", IsOnYes(v)); break;
    case kCfgSoundVol: SetInt("SoundVol", ParseLeadingDecimal(v)); break;
    case kCfgMusicVol: SetInt("MusicVol", ParseLeadingDecimal(v)); break;
    case kCfgObscenityFilter: SetBool("ObscenityFilter", IsOnYes(v)); break;
    case kCfgPageFlip:
      SetStartupBool("PageFlip", IsOnYes(v));
      // "gdi" here can set GDIFullScreen only until a GDIFullScreen line has been read. The key of
      // its own thus wins whichever of the two lines comes first.
      if (!c.gdiFullScreenRead) SetStartupBool("GDIFullScreen", strcasecmp(v, "gdi") == 0);
      break;
    case kCfgGDIFullScreen:
      SetStartupBool("GDIFullScreen", IsOnYes(v));
      c.gdiFullScreenRead = true;
      break;
    case kCfgFrameCounter: c.frameCounter = IsOnYes(v); break;
    case kCfgFullScreen: SetBool("FullScreen", IsOnYes(v)); break;
    case kCfgFullScreenRes: SetString("FullScreenRes", v); break;
    case kCfgGamePlayWindowSize: {
      SetString("GamePlayWindowSize", v);
      int w = 0, h = 0;
      // Both numbers are needed: "800x600" sets the resolution, while "800" only changes the
      // stored text.
      if (std::sscanf(v, "%dx%d", &w, &h) == 2) SetScreenResolution(w, h);
      break;
    }
    case kCfgEditServer: {
      // Cleared first, so an empty value passed to this function unsets the server and leaves
      // nothing of an earlier one.
      c.editServerAddress = 0;
      c.editServerPort = 0;
      if (IsDottedAddressWithPort(v)) {
        ParseDotted(v, c.editServerAddress, c.editServerPort);
      } else if (*v) {
        uint8_t a = 0, b = 0, d1 = 0, d2 = 0;
        // A host name is looked up at once, so applying this line can wait for the name service. A
        // failed lookup gives address 0, which counts as no server below.
        ResolveHostAndPort(v, &a, &b, &d1, &d2, &c.editServerPort);
        // Joins the four bytes in the layout that ParseDotted uses, first group highest.
        c.editServerAddress = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 |
                              static_cast<uint32_t>(d1) << 8 | d2;
      }
      // A value that names no address counts as unset: the login list is
      // used, and with it the normal connection mode.
      c.hasEditServer = c.editServerAddress != 0;
      if (!c.hasEditServer && *v) ReportUnresolvedEditServer(v);
      break;
    }
    case kCfgShowIntroAnim: SetBool("ShowIntroAnim", IsOnYes(v)); break;
    case kCfgUse565: SetStartupBool("Use565", IsOnYes(v)); break;
    case kCfgEnableMessenger: SetStartupBool("EnableMessenger", Flag(v)); break;
    case kCfgVLMessengerPing: SetStartupBool("VLMessengerPing", Flag(v)); break;
    case kCfgAutoLogIn: c.autoLogIn = IsOnYes(v); break;
    case kCfgOrderCacheOnStartup: SetBool("OrderCacheOnStartup", IsOnYes(v)); break;
    case kCfgOrderCache: {
      bool startup = false;
      std::string list(v);
      size_t pos = 0;
      // Walks the comma-separated words. "none,startup" yields "none" and then "startup", after
      // which the position is past the end. Words are compared whole, so a space after the comma
      // prevents a match.
      while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos) comma = list.size();
        if (strcasecmp(list.substr(pos, comma - pos).c_str(), "startup") == 0) startup = true;
        pos = comma + 1;
      }
      // Set in both cases: a list without "startup" switches the option off, even if an
      // OrderCacheOnStartup line had switched it on.
      SetBool("OrderCacheOnStartup", startup);
      break;
    }
    case kCfgRememberAcctPW: SetBool("RememberAcctPW", IsOnYes(v)); break;
    // Can only switch the option on. Any other value leaves it as it is.
    case kCfgGlobalQueue: if (IsOnYes(v)) SetBool("GlobalQueue", true); break;
    case kCfgLoginServerFile: CopyText(c.loginServerFile, v); break;
    case kCfgLoginServer:
      // Each line adds an entry instead of replacing one, so the lists are left alone in a
      // per-character load.
      if (perCharacter) break;
      AddLoginServer(c.loginServers, c.loginServerCount, v);
      // Selects the first entry and keeps a choice that was already made.
      if (c.currentLoginServer < 0 && c.loginServerCount > 0) c.currentLoginServer = 0;
      break;
    case kCfgBackupLoginServer:
      if (!perCharacter) AddLoginServer(c.backupLoginServers, c.backupLoginServerCount, v);
      break;
    // Only the low 8 bits are kept: 300 becomes 44.
    case kCfgNextLoginKey: c.nextLoginKey = static_cast<uint8_t>(ParseLeadingDecimal(v)); break;
    case kCfgDefaultChar: {
      const int32_t n = ParseLeadingDecimal(v);
      // Character slots run from 0 to 4. A number outside them keeps the present slot.
      if (n >= 0 && n <= 4) c.defaultChar = n;
      break;
    }
    case kCfgMouseThread:
      SetStartupBool("MouseThread", IsOnYes(v) || strcasecmp(v, "fast") == 0);
      break;
    case kCfgMouse:
      // A word other than "slow" and "fast" changes nothing, unlike the MouseThread key, which
      // takes an unknown word as off.
      if (strcasecmp(v, "slow") == 0) SetStartupBool("MouseThread", false);
      if (strcasecmp(v, "fast") == 0) SetStartupBool("MouseThread", true);
      break;
    case kCfgJournalSaveFile:
      CopyText(c.journalSaveFile, v);
      // Naming a journal file also turns the saving on, so no separate SaveJournal line is needed.
      SetBool("SaveJournal", true);
      break;
    case kCfgJournalSaveUnicode: SetBool("JournalSaveUnicode", IsOnYes(v)); break;
    case kCfgNotorietyQuery: SetBool("NotorietyQuery", IsOnYes(v)); break;
    case kCfgUseCircleTrans: SetBool("UseCircleTrans", IsOnYes(v)); break;
    case kCfgCircleTransRadius:
      SetInt("CircleTransRadius", ParseLeadingDecimal(v));
      // The value goes to two places, the option variable and the feature's own setting. A change
      // to one of these calls must be made to the other, or the two would disagree.
      ApplySetting("CircleTransRadius", ParseLeadingDecimal(v));
      break;
    case kCfgCircleTransPos: {
      int x = 0, y = 0;
      // Applied only when both coordinates are read. With "100" alone the position stays as it
      // was.
      if (std::sscanf(v, "%d,%d", &x, &y) == 2) ApplyPairSetting("CircleTransPos", x, y);
      break;
    }
    case kCfgFilterPWOn: SetBool("FilterPWOn", IsOnYes(v)); break;
    case kCfgFootsteps: SetBool("Footsteps", IsOnYes(v)); break;
    case kCfgShowTips: c.showTips = IsOnYes(v); break;
    case kCfgLastTip: c.lastTip = ParseLeadingDecimal(v); break;
    case kCfgCurrentVer: c.currentVer = ParseLeadingDecimal(v); break;
    case kCfgBarkTimeModifier: SetInt("BarkTimeModifier", ParseLeadingDecimal(v)); break;
    case kCfgScaleBarkTimes: SetBool("ScaleBarkTimes", IsOnYes(v)); break;
    case kCfgCombatHueColor: c.combatHueColor = ParseColourText(v); break;
    case kCfgFrameSkipping: SetBool("FrameSkipping", IsOnYes(v)); break;
    case kCfgAllowPathfind: SetBool("AllowPathfind", IsOnYes(v)); break;
    case kCfgHoldTabForCombat: SetBool("HoldTabForCombat", IsOnYes(v)); break;
    case kCfgOffsetGumps: SetBool("OffsetGumps", IsOnYes(v)); break;
    case kCfgAutoArrangeMinimized: SetBool("AutoArrangeMinimized", IsOnYes(v)); break;
    case kCfgUnicodeSpeech: SetStartupBool("UnicodeSpeech", IsOnYes(v)); break;
    case kCfgSound8Bit: SetStartupBool("Sound8Bit", IsOnYes(v)); break;
    case kCfgReverseSpeakers: SetStartupBool("ReverseSpeakers", IsOnYes(v)); break;
    case kCfgChatColorSelfText:
    case kCfgChatColorSelfName:
    case kCfgChatColorOpsText:
    case kCfgChatColorOpsName:
    case kCfgChatColorMutedText:
    case kCfgChatColorMutedName:
    case kCfgChatColorText:
    case kCfgChatColorName:
    case kCfgChatColorMenuOption:
    case kCfgChatColorInput:
    case kCfgChatColorSystemMessage:
    case kCfgChatColorConferenceMenuBackground:
    case kCfgChatColorCommandMenuBackground:
    case kCfgChatColorUserListBackground:
    case kCfgChatColorTextBackground:
    case kCfgChatColorInputBackground:
    case kCfgChatColorDialogBackground:
      // The key's name serves as the option's name for the whole group, so each key listed above
      // must be spelled like its colour option.
      SetColour(kKeyNames[key], ParseColourText(v));
      break;
    case kCfgChatFontNumber: SetFont("ChatFontNumber", ParseLeadingDecimal(v)); break;
    case kCfgChatSpaceWidth: c.chatSpaceWidth = ParseLeadingDecimal(v); break;
    case kCfgChatAntiAlias: c.chatAntiAlias = IsOnYes(v); break;
    case kCfgBarkFontNumber: SetFont("BarkFontNumber", ParseLeadingDecimal(v)); break;
    case kCfgProfileColor1: c.profileColor1 = ParseColourText(v); break;
    case kCfgProfileColor2: c.profileColor2 = ParseColourText(v); break;
    case kCfgHighlightColorInnocent:
    case kCfgHighlightColorFriend:
    case kCfgHighlightColorCanAttack:
    case kCfgHighlightColorCriminal:
    case kCfgHighlightColorEnemy:
    case kCfgHighlightColorMurderer:
    case kCfgGuildChatColor:
    case kCfgAllianceChatColor:
      // These colours are read as plain numbers and not through ParseColourText, which the chat
      // colours above use.
      SetColour(kKeyNames[key], ParseLeadingDecimal(v));
      break;
    case kCfgAssumePlayAsGhost: SetBool("AssumePlayAsGhost", IsOnYes(v)); break;
    case kCfgUseToolTips: SetBool("UseToolTips", IsOnYes(v)); break;
    case kCfgToolTipFont: {
      // Fonts run from 0 to 6, and a number outside is moved to the nearer end: 9 becomes 6. The
      // result goes to both the option and the tooltip code's own variable.
      const int32_t font = std::clamp(ParseLeadingDecimal(v), 0, 6);
      SetFont("ToolTipFont", font);
      ToolTipFontSetting = font;
      break;
    }
    // A lower bound, not a default: 50 becomes 100, while 500 is kept.
    case kCfgToolTipPreDelay: SetInt("ToolTipPreDelay", std::max(ParseLeadingDecimal(v), 100)); break;
    case kCfgToolTipTextColor: SetColour("ToolTipTextColor", ParseColourText(v)); break;
    case kCfgPopupHelpEnabled:
      SetBool("PopupHelpEnabled", false);
      PopupHelpSettings.enabled = 0;
      PopupHelpSettings.setByFile = 1;
      break;
    case kCfgPopupHelpPreDelay: {
      const int32_t delay = std::max(ParseLeadingDecimal(v), 100);
      SetInt("PopupHelpPreDelay", delay);
      PopupHelpSettings.delayMs = delay;
      break;
    }
    case kCfgPopupHelpTextColor: {
      const int32_t colour = ParseColourText(v);
      SetColour("PopupHelpTextColor", colour);
      PopupHelpSettings.textColour = colour;
      break;
    }
    case kCfgPopupHelpTextFont: {
      const int32_t font = std::clamp(ParseLeadingDecimal(v), 0, 6);
      SetFont("PopupHelpTextFont", font);
      PopupHelpSettings.font = font;
      break;
    }
    case kCfgPopupHelpSticky:
      SetBool("PopupHelpSticky", Flag(v));
      PopupHelpSettings.sticky = Flag(v);
      break;
    case kCfgPopupHelpPersistant:
      // Opposite in its default to PopupHelpSticky: an unknown word counts as on here, and only
      // "false", "no", "off" or "0" switch it off.
      SetBool("PopupHelpPersistant", !IsOffWord(v));
      PopupHelpSettings.persistent = !IsOffWord(v);
      break;
    case kCfgPartyMessageColor:
      SetColour("PartyMessageColor", ParseLeadingDecimal(v));
      g_PartyMessageColour = static_cast<uint16_t>(ParseLeadingDecimal(v));
      break;
    case kCfgCensorFlesh: c.censorFlesh = IsOnYes(v); break;
    case kCfgCensorBlood: c.censorBlood = IsOnYes(v); break;
    case kCfgCensoredBloodColor: c.censoredBloodColor = ParseColourText(v); break;
    case kCfgOmitBlood: c.omitBlood = IsOnYes(v); break;
    case kCfgTranslationServer:
      SetBool("TranslationServer", Flag(v));
      if (Flag(v)) ApplySetting("TranslationServer", 1);
      break;
    case kCfgTranslationServerIPAddress:
      if (std::strchr(v, ',') && IsDottedAddressWithPort(v)) {
        uint32_t address = 0;
        uint16_t port = 0;
        ParseDotted(v, address, port);
        // The cast keeps the 32 bits, so an address whose first group is 128 or more is passed on
        // as a negative number.
        ApplyPairSetting("TranslationServerIPAddress", static_cast<int32_t>(address), port);
      }
      break;
    case kCfgTranslationServerTranslatorName: ApplyTextSetting(kKeyNames[key], v); break;
    case kCfgTranslationServerSystranNFWMarker: ApplyTextSetting(kKeyNames[key], v); break;
    case kCfgTranslationServerSystranTopicalGlossaries: ApplyTextSetting(kKeyNames[key], v); break;
    case kCfgTranslationServerSystranDocumentType: ApplyTextSetting(kKeyNames[key], v); break;
    case kCfgTranslationServerAutomatic: SetBool("TranslationServerAutomatic", Flag(v)); break;
    case kCfgSpamLimit: c.spamLimit = ParseLeadingDecimal(v); break;
    case kCfgAllowWindowResize: FlagWithOffWords(v, c.allowWindowResize); break;
    case kCfgFileManagerAddSearchPath:
      // The file manager ends the client on a path it cannot hold; a
      // configuration line must not be able to do that.
      if (std::strlen(v) > 511 || FileManager::getSearchPathCount() + 1 >= FileManager::kMaxSearchPaths) {
        ReportError("FileManagerAddSearchPath: %s not added\n", v);
      } else {
        FileManager::addSearchPath(v);
      }
      break;
    case kCfgColoredLighting: SetBool("ColoredLighting", IsOnYes(v)); break;
    case kCfgShadedFonts: SetBool("ShadedFonts", IsOnYes(v)); break;
    case kCfgClientFirstLaunch: c.clientFirstLaunch = IsOnYes(v); break;
    // Bounded above only: 250 becomes 100.
    case kCfgSkillReportDiff: SetInt("SkillReportDiff", std::min(ParseLeadingDecimal(v), 100)); break;
    case kCfgShowIncomingNames: SetBool("ShowIncomingNames", IsOnYes(v)); break;
    case kCfgStatReport: SetBool("StatReport", IsOnYes(v)); break;
    // A negative number is stored as 0.
    case kCfgLastServerID: c.lastServerId = std::max(ParseLeadingDecimal(v), 0); break;
    case kCfgDarkNights: SetBool("DarkNights", IsOnYes(v)); break;
    case kCfgAlwaysRun: SetBool("AlwaysRun", IsOnYes(v)); break;
    case kCfgNewbieDesktop: SetBool("NewbieDesktop", IsOnYes(v)); break;
    case kCfgFilterWeather: c.filterWeather = IsOnYes(v); break;
    case kCfgTreeCanopies: SetBool("TreeCanopies", IsOnYes(v)); break;
    case kCfgDesolation: SetBool("Desolation", IsOnYes(v)); break;
    case kCfgCombatMusic: SetBool("CombatMusic", IsOnYes(v)); break;
    case kCfgClientLogin: c.clientLogin = static_cast<uint32_t>(ParseLeadingDecimal(v)); break;
    case kCfgColorOutOfRange:
      SetBool("ColorOutOfRange", IsOnYes(v));
      ApplySetting("ColorOutOfRange", IsOnYes(v));
      break;
    // Only "on" counts, not "yes", and no value switches the messages off again.
    case kCfgRuntimeDebugMsg: if (strcasecmp(v, "on") == 0) c.runtimeDebugMsg = true; break;
    case kCfgShiftForContext: SetBool("ShiftForContext", IsOnYes(v)); break;
    case kCfgQuestionFlags: SetInt("QuestionFlags", ParseLeadingDecimal(v)); break;
    case kCfgDisableMenubar: SetBool("DisableMenubar", IsOnYes(v)); break;
    case kCfgItemPropsMode: {
      SetString("ItemPropsMode", v);
      // The position in this list is the number handed to ApplySetting, so the order must not
      // change. Only the length of each name is compared, which lets text follow it. An unknown
      // mode is still stored as text but leaves the setting alone.
      static const char* const kModes[] = {"At Icon", "Always Up", "Follow Mouse", "Single Click"};
      for (int m = 0; m < 4; ++m)
        if (strncasecmp(v, kModes[m], std::strlen(kModes[m])) == 0) {
          ApplySetting("ItemPropsMode", m);
          break;
        }
      break;
    }
    case kCfgItemPropsIcon: SetBool("ItemPropsIcon", IsOnYes(v)); break;
    case kCfgHouseCacheSize:
      SetInt("HouseCacheSize", ParseLeadingDecimal(v));
      ApplySetting("HouseCacheSize", ParseLeadingDecimal(v));
      break;
    case kCfgCollectMetrics: SetBool("CollectMetrics", IsOnYes(v)); break;
    case kCfgObjectHandles: SetBool("ObjectHandles", IsOnYes(v)); break;
    case kCfgIgnoreGuildChat: SetBool("IgnoreGuildChat", Flag(v)); break;
    case kCfgIgnoreAllianceChat: SetBool("IgnoreAllianceChat", Flag(v)); break;
    // Can only switch the option on. "off" leaves it as it is.
    case kCfgReduceFramerate: if (IsOnYes(v)) SetBool("ReduceFramerate", true); break;
    case kCfgAutoCastSpellTarget: FlagWithOffWords(v, c.autoCastSpellTarget); break;
    case kCfgBuffIconsGumpOrientation: {
      const int32_t n = ParseLeadingDecimal(v);
      // A number outside 0 to 3 falls back to 1 instead of being moved to the nearer end.
      SetBuff("BuffIconsGumpOrientation", n >= 0 && n <= 3 ? n : 1);
      break;
    }
    case kCfgBuffIconsGumpMinMinorAxisSize:
      // The smallest size is 2, so 0 and 1 are raised to it.
      SetBuff("BuffIconsGumpMinMinorAxisSize", std::max(ParseLeadingDecimal(v), 2));
      break;
    case kCfgShowBuffIconsGumpAtStartup: {
      const int32_t n = ParseLeadingDecimal(v);
      SetBuff("ShowBuffIconsGumpAtStartup", n == 0 || n == 1 ? n : 1);
      break;
    }
    case kCfgCurrentStatusGump: SetBool("CurrentStatusGump", IsOnYes(v)); break;
    // These names are spelled as in kCipherSettingKeys, which is how ApplyCipherSetting finds the
    // field. A value it cannot parse leaves the constant unset.
    case kCfgCipherD1:
    case kCfgCipherD2:
    case kCfgCipherD3:
    case kCfgCipherD4:
    case kCfgCipherE:
    case kCfgCipherF:
    case kCfgCipherG:
    case kCfgCipherH:
      // The transport constants come from the login file alone.
      if (!perCharacter) ApplyCipherSetting(g_CipherSettings, kKeyNames[key], v);
      break;
    case kCfgAccountPageURL: if (!perCharacter) g_WebPages.account = v; break;
    case kCfgAccountPageURLJpn: if (!perCharacter) g_WebPages.accountJapanese = v; break;
    case kCfgSignUpPageURL: if (!perCharacter) g_WebPages.signUp = v; break;
    case kCfgSupportPageURL: if (!perCharacter) g_WebPages.support = v; break;
    case kCfgRatingsPageURL: if (!perCharacter) g_WebPages.ratings = v; break;
    case kCfgProbeScramble:
      if (!perCharacter) ApplyCipherSetting(g_CipherSettings, kProbeScrambleKey, v);
      break;
    default:
      // Recognised keys without an effect.
      break;
  }
}

// ---- reading --------------------------------------------------------------------------

void ApplyConfigBytes(std::span<const uint8_t> bytes, bool perCharacter, bool perCharMode) {
  // Both strings are reused for each line, which spares an allocation per line. SplitLine assigns
  // them anew whenever it returns true.
  std::string key, value;
  size_t offset = 0;
  while (offset < bytes.size()) {
    // The offset is passed by reference and moves past the line, which is what brings the loop to
    // its end.
    const char* line = ReadTextLine(bytes, offset);
    if (!SplitLine(line, key, value)) continue;
    const ConfigKeyId id = FindConfigKey(key.c_str());
    // An empty value is skipped before it reaches ApplyConfigKey, so a line such as "EditServer="
    // keeps the present value instead of clearing it.
    if (id == kCfgKeyCount || value.empty()) continue;
    // The two flags differ: perCharacter says which kind of load was asked for, and perCharMode
    // that a character is really chosen. Only the second filters the global keys.
    if (perCharMode && IsGlobalOnlyConfigKey(id)) continue;
    // While a character is chosen, FullScreen is taken from the file only when server files are in
    // use.
    if (perCharMode && id == kCfgFullScreen && !UsesServerFiles()) continue;
    ApplyConfigKey(id, value.c_str(), perCharacter);
  }
}

// A per-character load tries the character's file and then "vl.cfg", and opens nothing at `path`.
// Otherwise `path` is opened. The result is false only when no file opens; lines that are unknown
// or refused do not count as failure.
bool LoadConfigFile(const char* path, bool perCharacter) {
  bool perCharMode = false;
  std::FILE* f = nullptr;
  std::string name = path ? path : "";
  if (perCharacter) {
    // The defaults come back before the file is applied, so that its lines are laid over them.
    // After the load they would wipe out what was just read.
    if (UsesServerFiles()) ResetConfigDefaults();
    if (CharacterChosen()) {
      // Stays true even if the character's file does not open and "vl.cfg" is read in its place,
      // so the global keys are skipped in that file too.
      perCharMode = true;
      const std::string charPath = BuildCharacterFilePath("vl.cfg", true);
      if (!charPath.empty()) f = FileManager::openFile(charPath.c_str(), "rb");
    }
    if (!f) name = "vl.cfg";
  }
  if (!f) f = FileManager::openFile(name.c_str(), "rb");
  if (!f) return false;

  // The file is read whole, up to the size no configuration file reaches.
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got;
  while (bytes.size() <= kMaxConfigFileBytes &&
         (got = FileManager::readFile(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  FileManager::closeFile(f);
  if (bytes.size() > kMaxConfigFileBytes) {
    // Cuts off what the last chunk brought beyond the limit. The last line that is applied may
    // therefore be incomplete.
    bytes.resize(kMaxConfigFileBytes);
    ReportError("Configuration: %s is too large; only its first %zu bytes are read\n",
                name.c_str(), kMaxConfigFileBytes);
  }
  ApplyConfigBytes(bytes, perCharacter, perCharMode);

  // Comes after the lines have been applied because ClientLogin is read from them. A load whose
  // file does not open returns earlier and leaves this step to the next one.
  if (!g_FirstLoadStepDone) {
    g_FirstLoadStepDone = true;
    // With a ClientLogin of 0 or 1, the filter is switched off both in memory and on disk,
    // whatever the file said.
    if (g_Config.clientLogin <= 1) {
      SetBool("ObscenityFilter", false);
      WriteConfigKey(kCfgObscenityFilter, "off", false);
    }
  }
  return true;
}

// Reads the value from the file again instead of from g_Config. On false the destination holds an
// empty text, provided it has room for one.
bool ReadConfigKey(ConfigKeyId key, char* destination, size_t size) {
  if (!destination || size == 0) return false;
  destination[0] = '\0';
  if (key < 0 || key >= kCfgKeyCount) return false;
  std::optional<FileText> file;
  if (CharacterChosen()) {
    const std::string charPath = BuildCharacterFilePath("vl.cfg", false);
    if (!charPath.empty()) file = ReadConfigText(charPath);
  }
  // Reached without a chosen character, and also when the character's file cannot be read. The
  // files are not merged: a key missing from a character's file that was read is not looked for
  // here.
  if (!file) file = ReadConfigText("vl.cfg");
  if (!file) return false;
  std::string found;
  std::string k, v;
  for (const LineSpan& line : Lines(file->bytes)) {
    if (!SplitLine(line.text.c_str(), k, v) || FindConfigKey(k.c_str()) != key) continue;
    // The loop goes on after a match, so the last line with the key counts. The value ends at its
    // first blank here, so "VL Player" is read back as "VL".
    found = v.substr(0, v.find_first_of(" \t\r\n\f"));
  }
  if (found.empty()) return false;
  if (IsProtectedKey(key)) {
    auto plain = DecryptPassword(key, found.c_str());
    if (!plain) return false;
    found = *plain;
  }
  // A value that does not fit is refused instead of cut. The extra byte is the terminator, so 31
  // characters need a size of 32.
  if (found.size() + 1 > size) return false;
  std::memcpy(destination, found.c_str(), found.size() + 1);
  return true;
}

// ---- writing ------------------------------------------------------------------------------

namespace {
bool CharacterFileExists(const std::string& path);
}  // namespace

void WriteConfigKey(ConfigKeyId key, const char* value, bool leadingNewline) {
  if (key < 0 || key >= kCfgKeyCount) return;
  std::string file = "vl.cfg";
  bool perCharMode = false;
  if (CharacterChosen()) {
    perCharMode = true;
    // What one character changes goes to its own file, made when its folder
    // is there, so that characters do not share one another's settings. An
    // account key is only ever removed there, so it makes no file.
    const std::string charPath = BuildCharacterFilePath("vl.cfg", true);
    const bool usable = IsAccountKey(key) ? CharacterFileExists(charPath)
                                          : EnsureCharacterFile(charPath);
    if (usable) file = charPath;
  }
  // With a character chosen, the account keys are removed instead of stored. WriteGlobalConfigKey
  // is the call that can store them at that time.
  WriteKeyToFile(file, key, value, leadingNewline, perCharMode || DoNotRememberFlag);
}

// Goes to the common file even while a character is chosen, so the account keys are written unless
// DoNotRememberFlag is set.
void WriteGlobalConfigKey(ConfigKeyId key, const char* value) {
  if (key < 0 || key >= kCfgKeyCount) return;
  WriteKeyToFile("vl.cfg", key, value, false, DoNotRememberFlag);
}

// ---- addresses ------------------------------------------------------------------------------

bool IsDottedAddressWithPort(const char* text) {
  if (!text) return false;
  const char* p = text;
  // Expects four groups of one to three digits, the first three followed by a dot and the fourth
  // by a comma, and then the port.
  for (int group = 0; group < 4; ++group) {
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      ++p;
      ++digits;
    }
    if (digits < 1 || digits > 3) return false;
    // At the end of the text this compares the terminator with the separator and returns, so the
    // pointer is not read beyond it.
    if (*p++ != (group < 3 ? '.' : ',')) return false;
  }
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    ++p;
    ++digits;
  }
  // The port needs four or five digits. With a three-digit port the whole text is refused, and
  // AddLoginServer then keeps it as a host name. What follows the digits is not examined when
  // there are four or five.
  return digits == 4 || digits == 5;
}

// Takes a host with an optional comma and port. Address 0 stands for a failed lookup, and the port
// is delivered even then; without a comma it is 0. Outputs passed as null are skipped.
void ResolveHostAndPort(const char* text, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d,
                        uint16_t* port) {
  // Kept between calls, so that repeated calls take the addresses of a name in turn: with three
  // addresses the calls use 0, 1, 2 and then 0 again. The counter is shared by the lookups of
  // different names.
  static uint32_t rotation = 0;
  const std::string value = text ? text : "";
  const size_t comma = value.find(',');
  const std::string host = value.substr(0, comma);
  const uint16_t p = comma == std::string::npos
                         ? 0
                         : static_cast<uint16_t>(ParseLeadingDecimal(value.c_str() + comma + 1));
  uint32_t address = 0;
  addrinfo hints{};
  // Only IPv4 is asked for, since the result has to fit the four output bytes.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (!host.empty() && host.size() < 256 && ::getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
    std::vector<uint32_t> addresses;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
      if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in)) continue;
      sockaddr_in sin{};
      std::memcpy(&sin, ai->ai_addr, sizeof sin);
      // The conversion to host order puts the first group in the highest byte, where the shifts
      // below expect it.
      addresses.push_back(ntohl(sin.sin_addr.s_addr));
    }
    ::freeaddrinfo(list);
    if (!addresses.empty()) {
      // The list may be shorter than in the last call, so the counter is brought back into range
      // before it is used as an index.
      if (rotation >= addresses.size()) rotation = 0;
      address = addresses[rotation++];
    }
  }
  if (a) *a = static_cast<uint8_t>(address >> 24);
  if (b) *b = static_cast<uint8_t>(address >> 16);
  if (c) *c = static_cast<uint8_t>(address >> 8);
  if (d) *d = static_cast<uint8_t>(address);
  if (port) *port = p;
}

// ---- per-character paths ---------------------------------------------------------------

std::string StripControlCharacters(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    // Bytes from 0x80 upwards are kept, so text beyond ASCII survives. The unsigned copy matters:
    // as a signed char such a byte would be negative and be dropped.
    if (ch >= 0x20 && ch != 0x7F) out += *p;
  }
  return out;
}

// Makes a name into a single path component: "a/b" becomes "a_b", ".." becomes "_." and an empty
// name becomes "_". An empty component would otherwise vanish from the path and shift the folders
// after it.
std::string SafeFolderName(const char* name) {
  std::string out = name ? name : "";
  for (char& ch : out) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || ch == ':' || u < 0x20 || u == 0x7F) ch = '_';
  }
  if (!out.empty() && out[0] == '.') out[0] = '_';  // also "." and ".."
  if (out.empty()) out.push_back('_');
  return out;
}

std::string BuildCharacterFilePath(const char* fileName, bool commonWhenServerFiles) {
  // The empty result means that there is no per-character path. Callers test for it before they
  // open a file.
  if (!CharacterChosen() || !fileName) return {};
  // With server files in use, a caller that asks for it gets one folder shared by the characters.
  // The account and shard names play no part in that path.
  if (commonWhenServerFiles && UsesServerFiles())
    return std::string("Desktop/common/") + fileName;
  const std::string character = SanitizeFileName(g_Config.playerName);
  std::string path = "Desktop/";
  // The folders go from account to shard to character, so characters of the same name on two
  // shards have separate files.
  path.append(SafeFolderName(g_Config.acctId)).push_back('/');
  path.append(SafeFolderName(CurrentShardName())).push_back('/');
  path.append(SafeFolderName(character.c_str())).push_back('/');
  path.append(fileName);
  return path;
}

namespace {
bool CharacterFileExists(const std::string& path) {
  if (path.empty()) return false;
  std::FILE* f = FileManager::openFile(path.c_str(), "rb");
  if (!f) return false;
  FileManager::closeFile(f);
  return true;
}
}  // namespace

// True when the file exists or could be made. On false, WriteConfigKey saves to the common file.
bool EnsureCharacterFile(const std::string& path) {
  if (path.empty()) return false;
  if (CharacterFileExists(path)) return true;
  // Appending makes the file only where its folder exists.
  std::FILE* f = FileManager::openFile(path.c_str(), "ab");
  if (!f) return false;
  FileManager::closeFile(f);
  return true;
}

// Follows the last EditServer value applied, and is true when that value gave a nonzero address.
bool IsDirectServerMode() { return g_Config.hasEditServer; }
