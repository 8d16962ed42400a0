// Macros: the macro list, its file, the key names and the macro runner.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Set by the arm/disarm action; the world step counts it down.
extern int32_t ArmDisarmCooldown;
// One step of the running macro; called once per world step.
void RunMacros();
// (Re)reads the key names and the macro list; 0 when no macro file could
// be opened (the list is empty then).
int32_t LoadMacros();
// Writes the macro list to the macro file; a failure is reported as a
// system message and the old file stays whole.
void SaveMacros();
// Frees the macro list and the key names.
void FreeMacros();
// How many times the macro list was (re)loaded since start.
uint32_t MacroLoadCount();

inline constexpr int32_t kMacroActionSlots = 10;
inline constexpr int32_t kMacroActionCodes = 57;
inline constexpr int32_t kMacroKeyNames = 89;

// One step of a macro: the action code (1..57, the row of the vocabulary;
// 0 none), its index argument and, for the text-taking actions, its text.
struct MacroAction {
  uint32_t code = 0;
  uint32_t argument = 0;
  bool hasText = false;
  std::u16string text;
};

// One macro of the list: its key and the Ctrl, Alt and Shift states it
// needs (0 or 1), and up to ten actions.
struct MacroRecord {
  uint32_t virtualKey = 0;
  uint32_t keyCode = 0;  // scan code << 16
  int32_t ctrl = 0;
  int32_t alt = 0;
  int32_t shift = 0;
  int32_t actionCount = 0;
  MacroAction actions[kMacroActionSlots];
  MacroRecord* next = nullptr;
};
// The head of the macro list and its length.
extern MacroRecord* MacroListHead;
int32_t MacroCount();
// Appends a copy of the record (its `next` ignored) to the list.
void AppendMacro(const MacroRecord& record);
// Frees the records of the list (the key names stay).
void ClearMacroList();
// The word of a window kind 0..19 of Open, Close, Minimize and Maximize;
// null outside.
const char* GetMacroWindowWord(int32_t kind);

// The macro list read from the bytes of a macro file (the key names must be
// loaded); the previous list is freed.
void ReadMacroFile(std::span<const uint8_t> bytes);
// The macro list as the bytes of a macro file.
std::string FormatMacroFile();
// The key-name table from the bytes of "keynames.txt" (an empty optional
// state, every entry null, when `present` is false).
void ReadKeyNames(std::span<const uint8_t> bytes, bool present = true);
// The entry of a scan code: null when not loaded.
const char* GetKeyNameEntry(int32_t scanCode);

// The vocabulary: the name of a code (row 0 "NULL"), null outside.
const char* GetMacroActionName(int32_t code);
// An action's text form (name, blank, argument) into `out`, at least 256
// units; always terminated.
void FormatMacroAction(const MacroAction& action, char16_t* out, size_t outUnits = 256);
// One action line (at most 254 bytes are looked at); false for an unknown
// action name.
bool ParseMacroAction(std::span<const uint8_t> line, MacroAction& action);

// Starts the macro at that position of the list (a position outside it does
// nothing); while one runs, only cuts its delay or target wait short.
void StartMacro(int32_t position);
// Whether a macro is running; the shared failure counter.
bool IsMacroRunning();
int32_t MacroFailureCount();
// Stops any running macro and clears the runner's state (logout, tests).
void ResetMacroRunner();

class CMobile;
class CGump;
struct MacroRecord;
// Runs one action of the macro: 0 when it is not possible now (tried
// again), non-zero when done.
int32_t ExecuteMacroAction(const MacroRecord& macro, int32_t index);
// The window kinds 0..19 of Open, Close, Minimize and Maximize.
void OpenWindowByKind(int32_t kind);
CGump* FindWindowByKind(int32_t kind);
// Look requests for every mobile and corpse in the game area.
void RequestAllNames();
// Arms the hand (1 left, 2 right) with its remembered weapon, or disarms it.
void ArmOrDisarmHand(int32_t hand);
// A localised message as a system message (hue 995, font 3).
void ShowClilocSystemMessage(int32_t number);
// The weapon each hand remembers (1 left, 2 right), 0 none.
uint32_t GetRememberedWeapon(int32_t hand);

// The Paste action: the main window registers its clipboard paste.
void SetMacroPasteHandler(void (*handler)());

// The key press the options window's macro key field captured.
struct CapturedKeyPress {
  uint32_t virtualKey = 0;
  uint32_t keyData = 0;
};
extern CapturedKeyPress OptionsCapturedKey;
