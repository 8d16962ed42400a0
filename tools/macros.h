// Macros.
#pragma once

#include <cstdint>

// Set by the arm/disarm action; the world step counts it down.
extern int32_t ArmDisarmCooldown;
void RunMacros();
// Read and free the key names and the macro list.
void LoadMacros();
void FreeMacros();

// One macro of the list: its key and the Ctrl, Alt and Shift states it
// needs (0 or 1).
struct MacroRecord {
  uint32_t virtualKey = 0;
  int32_t ctrl = 0;
  int32_t alt = 0;
  int32_t shift = 0;
  MacroRecord* next = nullptr;
};
// The head of the macro list.
extern MacroRecord* MacroListHead;
// Starts the macro at that position of the list.
void StartMacro(int32_t position);

// The key press the options window's macro key field captured.
struct CapturedKeyPress {
  uint32_t virtualKey = 0;
  uint32_t keyData = 0;
};
extern CapturedKeyPress OptionsCapturedKey;

// The wait for a target cursor that macros and the automatic spell
// targeting share: 0 when nothing waits.
extern int32_t MacroTargetWaitCounter;
// Sets the wait counter to 1.
void StartMacroTargetWait();
// The CurrentTarget action: answers an open target cursor with the
// current target.
void TargetCurrentTarget();
