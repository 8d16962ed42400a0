// The login front end's screens: the login screen with its account panel,
// the character list with its two prompts, and the actions behind their
// buttons and keys.
#pragma once

#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memory.h"
#include "ui/gump.h"

class CButtonGump;
class CInputControlGump;
class CInputFieldGump;

// The 640x480 background of the login screen, one at a time.
class CMainMenuGump : public CGump {
 public:
  CMainMenuGump();
  ~CMainMenuGump() override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void Update() override;
  bool IsViewportRelative() const override { return true; }
  bool IsDisposable() const override { return false; }
};

// The account panel: account name, masked password and the login arrow.
class CAcctLoginGump : public CGump {
 public:
  CAcctLoginGump();
  ~CAcctLoginGump() override;

  CButtonGump* loginButton = nullptr;
  CInputFieldGump* accountField = nullptr;
  CInputFieldGump* passwordField = nullptr;
  CGump* rememberToggle = nullptr;  // never made: the panel offers no remember control

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump*) override {}
  void HandleDropDownRequest(CGump*) override {}
  void HandleTabKey() override;
  void HandleEnterKey() override;
  void HandleEscapeKey() override;
  void HandleChildMouseDown(CGump* child) override;
  void Update() override;
  bool IsViewportRelative() const override { return true; }
  bool IsDisposable() const override { return false; }
  bool IsAcctLoginGump() const override { return true; }
};

// The character selection screen.
class CLoginGump : public CGump {
 public:
  static constexpr int32_t kRows = 6;
  CLoginGump();
  ~CLoginGump() override;

  int32_t selectedRow = 0;
  std::array<int32_t, kRows> slotNumbers{};
  std::array<CInputFieldGump*, kRows> rows{};
  CButtonGump* playButton = nullptr;
  CButtonGump* backButton = nullptr;
  CButtonGump* newButton = nullptr;
  int32_t count = 0;
  // The configuration-sync check box, only with server-kept files.
  GumpHandle syncToggle;

  void AddCharacter(std::string_view name, int32_t slot);
  void RemoveCharacter(int32_t slot);
  int32_t GetCharacterCount() const { return count; }
  // The selected row's name ("" for an empty row).
  std::string SelectedName() const;
  void SelectRow(int32_t row);

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleKey(int32_t key) override;
  void HandleEnterKey() override;
  void HandleEscapeKey() override;
  void HandleChildMouseDown(CGump* child) override;
  void HandleChildMouseUp(CGump* child) override;
  bool IsViewportRelative() const override { return true; }
  bool IsDisposable() const override { return false; }
};

// The two prompts of the character list; both show the list again when
// they close, and both can be dragged.
class CCharPromptGump : public CGump {
 public:
  CCharPromptGump(int32_t x, int32_t y, int32_t width, int32_t height);
  ~CCharPromptGump() override;
  int32_t dragging = 0;
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleEscapeKey() override;
  bool IsDisposable() const override { return false; }
};

class CPlayCharGump : public CCharPromptGump {
 public:
  explicit CPlayCharGump(std::string_view name);
  ~CPlayCharGump() override;
  CInputControlGump* passwordField = nullptr;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleEnterKey() override;
};

class CDeleteCharGump : public CCharPromptGump {
 public:
  explicit CDeleteCharGump(std::string_view name);
  // Swallows every click.
  bool HitTest(int32_t, int32_t) override { return true; }
  void HandleEnterKey() override;
};

// ---- the screen registry ------------------------------------------------------------
extern LiveRef<CMainMenuGump> LoginScreen;
extern LiveRef<CAcctLoginGump> AcctLoginPanel;
extern LiveRef<CLoginGump> CharacterList;

// The stored account name and password of the login action (the password
// lives in memory only and is wiped when the world is entered).
const std::string& StoredAccountName();
const std::string& StoredAccountPassword();
void SetStoredAccount(std::string_view name, std::string_view password);
bool HasStoredPassword();
void ForgetStoredPassword();
// Reads the remembered account from the configuration again (start-up).
void ResetFrontEndAccount();
// The remember-password flag.
bool RememberPasswordFlag();

// The chosen shard id (read by the creation request) and the last one.
extern int32_t g_ChosenShardId;
extern int32_t g_LastShardId;

// The side buttons of the front-end screens.
void AddMainMenuButtons(CGump* screen);
// Whether the ratings-board button may show for this locale (LC_ALL, then
// LC_MESSAGES, then LANG).
bool RatingsBoardLocale();
// The installed edition's patch number, -1 when there is none.
int32_t ReadVerInfoPatch();
int32_t ParseVerInfoPatch(std::span<const uint8_t> bytes);


// ---- actions -------------------------------------------------------------------------
void OnAccountLoginClicked(CGump* panel);
void OnAccountPageClicked(CGump* screen);
void OnSignUpPageClicked(CGump* screen);
void OnSupportPageClicked(CGump* screen);
void OnRatingsPageClicked(CGump* screen);
void OnReplayIntroClicked(CGump* screen);
void OnCreditsClicked(CGump* screen);
void OnExitClicked(CGump* screen);
void OnBackToMainMenu(CGump* screen);
void ReturnToLoginScreen(CGump* screen);
void ReconnectAndLogin(CGump* screen);
void OnPlayCharacterClicked(CGump* list);
void OnPlayCharPasswordAccepted(CGump* prompt);
void OnDeleteCharacterClicked(CGump* list);
void OnDeleteCharacterConfirmed(CGump* prompt);
