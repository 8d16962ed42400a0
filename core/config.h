// The configuration files: "vl.cfg", its per-character copy under the
// Desktop folder, and the login file read after it (by default
// "login.cfg"). Each line pairs a key with a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The keys, in table order; kCfgKeyCount means "names no key".
enum ConfigKeyId : int {
  kCfgCdRomDataPath,
  kCfgCacheSize,
  kCfgHdUsage,
  kCfgPlayerName,
  kCfgPassword,
  kCfgSound,
  kCfgSoundVol,
  kCfgMusic,
  kCfgMusicVol,
  kCfgObscenityFilter,
  kCfgObsceneWord,
  kCfgFilterPassword,
  kCfgPageFlip,
  kCfgGDIFullScreen,
  kCfgFrameCounter,
  kCfgSavePassword,
  kCfgFullScreen,
  kCfgFullScreenRes,
  kCfgGamePlayWindowSize,
  kCfgUserLanguageCodeString,
  kCfgEditServer,
  kCfgUserCentral,
  kCfgShowIntroAnim,
  kCfgUse565,
  kCfgEnableMessenger,
  kCfgVLMessengerPing,
  kCfgAutoLogIn,
  kCfgOrderCacheOnStartup,
  kCfgOrderCache,
  kCfgRememberAcctPW,
  kCfgGlobalQueue,
  kCfgLoginServerFile,
  kCfgLoginServer,
  kCfgBackupLoginServer,
  kCfgAcctID,
  kCfgAcctLastName,
  kCfgAcctPassword,
  kCfgNextLoginKey,
  kCfgDefaultChar,
  kCfgMouseThread,
  kCfgMouse,
  kCfgUseVerData,
  kCfgSaveJournal,
  kCfgJournalSaveFile,
  kCfgJournalSaveUnicode,
  kCfgNotorietyQuery,
  kCfgUseCircleTrans,
  kCfgCircleTransRadius,
  kCfgCircleTransPos,
  kCfgFilterPWOn,
  kCfgFootsteps,
  kCfgShowTips,
  kCfgLastTip,
  kCfgCurrentVer,
  kCfgBarkTimeModifier,
  kCfgScaleBarkTimes,
  kCfgCombatHueColor,
  kCfgFrameSkipping,
  kCfgAllowPathfind,
  kCfgHoldTabForCombat,
  kCfgOffsetGumps,
  kCfgAutoArrangeMinimized,
  kCfgUnicodeSpeech,
  kCfgAltKeyModNum,
  kCfgSound8Bit,
  kCfgReverseSpeakers,
  kCfgChatColorSelfText,
  kCfgChatColorSelfName,
  kCfgChatColorOpsText,
  kCfgChatColorOpsName,
  kCfgChatColorMutedText,
  kCfgChatColorMutedName,
  kCfgChatColorText,
  kCfgChatColorName,
  kCfgChatColorMenuOption,
  kCfgChatColorInput,
  kCfgChatColorSystemMessage,
  kCfgChatColorConferenceMenuBackground,
  kCfgChatColorCommandMenuBackground,
  kCfgChatColorUserListBackground,
  kCfgChatColorTextBackground,
  kCfgChatColorInputBackground,
  kCfgChatColorDialogBackground,
  kCfgChatFontNumber,
  kCfgChatSpaceWidth,
  kCfgChatAntiAlias,
  kCfgBarkFontNumber,
  kCfgProfileColor1,
  kCfgProfileColor2,
  kCfgHighlightColorInnocent,
  kCfgHighlightColorFriend,
  kCfgHighlightColorCanAttack,
  kCfgHighlightColorCriminal,
  kCfgHighlightColorEnemy,
  kCfgHighlightColorMurderer,
  kCfgAssumePlayAsGhost,
  kCfgUseToolTips,
  kCfgToolTipFont,
  kCfgToolTipPreDelay,
  kCfgToolTipTextColor,
  kCfgPopupHelpEnabled,
  kCfgPopupHelpPreDelay,
  kCfgPopupHelpTextColor,
  kCfgPopupHelpTextFont,
  kCfgPopupHelpSticky,
  kCfgPopupHelpPersistant,
  kCfgPartyMessageColor,
  kCfgCensorFlesh,
  kCfgCensorBlood,
  kCfgCensoredBloodColor,
  kCfgOmitBlood,
  kCfgTranslationServer,
  kCfgTranslationServerIPAddress,
  kCfgTranslationServerTranslatorName,
  kCfgTranslationServerSystranNFWMarker,
  kCfgTranslationServerSystranTopicalGlossaries,
  kCfgTranslationServerSystranDocumentType,
  kCfgTranslationServerAutomatic,
  kCfgSpamLimit,
  kCfgAllowWindowResize,
  kCfgFileManagerAddSearchPath,
  kCfgGMHelpQueueLinesPerRequest,
  kCfgGMHelpQueueMaxCharactersPerLine,
  kCfgColoredLighting,
  kCfgShadedFonts,
  kCfgClientFirstLaunch,
  kCfgSkillReportDiff,
  kCfgShowIncomingNames,
  kCfgStatReport,
  kCfgLastServerID,
  kCfgDarkNights,
  kCfgAlwaysRun,
  kCfgNewbieDesktop,
  kCfgSaveDesktop,
  kCfgCancelGumpOpen,
  kCfgFilterWeather,
  kCfgSeason,
  kCfgNumPassTries,
  kCfgTreeCanopies,
  kCfgDesolation,
  kCfgCombatMusic,
  kCfgClientLogin,
  kCfgColorOutOfRange,
  kCfgRuntimeDebugMsg,
  kCfgShiftForContext,
  kCfgQuestionFlags,
  kCfgDisableMenubar,
  kCfgItemPropsMode,
  kCfgItemPropsIcon,
  kCfgHouseCacheSize,
  kCfgCollectMetrics,
  kCfgObjectHandles,
  kCfgGuildChatColor,
  kCfgIgnoreGuildChat,
  kCfgAllianceChatColor,
  kCfgIgnoreAllianceChat,
  kCfgReduceFramerate,
  kCfgAutoCastSpellTarget,
  kCfgBuffIconsGumpOrientation,
  kCfgBuffIconsGumpMinMinorAxisSize,
  kCfgShowBuffIconsGumpAtStartup,
  kCfgCurrentStatusGump,
  kCfgCipherD1,
  kCfgCipherD2,
  kCfgCipherD3,
  kCfgCipherD4,
  kCfgCipherE,
  kCfgCipherF,
  kCfgCipherG,
  kCfgCipherH,
  kCfgAccountPageURL,
  kCfgAccountPageURLJpn,
  kCfgSignUpPageURL,
  kCfgSupportPageURL,
  kCfgRatingsPageURL,
  kCfgProbeScramble,
  kCfgKeyCount,
};

// The key's name; null for kCfgKeyCount and ids outside the table.
const char* ConfigKeyName(ConfigKeyId key);
// The key a name (matched ignoring case) stands for, or kCfgKeyCount.
ConfigKeyId FindConfigKey(const char* name);
// Keys that may only come from the global files: they name a path, a file
// to write, a server, an account, a remembered password or a transport
// constant, so a per-character file (which a server may send) cannot set
// them.
bool IsGlobalOnlyConfigKey(ConfigKeyId key);

inline constexpr size_t kConfigTextSize = 32;
// "FilterPassword" holds a salted hash beginning with this text; such a value
// is kept as read (never sealed). An older sealed value is unsealed into
// `filterPassword` instead.
inline constexpr const char* kFilterPasswordHashPrefix = "pbkdf2-sha256$";
inline constexpr size_t kFilterPasswordHashSize = 160;  // the six text keys: 31 characters
inline constexpr int kMaxLoginServers = 8;

struct LoginServerEntry {
  char host[256];    // a host name (with ",port") still to resolve, or ""
  uint32_t address;  // a * 2^24 + b * 2^16 + c * 2^8 + d
  uint16_t port;
};

// What the configuration sets that has no row in the option tables.
struct ConfigState {
  char cdRomDataPath[261];
  int32_t hdUsage;  // 1 for "max"
  char playerName[kConfigTextSize];
  char password[kConfigTextSize];  // decrypted
  char filterPassword[kConfigTextSize];  // an older sealed value, unsealed
  char filterPasswordHash[kFilterPasswordHashSize];  // the salted hash as stored
  char acctId[kConfigTextSize];
  char acctLastName[kConfigTextSize];
  char acctPassword[kConfigTextSize];  // decrypted
  bool frameCounter;
  bool autoLogIn;
  bool hasEditServer;
  uint32_t editServerAddress;
  uint16_t editServerPort;
  char loginServerFile[261];
  LoginServerEntry loginServers[kMaxLoginServers];
  int32_t loginServerCount;
  int32_t currentLoginServer;  // -1 until the first LoginServer line
  LoginServerEntry backupLoginServers[kMaxLoginServers];
  int32_t backupLoginServerCount;
  uint8_t nextLoginKey;
  int32_t defaultChar;
  char journalSaveFile[261];
  bool showTips;
  int32_t lastTip;
  int32_t currentVer;
  int32_t combatHueColor;
  int32_t chatSpaceWidth;
  bool chatAntiAlias;
  int32_t profileColor1;
  int32_t profileColor2;
  bool censorFlesh;
  bool censorBlood;
  int32_t censoredBloodColor;
  bool omitBlood;
  int32_t spamLimit;
  bool allowWindowResize;
  bool clientFirstLaunch;
  int32_t lastServerId;
  bool filterWeather;
  uint32_t clientLogin;
  bool runtimeDebugMsg;
  bool autoCastSpellTarget;
  bool gdiFullScreenRead;
};
extern ConfigState g_Config;

// The web pages the login screen's side buttons open, from the global
// configuration only; empty opens nothing.
struct WebPageAddresses {
  std::string account, accountJapanese, signUp, support, ratings;
};
extern WebPageAddresses g_WebPages;

// Set by the account login panel when the player chose not to remember the
// account password: the account keys are then never written.
extern bool DoNotRememberFlag;

// The name of the shard the player chose, which per-character paths use;
// "" before the choice.
const char* CurrentShardName();
void SetCurrentShardName(const char* name);
// Back to the values before any file was read.
void ResetConfigState();

// For the option tables.
const int32_t* ConfigDefaultCharSlot();
int32_t ConfigSpamLimit();

// Reads a configuration file (see the .cpp); false when none opened.
bool LoadConfigFile(const char* path, bool perCharacter);
// Applies the lines of a configuration file held in memory, as
// LoadConfigFile does once the file is open; `perCharMode` when the bytes
// are a per-character file (global-only keys are skipped then).
void ApplyConfigBytes(std::span<const uint8_t> bytes, bool perCharacter, bool perCharMode);
// Applies one value; ids outside the table do nothing.
void ApplyConfigKey(ConfigKeyId key, const char* value, bool perCharacter);
// The key's last non-empty value in the per-character file (when one is in
// use and opens) or "vl.cfg"; password keys come back decrypted. False when
// there is none or it does not fit.
bool ReadConfigKey(ConfigKeyId key, char* destination, size_t size = 257);
// Changes one key in the active configuration file.
void WriteConfigKey(ConfigKeyId key, const char* value, bool leadingNewline);
// The same on "vl.cfg" alone.
void WriteGlobalConfigKey(ConfigKeyId key, const char* value);

// True when "EditServer" names a direct server: the seed and the byte
// transforms of the connection are off then.
bool IsDirectServerMode();

// "a.b.c.d,port" with a port of four or five digits.
bool IsDottedAddressWithPort(const char* text);
// "host,port": looks the host up (successive calls rotate through its
// addresses); 0.0.0.0 when it cannot be resolved.
void ResolveHostAndPort(const char* text, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d,
                        uint16_t* port);

// The path of a per-character file: "Desktop/<account>/<shard>/<character>/
// <fileName>", or "Desktop/common/<fileName>" when `commonWhenServerFiles`
// and the configuration files live on the server; "" while no shard or no
// character is chosen. Every part is made safe so the result stays inside
// the Desktop folder.
std::string BuildCharacterFilePath(const char* fileName, bool commonWhenServerFiles);
// True when the per-character file `path` (from BuildCharacterFilePath)
// exists, or was made empty now because the character's folder exists; false
// while the folder is missing, so the caller falls back to the global file.
bool EnsureCharacterFile(const std::string& path);
// Account and shard names as folder names: a safe name is kept as it is;
// '/', '\\', ':', control characters and a leading '.' become '_'.
std::string SafeFolderName(const char* name);
// Drops CR, LF and every other control character.
std::string StripControlCharacters(const char* text);
