// The login screen, its account panel, the side buttons of the front-end
// screens and the actions that leave or restart the login.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/language.h"
#include "core/options.h"
#include "core/session.h"
#include "core/window_state.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/shard_list.h"
#include "net/builders.h"
#include "net/packets.h"
#include "net/connection.h"
#include "net/shards.h"
#include "frontend/login_requests.h"
#include "platform/sockets.h"
#include "frontend/credits.h"
#include "services/igr.h"
#include "ui/browser.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/simple_gumps.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/world_view.h"

// Runs the login screen from construction to login, return or exit. CreateMainMenuGump builds the
// background, whose constructor sets the display to 640x480, makes the account panel and fills it
// from the stored account. The login button or Enter copies the typed texts into that store,
// connects if needed and passes them to StartAccountLogin; ReconnectAndLogin later sends the same
// stored texts again. Screens are reached through LoginScreen and AcctLoginPanel, which their
// destructors reset. Several actions delete the screen they were called with, so a handler must
// not touch its gump after calling one.
void ResetLoginSequenceFlags() {
  InWorldFlag = false;
  g_EnteringWorld = false;
  g_InGameServer = false;
  g_LoginConfirmed = false;
  g_ConnectionLossNotice = false;
}
LiveRef<CMainMenuGump> LoginScreen;
LiveRef<CAcctLoginGump> AcctLoginPanel;

namespace {

// Shared by the panel, the login action and the reconnect. Both texts are at most 31 characters
// when they come from SetStoredAccount.
std::string g_storedAccount;
std::string g_storedPassword;
bool g_accountLoaded = false;
bool g_rememberPassword = false;

// The volatile pointer keeps the compiler from dropping writes to a string that is about to be
// cleared. The loop runs over the capacity, not the size, so the tail of an earlier, longer text
// is overwritten too.
void WipeString(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.capacity(); ++i) p[i] = '\0';
  s.clear();
}

// Later calls do nothing until ResetFrontEndAccount clears the flag. SetStoredAccount sets the
// flag as well, so a typed account is not replaced by the configured one when the login screen is
// built again.
void LoadAccountOnce() {
  if (g_accountLoaded) return;
  g_accountLoaded = true;
  g_storedAccount = g_Config.acctId;
  g_rememberPassword = GetBoolOption(u"RememberAcctPW");
  // The remembered password arrives decrypted in the configuration state;
  // it is taken over once and wiped there.
  if (g_rememberPassword) g_storedPassword = g_Config.acctPassword;
  // The wipe runs whether or not the password was taken over, and covers the whole array, not just
  // the text up to its end. A second load therefore finds a password only if the configuration was
  // filled again.
  volatile char* p = g_Config.acctPassword;
  for (size_t i = 0; i < sizeof(g_Config.acctPassword); ++i) p[i] = '\0';
}

// The 640x480 frame image, cleared.
GumpImage* FullScreenImage(CGump& g) {
  // The stride equals the image width, so rows follow each other without a gap. Callers test the
  // returned image for null before drawing into it.
  g.rowStride = 640;
  return g.SetFrameImage(0, 640, 480);
}

// Draws straight into the image's pixels, so the image must not be null; art drawn later covers
// art drawn earlier.
void DrawArt(GumpImage& image, int32_t art, int32_t x, int32_t y) {
  DrawGump(SpanCopyTransparent, art, x, y, image.pixels.data(), image.width, image.height);
}

CInputControlGump* AddLabel(CGump* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                            int32_t font, int32_t hue, std::string_view text) {
  // Linking hands the label to its parent, so callers may ignore the returned pointer. The text is
  // set and redrawn before the link.
  auto* label = new CInputControlGump(x, y, 0, w, h, text_edit::kTextMode, 127, font, hue, 0, 0, 0);
  label->toolTipNumber = -1;
  label->SetText(text);
  label->Redraw();
  label->Link(parent);
  return label;
}

// The constructor takes the normal and pressed art; the hover art and the tooltip are set
// afterwards. The callback receives a gump and decides itself whether that is the one it expects.
CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, int32_t tooltip, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->hoverArt = hover;
  b->toolTipNumber = tooltip;
  b->Link(parent);
  return b;
}

// Used for the login screen, for its panel and, through AddMainMenuButtons, for other screens. The
// replay button appears on the account panel alone, as its action drops the connection and starts
// the sequence again.
void AddSideButtons(CGump* screen) {
  AddButton(screen, 14, 146, 5519, 5521, 5520, 100000, &OnAccountPageClicked);
  AddButton(screen, 555, 4, 5513, 5515, 5514, 100011, &OnExitClicked);
  AddButton(screen, 14, 205, 5522, 5524, 5523, 100001, &OnSignUpPageClicked);
  AddButton(screen, 14, 354, 5525, 5527, 5526, 100002, &OnSupportPageClicked);
  if (screen->IsAcctLoginGump())
    AddButton(screen, 14, 306, 5510, 5512, 5511, 100005, &OnReplayIntroClicked);
  AddButton(screen, 14, 330, 5507, 5509, 5508, 100006, &OnCreditsClicked);
  // The panel is recognised here by the 14 characters of its debug name, so renaming it in the
  // constructor would remove this button. The locale must also allow it.
  if (std::strncmp(screen->GetDebugName(), "AcctLogin gump", 14) == 0 && RatingsBoardLocale()) {
    CButtonGump* b = AddButton(screen, 50, 383, 9013, 9013, 9013, -1, &OnRatingsPageClicked);
    b->toolTipNumber = -1;
  }
}

void ReleaseCapture() { SetCapturedGump(nullptr); }

void OnLoginButton(CGump* panel) { OnAccountLoginClicked(panel); }

// Opens an address of the settings: empty opens nothing.
void OpenPage(const std::string& url) {
  // Full screen is left before the address is tested, so this happens for an empty address too.
  LeaveFullScreen();
  if (url.empty()) return;
  OpenUrlInBrowser(url.c_str());
}

// Sends the logout notice and flushes it with a bound of one second, then
// closes the main connection.
void SendLogoutAndClose() {
  // The notice needs an open connection; without one the function goes straight to resetting and
  // closing.
  if (CConnection* c = GetMainConnection(); c && c->IsOpen()) {
    PacketBuffer p;
    BuildLogoutNotice(p);
    c->SendPacket(p);
    // Ten rounds of 100 ms give the one-second bound. The loop ends sooner when nothing is left to
    // send, the connection closes, the poll reports an error, or one round passes without the
    // socket becoming ready.
    for (int i = 0; i < 10 && c->IsOpen() && c->HasPendingSend(); ++i) {
      platform::SocketPoll poll[1];
      poll[0].fd = c->Handle();
      poll[0].wantWrite = true;
      if (platform::PollSockets(poll, 100) <= 0 || poll[0].error) break;
      if (poll[0].writable) c->Flush();
    }
  }
  // Fetched again and tested for existence only, so the login flags are also cleared on a
  // connection that is no longer open.
  if (CConnection* c = GetMainConnection()) {
    c->SetLoggedIn(false);
    c->SetExtraShard(false);
  }
  CloseMainConnection();
}

}  // namespace

// ---- stored account ---------------------------------------------------------------------

const std::string& StoredAccountName() { return g_storedAccount; }
const std::string& StoredAccountPassword() { return g_storedPassword; }
// Texts are cut to 31 characters: a name of 40 keeps its first 31. The old password is wiped
// before the new one is assigned, because assigning may free the old buffer with the text still in
// it. For the same reason the password argument must not be a view of the stored password itself.
void SetStoredAccount(std::string_view name, std::string_view password) {
  g_accountLoaded = true;
  g_storedAccount.assign(name.substr(0, 31));
  WipeString(g_storedPassword);
  g_storedPassword.assign(password.substr(0, 31));
}
bool HasStoredPassword() { return !g_storedPassword.empty(); }
void ForgetStoredPassword() { WipeString(g_storedPassword); }
// Clears the loaded flag, so the next login screen reads the account from the configuration again.
void ResetFrontEndAccount() {
  g_accountLoaded = false;
  WipeString(g_storedPassword);
  g_storedAccount.clear();
  g_rememberPassword = false;
}
bool RememberPasswordFlag() { return g_rememberPassword; }


// ---- version file -----------------------------------------------------------------------

int32_t ParseVerInfoPatch(std::span<const uint8_t> bytes) {
  // Longer tags stand before the tags they begin with. Were "Win32_QN" tried before
  // "Win32_QN_BETA", a beta line would match it, find "_BETA" where the number should be and give
  // -1.
  static const char* const kTags[] = {
      "Win32_QN_BETA", "Win32_QN",          "Win32_JV",    "Win32_KRX3D",
      "Win32_KRX2D",   "Win32_TZW3D_Rally", "Win32_TZW3D", "Win32_TZW2D_Rally",
      "Win32_TZW2D",   "Win32_VLQF",        "Win32_VL_Amber", "Zuv32_uvoraz_555"};
  size_t pos = 0;
  while (pos < bytes.size()) {
    std::string line;
    while (pos < bytes.size() && bytes[pos] != '\n') {
      // Characters past the 127th are dropped, but the position still moves on to the line's end,
      // so the next line starts in the right place.
      if (line.size() < 127) line.push_back(char(bytes[pos]));
      ++pos;
    }
    ++pos;
    for (const char* tag : kTags) {
      const size_t n = std::strlen(tag);
      // The tag must stand at the very start of the line. The first line with a known tag decides
      // the result, even when its number is unusable.
      if (line.compare(0, n, tag) != 0) continue;
      // The tag, any white space, a decimal number.
      size_t i = n;
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      // For "Win32_QN 12" the tag is 8 long, the number starts at 9 and the digits end at 11,
      // giving 12.
      size_t j = i;
      if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
      const size_t digits = j;
      while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      // No digits, or more than nine, counts as no patch number; nine digits always fit in 32
      // bits.
      if (j == digits || j - digits > 9) return -1;
      return static_cast<int32_t>(std::strtol(line.c_str() + i, nullptr, 10));
    }
  }
  return -1;
}

int32_t ReadVerInfoPatch() {
  std::FILE* f = FileManager::openFile("verinfo", "rb");
  if (!f) return -1;
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  size_t n = 0;
  // Reading stops at the end of the file or once 1 MiB is held, which bounds the memory a very
  // large file can take.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (1u << 20))
    bytes.insert(bytes.end(), buffer, buffer + n);
  FileManager::closeFile(f);
  return ParseVerInfoPatch(bytes);
}

bool RatingsBoardLocale() {
  const char* locale = nullptr;
  // The first variable that is set and not empty decides; an empty LC_ALL falls through to
  // LC_MESSAGES. With none set, the board is allowed.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  if (!locale) return true;
  const std::string l(locale);
  if (l == "C" || l == "POSIX" || l.rfind("C.", 0) == 0) return true;
  // "en_US", "en_US.UTF-8" and "en_US@euro" pass. The check of the sixth character refuses longer
  // names that merely begin the same way, and "en_GB.UTF-8" fails at the prefix.
  return l.rfind("en_US", 0) == 0 && (l.size() == 5 || l[5] == '.' || l[5] == '@');
}

void AddMainMenuButtons(CGump* screen) {
  if (screen) AddSideButtons(screen);
}

// ---- the login screen ---------------------------------------------------------------------

CMainMenuGump::CMainMenuGump() : CGump(0, 0, 0, nullptr, 1, 640, 480) {
  debugName = "MainMenu gump";
  artId = 5500;
  // Must run before the panel is made: the panel's constructor reads the remember flag, and the
  // fields are filled from the stored texts below.
  LoadAccountOnce();
  // In this mode the screen starts with both fields empty, whatever the configuration or an
  // earlier login left behind.
  if (IsIgrMode()) {
    g_storedAccount.clear();
    WipeString(g_storedPassword);
  }
  InWorldFlag = false;
  ViewportOffset.x = 0;
  ViewportOffset.y = 0;
  // The new size is set before the full-screen switch, the back buffer and the window size, so
  // that these follow 640x480 and not the size used in the world.
  SetScreenResolution(640, 480);
  RequestFullViewRedraw();
  // A full-screen mode is chosen for the size in force when it is entered:
  // entering it again makes it follow the login screen's size.
  if (FullScreenFlag) {
    SwitchDisplayToWindowed();
    SwitchDisplayToFullScreen();
  }
  RebuildBackBufferDC();
  // The window shows the screen one to one, in the desktop's corner.
  if (!FullScreenFlag) SetWindowClientSize(0, 0, 640, 480);
  RequestFullViewRedraw();
  g_Config.allowWindowResize = false;

  GumpImage* image = FullScreenImage(*this);
  ClearGameArea();
  if (image) {
    // Painted from back to front: the tiled fill first, then the two pieces of art over it.
    TileGumpFill(3604, *image);
    DrawArt(*image, 5500, 0, 0);
    DrawArt(*image, 5536, 0, 4);
  }

  auto* panel = new CAcctLoginGump();
  // Set here and not by CreateMainMenuGump, which therefore has to reset the old reference before
  // it constructs the screen.
  AcctLoginPanel = LiveRef<CAcctLoginGump>(panel);
  if (!g_storedAccount.empty()) {
    panel->accountField->SetText(g_storedAccount);
    panel->accountField->Redraw();
  }
  // The password is filled in only while remembering is on. The login action turns that off, so a
  // screen built after a login attempt shows the account name with an empty password field.
  if (g_rememberPassword && !g_storedPassword.empty()) {
    panel->passwordField->SetText(g_storedPassword);
    panel->passwordField->Redraw();
  }
  panel->Link(this);
  AddSideButtons(this);
}

CMainMenuGump::~CMainMenuGump() {
  // The test keeps a screen that has already been replaced from clearing the reference to its
  // successor.
  if (LoginScreen.Get() == this) LoginScreen.Reset();
}

void CMainMenuGump::Draw(const GumpRect& rect) { DrawSimple(rect); }
bool CMainMenuGump::HitTest(int32_t px, int32_t py) {
  return visible && px >= 0 && py >= 0 && px < 640 && py < 480;
}
void CMainMenuGump::HandleLeftButtonDown(int32_t, int32_t) { BringToFront(0); }
void CMainMenuGump::HandleLeftButtonUp(int32_t, int32_t) { ReleaseCapture(); }
void CMainMenuGump::HandleRightButtonUp(int32_t, int32_t) { ReleaseCapture(); }
void CMainMenuGump::HandleMouseOver(int32_t, int32_t) { SetCursorKind(17); }
void CMainMenuGump::Update() {
  // A child's update may delete its next sibling or this screen. Handles are therefore asked again
  // after each call, and the loop ends when either is gone.
  GumpHandle self(this);
  for (CGump* c = firstChild; c && self.Get();) {
    GumpHandle next(c->next);
    c->Update();
    c = next.Get();
  }
}

// ---- the account panel -------------------------------------------------------------------

CAcctLoginGump::CAcctLoginGump() : CGump(0, 0, 0, nullptr, 1, 640, 480) {
  debugName = "AcctLogin gump";
  artId = 1040;
  toolTipNumber = -1;
  GumpImage* image = FullScreenImage(*this);
  if (image) {
    DrawArt(*image, 9001, 0, 0);
    DrawArt(*image, 5536, 0, 4);
    DrawNineSliceBox(128, 288, 451, 157, 5054, *image, 0);
  }
  AddLabel(this, 250, 303, 320, 30, 2, 847, "Log in to Veltra Online");
  std::string version = "VL Version ";
  version += GetClientVersionString();
  // The patch number is read from disk each time a panel is made; -1 shows as "(Patch Unknown)",
  // 27 as "(Patch 27)".
  const int32_t patch = ReadVerInfoPatch();
  version += patch == -1 ? " (Patch Unknown)" : " (Patch " + std::to_string(patch) + ")";
  AddLabel(this, 200, 419, 360, 30, 9, 847, version);
  AddLabel(this, 180, 343, 160, 30, 2, 847, "Account Name");
  AddLabel(this, 180, 383, 140, 30, 2, 847, "Password");

  // Both fields share size, font and hues and differ in height on the panel, top margin and
  // tooltip. Each is linked to the panel, which then owns it.
  auto makeField = [this](int32_t y, int32_t top, int32_t tooltip) {
    auto* f = new CInputFieldGump(328, y, 0, 210, 30, text_edit::kTextMode, 16, 5, 847, 1, 0, 0);
    f->leftMargin = 7;
    f->topMargin = uint8_t(top);
    f->hoverHue = 696;
    f->selectedHue = 35;
    f->toolTipNumber = tooltip;
    f->Link(this);
    return f;
  };
  accountField = makeField(343, 0, 100009);
  passwordField = makeField(383, 2, 100010);
  passwordField->edit.password = 1;

  // Exactly one field starts selected and focused. The account field is empty in this mode, so
  // typing begins there; otherwise it begins in the password field.
  ReleaseFocus();
  CInputFieldGump* first = IsIgrMode() ? accountField : passwordField;
  first->selected = 1;
  SetFocusGump(first);
  accountField->Redraw();
  passwordField->Redraw();

  if (g_rememberPassword) {
    DoNotRememberFlag = false;
  } else {
    // Without remembering, the password kept in the global configuration is overwritten with an
    // empty one each time the panel is built.
    DoNotRememberFlag = true;
    g_rememberPassword = false;
    WriteGlobalConfigKey(kCfgRememberAcctPW, "no");
    WriteGlobalConfigKey(kCfgAcctPassword, "");
    WriteGlobalConfigKey(kCfgNumPassTries, "-1");
  }

  loginButton = AddButton(this, 610, 435, 5540, 5542, 5541, 100008, &OnLoginButton);
  // The blink timing is set once here; Update switches the blinking itself on and off through
  // blinkArt.
  loginButton->blinkPeriod = 12;
  loginButton->blinkDuty = 6;
  AddSideButtons(this);
}

CAcctLoginGump::~CAcctLoginGump() {
  if (AcctLoginPanel.Get() == this) AcctLoginPanel.Reset();
  // The typed texts leave nothing in memory; the fields go with the panel.
  if (accountField) accountField->edit.Wipe();
  if (passwordField) passwordField->edit.Wipe();
  if (rememberToggle && IsValidObject(rememberToggle)) delete rememberToggle;
}

void CAcctLoginGump::Draw(const GumpRect& rect) {
  // Hidden under the shard and character lists: nothing of it shows.
  if (visible) DrawSimple(rect);
}
bool CAcctLoginGump::HitTest(int32_t px, int32_t py) {
  return visible && px >= 0 && py >= 0 && px < width && py < height;
}
void CAcctLoginGump::HandleLeftButtonDown(int32_t, int32_t) { BringToFront(0); }
void CAcctLoginGump::HandleLeftButtonUp(int32_t, int32_t) { ReleaseCapture(); }
void CAcctLoginGump::HandleRightButtonUp(int32_t, int32_t) { ReleaseCapture(); }

void CAcctLoginGump::HandleTabKey() {
  BringToFront(0);
  // Read before ReleaseFocus, which gives the focus up. If anything but the account field had it,
  // the password field counts as the one being left, so Tab then goes to the account field.
  CGump* focused = FocusedGump.Get();
  ReleaseFocus();
  CInputFieldGump* from = focused == accountField ? accountField : passwordField;
  CInputFieldGump* to = from == accountField ? passwordField : accountField;
  from->selected = 0;
  from->Redraw();
  to->selected = 1;
  SetFocusGump(to);
  to->Redraw();
}

void CAcctLoginGump::HandleEnterKey() { OnAccountLoginClicked(this); }
// This deletes the panel, so nothing may follow the call.
void CAcctLoginGump::HandleEscapeKey() { OnBackToMainMenu(this); }

void CAcctLoginGump::HandleChildMouseDown(CGump* child) {
  if (child != accountField && child != passwordField) return;
  auto* clicked = static_cast<CInputFieldGump*>(child);
  // A click in the field already selected changes nothing. Otherwise both flags change together,
  // so that one field stays selected.
  if (clicked->selected) return;
  CInputFieldGump* other = clicked == accountField ? passwordField : accountField;
  clicked->selected = 1;
  other->selected = 0;
  clicked->Redraw();
  other->Redraw();
}

void CAcctLoginGump::Update() {
  // The arrow blinks with its hover art once both fields hold text; clearing either one stops it.
  if (loginButton)
    loginButton->blinkArt =
        !accountField->Text().empty() && !passwordField->Text().empty() ? 5541 : 0;
  GumpHandle self(this);
  for (CGump* c = firstChild; c && self.Get();) {
    GumpHandle next(c->next);
    c->Update();
    c = next.Get();
  }
}

// ---- actions ---------------------------------------------------------------------------------

void OnAccountLoginClicked(CGump* gump) {
  auto* panel = AcctLoginPanel.Get();
  // The action reads the panel's fields, so it accepts the live panel alone; a call with another
  // gump, or after the panel is gone, does nothing.
  if (!panel || gump != panel) return;
  g_Config.acctLastName[0] = '\0';
  // The texts are copied into the store before connecting, so ReconnectAndLogin can use them after
  // the panel is gone.
  SetStoredAccount(panel->accountField->Text(), panel->passwordField->Text());
  g_rememberPassword = false;  // no remember control on the panel
  DoNotRememberFlag = true;
  WriteConfigKey(kCfgGlobalQueue, "off", false);
  // A connection that is already open is used again; only without one is the connecting box shown.
  if (!IsMainConnectionOpen()) {
    panel->visible = 0;
    DeleteModalBox();
    auto* box = new CWaitingGump(-1, -1, "Connecting... ", LoginScreen.Get(), 1, 1, 0, 0, 0);
    if (CButtonGump* b = box->Button()) b->visible = 1;
    // The box is entered as the modal gump so that DeleteModalBox can remove it after the attempt.
    ModalGump = box;
    box->Link(nullptr);
    WaitingBox = box;
    // The whole screen is drawn now, because ConnectLoginServer reports its result before this
    // function returns to the message loop.
    RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
    const bool connected = ConnectLoginServer();
    DeleteModalBox();
    if (!connected) {
      // Nothing has been sent or written as the account name at this point. The hidden panel owns
      // the message box.
      WaitingBox = ShowMessageBox(
          "Couldn't connect to Veltra Online.  Please try again in a few moments.", panel, 1, 0,
          0, 0);
      return;
    }
  }
  StartAccountLogin(g_storedAccount, g_storedPassword, g_Config.nextLoginKey);
  // The account name is not written to the configuration in this mode.
  if (!IsIgrMode()) WriteConfigKey(kCfgAcctID, g_storedAccount.c_str(), false);
  g_rememberPassword = false;
  WriteGlobalConfigKey(kCfgRememberAcctPW, "no");
  WriteGlobalConfigKey(kCfgAcctPassword, "");
  // Needed when the connection was already open, as the panel was not hidden above; on a hidden
  // panel the call does nothing.
  HideLoginPanel();
}

void OnAccountPageClicked(CGump*) {
  const WebPageAddresses& u = g_WebPages;
  const char* lang = GetLanguageCode();
  // A missing language code counts as not Japanese and opens the general account page.
  OpenPage(lang && std::strcmp(lang, "jpn") == 0 ? u.accountJapanese : u.account);
}

void OnSignUpPageClicked(CGump*) {
  // Here the button opens the room's own address in place of the sign-up page, or nothing when
  // that address is empty.
  if (IsIgrMode()) {
    LeaveFullScreen();
    const std::string& room = GetIgrRoomAddress();
    if (!room.empty()) OpenUrlInBrowser(room.c_str());
    return;
  }
  OpenPage(g_WebPages.signUp);
}

void OnSupportPageClicked(CGump*) { OpenPage(g_WebPages.support); }
void OnRatingsPageClicked(CGump*) { OpenPage(g_WebPages.ratings); }

void OnReplayIntroClicked(CGump*) {
  // The old connection is logged out and closed before the flags are reset and a new connection
  // object is made, so the intro starts from a fresh login state.
  SendLogoutAndClose();
  ResetLoginSequenceFlags();
  CreateMainConnection();
  // The intro screen brings the login screen back when it ends.
  new CIntroScreenGump(3, 1);
}

void OnCreditsClicked(CGump*) {
  CCreditsScreen credits;
  // Run has its own message loop, so this call returns once the credits are over and the local
  // screen object lives long enough.
  credits.Run();
}

void OnExitClicked(CGump*) {
  // Sessions are ended first, as std::exit ends the process without returning to any caller.
  StopAllIgrSessionsAndWait();
  std::exit(0);
}

void CreateMainMenuGump() {
  // The old screen goes before the new one is built. The panel reference is reset in between,
  // because the new screen's constructor fills it in.
  if (CMainMenuGump* old = LoginScreen.Get()) delete old;
  AcctLoginPanel.Reset();
  auto* screen = new CMainMenuGump();
  LoginScreen = LiveRef<CMainMenuGump>(screen);
  screen->Link(nullptr);
  // A shard list whose list went back to this screen goes at its next update.
  if (CShardListGump* shards = ShardListScreen.Get()) shards->visible = 0;
}

void ShowMainMenuGump() { CreateMainMenuGump(); }

void HideFrontEndScreen(CGump* screen) {
  // A null or already hidden screen is left alone, so repeated calls cause no further redraw.
  if (!screen || !screen->visible) return;
  screen->visible = 0;
  // What lay under the screen shows again at once: the screens that follow
  // cover only part of it.
  int32_t left = 0, top = 0;
  // Turns the screen's own origin into screen coordinates, giving the corner of the area to
  // redraw.
  screen->LocalToScreen(left, top);
  RedrawScreenRect(ScreenRect{left, top, left + screen->width, top + screen->height}, 1);
}

void HideLoginPanel() { HideFrontEndScreen(AcctLoginPanel.Get()); }

void RememberLoginPanel() {
  // The kept box shows the panel again when it is confirmed.
  CGump* box = WaitingBox.Get();
  // Works on the box that is up at this moment, so it must follow the call that shows it, as in
  // StartAccountLogin. Without a box or a panel, or when the box is not a waiting box, nothing
  // changes.
  CAcctLoginGump* panel = AcctLoginPanel.Get();
  if (box && panel && box->IsWaitingGump()) static_cast<CWaitingGump*>(box)->ownerGump = panel;
}

CGump* LoginPanelGump() { return AcctLoginPanel.Get(); }

void OnBackToMainMenu(CGump* screen) {
  GumpHandle caller(screen);
  // The login screen itself is left for CreateMainMenuGump to delete; any other caller, such as
  // the panel on Escape, is deleted here.
  if (CGump* s = caller.Get(); s && s != LoginScreen.Get()) delete s;
  AcctLoginPanel.Reset();
  CreateMainMenuGump();
  if (CConnection* c = GetMainConnection()) {
    c->SetLoggedIn(false);
    c->SetExtraShard(false);
  }
  // Closes without the logout notice that ReturnToLoginScreen sends.
  CloseMainConnection();
  SetWindowTitleSuffix("");
}

void ReturnToLoginScreen(CGump* screen) {
  GumpHandle caller(screen);
  if (CGump* s = caller.Get()) delete s;
  // Sends the logout notice while the connection is still open, then closes it before the new
  // login screen appears.
  SendLogoutAndClose();
  CreateMainMenuGump();
  SetWindowTitleSuffix("");
}

void ReconnectAndLogin(CGump* screen) {
  GumpHandle caller(screen);
  // The old connection is dropped first, so the login runs over a new one.
  CloseMainConnection();
  if (!IsMainConnectionOpen()) {
    // The calling screen is hidden, not deleted, because it becomes the owner of the message box
    // if connecting fails.
    if (CGump* s = caller.Get()) s->visible = 0;
    DeleteModalBox();
    auto* box = new CWaitingGump(-1, -1, "Connecting... ", LoginScreen.Get(), 1, 1, 0, 0, 0);
    if (CButtonGump* b = box->Button()) b->visible = 1;
    ModalGump = box;
    box->Link(nullptr);
    WaitingBox = box;
    RedrawScreenRect(ScreenRect{0, 0, GetScreenWidth(), GetScreenHeight()}, 1);
    const bool connected = ConnectLoginServer();
    DeleteModalBox();
    if (!connected) {
      WaitingBox = ShowMessageBox(
          "Couldn't connect to Veltra Online.  Please try again in a few moments.",
          caller.Get(), 1, 0, 0, 0);
      return;
    }
  }
  // Sends the texts kept from the last login action. Once ForgetStoredPassword has run, the
  // password sent here is empty.
  StartAccountLogin(g_storedAccount, g_storedPassword, g_Config.nextLoginKey);
}
