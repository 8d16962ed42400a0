// The profession file, the profession screen with its buttons, skill fields
// and skill list, and the creation steps of its arrows.
#include "frontend/profession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "core/language.h"
#include "core/string_table.h"
#include "core/wide_string.h"
#include "core/window_state.h"
#include "frontend/char_creation.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/unicode_font.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "windows/skills.h"

// Reads profession records from "prof.txt" and runs the screen where a new character's profession,
// stats and skills are chosen. LoadProfessions fills one shared list; the screen's constructor
// links children to parents, and ShowProfession turns records into buttons or slider values.
// Releasing a button calls ChooseProfession, which opens a category, opens the free choice, or
// stores the values and goes on through OnProfessionNext. Skill fields, skill list and slider
// groups report by number to HandleNotify, and StoreChoices copies the result into
// g_CreationChoices. Screen and buttons hold plain pointers into the list, so it must outlive
// them.
LiveRef<CProfessionGump> ProfessionScreen;
CreationChoices g_CreationChoices;
// Set by ChooseProfession for the button without a record and cleared by every ShowProfession
// call. OnProfessionBack reads it to choose between returning to the top level and leaving the
// screen.
bool AdvancedProfessionFlag = false;

// Keeps only the low eight bits of the id, so ids must stay within 0 to 255 to remain distinct
// here.
uint8_t GetChosenProfession() { return uint8_t(g_CreationChoices.professionId); }

// ---- the profession file ------------------------------------------------------------------

namespace {

constexpr size_t kLineLimit = 254;
constexpr size_t kNameLimit = 127;

// Folds only A to Z, so the result does not depend on the locale. Unequal lengths fail at once, so
// a prefix never matches.
bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Splits off the next token of `rest` at any of `separators`.
std::string_view NextToken(std::string_view& rest, std::string_view separators) {
  const size_t start = rest.find_first_not_of(separators);
  // With nothing but separators left, the token is empty; the Children loop in ApplyLine relies on
  // that to stop.
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  const size_t end = rest.find_first_of(separators);
  const std::string_view token = rest.substr(0, end);
  // Drops the token and the one separator after it; further separators are skipped by the next
  // call. The npos case is split off because npos + 1 would wrap to 0 and leave the same token in
  // place forever.
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return token;
}

// Reads an optional sign and digits after leading blanks and stops at the first other character:
// "12abc" gives 12, and empty text gives 0.
int32_t ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Held in 64 bits and capped after each digit, so the largest step, INT32_MAX * 10 + 9, cannot
  // overflow however many digits follow.
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), INT32_MAX);
  return int32_t(negative ? -v : v);
}

// Clamps instead of wrapping: 40000 becomes 32767, not a negative number.
int16_t Short(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

std::string Cut(std::string_view text) { return std::string(text.substr(0, kNameLimit)); }

// Applies one line to the open record, with the first word choosing the field. An unknown key
// changes nothing. A repeated key overwrites the earlier value, except that Children and Skill
// append.
void ApplyLine(ProfessionRecord& r, std::string_view line) {
  constexpr std::string_view kKeySeparators = " \t\n\r";
  constexpr std::string_view kListSeparators = " ,.\t\n\r\"";
  std::string_view rest = line;
  const std::string_view key = NextToken(rest, kKeySeparators);
  if (EqualsFolded(key, "Name")) {
    r.name = Cut(NextToken(rest, " \t\n\r\""));
  } else if (EqualsFolded(key, "TrueName")) {
    // Skips blanks and the opening quote, then takes everything up to the next quote, so spaces
    // inside the name survive: "Foo Bar" stays whole here, while the Name key would keep only Foo.
    const size_t open = rest.find_first_not_of(" \t\"");
    rest = open == std::string_view::npos ? std::string_view() : rest.substr(open);
    r.trueName = Cut(rest.substr(0, rest.find('"')));
  } else if (EqualsFolded(key, "Desc")) {
    // Despite its key, this is the number FindById matches and the create choices carry; the texts
    // come from NameId and DescId.
    r.professionId = ParseNumber(NextToken(rest, kKeySeparators));
  } else if (EqualsFolded(key, "NameId")) {
    r.nameMessage = ParseNumber(NextToken(rest, kKeySeparators));
  } else if (EqualsFolded(key, "DescId")) {
    r.descriptionMessage = ParseNumber(NextToken(rest, kKeySeparators));
  } else if (EqualsFolded(key, "TopLevel")) {
    // Only the word "true" has an effect; any other word leaves the field as it was.
    if (EqualsFolded(NextToken(rest, kKeySeparators), "true")) r.topLevel = 1;
  } else if (EqualsFolded(key, "Gump")) {
    r.iconArt = ParseNumber(NextToken(rest, kKeySeparators));
  } else if (EqualsFolded(key, "Type")) {
    r.isCategory = EqualsFolded(NextToken(rest, kKeySeparators), "Category") ? 1 : 0;
  } else if (EqualsFolded(key, "Children")) {
    // Commas, dots, blanks and quotes all separate names, so a child's name must be a single word.
    // Names after the 64th are read but dropped. They are matched to records only later, by their
    // Name value.
    for (std::string_view t = NextToken(rest, kListSeparators); !t.empty();
         t = NextToken(rest, kListSeparators))
      if (r.children.size() < 64) r.children.push_back(Cut(t));
  } else if (EqualsFolded(key, "Skill")) {
    // "Skill Magery 50" is stored as the pair {25, 50}. A space ends the name, which is why
    // SkillNameToIndex spells its names as one word. An unknown name is stored as -1 and still
    // counts as one of the record's skills.
    const std::string_view name = NextToken(rest, kListSeparators);
    const int32_t value = ParseNumber(NextToken(rest, kListSeparators));
    if (r.skills.size() < 16) r.skills.push_back({Short(SkillNameToIndex(name)), Short(value)});
  } else if (EqualsFolded(key, "Stat")) {
    const std::string_view which = NextToken(rest, kListSeparators);
    const int16_t value = Short(ParseNumber(NextToken(rest, kListSeparators)));
    if (EqualsFolded(which, "Str")) r.strength = value;
    else if (EqualsFolded(which, "Dex")) r.dexterity = value;
    else if (EqualsFolded(which, "Int")) r.intelligence = value;
  }
}

// Held by pointer so a record's address stays the same when the vector grows or is moved; parent
// links, the screen's current record and the buttons all point at these records.
std::vector<std::unique_ptr<ProfessionRecord>> g_professions;

}  // namespace

std::vector<std::unique_ptr<ProfessionRecord>> ParseProfessions(std::span<const uint8_t> bytes) {
  std::vector<std::unique_ptr<ProfessionRecord>> out;
  std::unique_ptr<ProfessionRecord> open;
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t at = 0;
  while (at < all.size()) {
    // A line ends at its newline or after 254 characters; the rest of a
    // longer line is read as the next one.
    const size_t newline = all.find('\n', at);
    // The newline belongs to its line, so even an empty line moves the position forward and the
    // loop ends. A 300-character line is read as 254 characters and then 46.
    size_t end = newline == std::string_view::npos ? all.size() : newline + 1;
    end = std::min(end, at + kLineLimit);
    std::string_view line = all.substr(at, end - at);
    at = end;
    // A zero byte ends the line's text; without one, find gives npos and the whole line is kept.
    line = line.substr(0, line.find('\0'));
    // Both markers are matched anywhere in the line, in this exact case, before any key is looked
    // at, so no key or value inside a record may contain them. A second "Begin" before an "End"
    // discards the unfinished record.
    if (line.find("Begin") != std::string_view::npos) {
      open = std::make_unique<ProfessionRecord>();
    } else if (line.find("End") != std::string_view::npos) {
      // Only an open record is appended, and only once.
      if (open && out.size() < 1000) out.push_back(std::move(open));
      // Matters once 1000 records are held: the record was not moved out, and without the reset
      // the lines after "End" would still be applied to it.
      open.reset();
    } else if (open) {
      ApplyLine(*open, line);
    }
  }
  // A record still open at the end of the input is dropped with it.
  return out;
}

std::vector<std::unique_ptr<ProfessionRecord>>& ProfessionList() { return g_professions; }

// Destroys the records, so no profession screen or button may still be using them.
void ClearProfessions() { g_professions.clear(); }

void LoadProfessions() {
  // Keeps existing records, and pointers to them, valid when the screen is opened again. A list
  // left empty is read again on the next call.
  if (!g_professions.empty()) return;
  std::FILE* f = FileManager::openFile("prof.txt", "rb");
  if (!f) return;
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  size_t n = 0;
  // The size is tested after each read, so the chunk read once 1 MiB is reached is not added: with
  // full chunks, 256 of 4096 bytes are kept.
  while ((n = FileManager::readFile(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (1u << 20))
    bytes.insert(bytes.end(), buffer, buffer + n);
  FileManager::closeFile(f);
  g_professions = ParseProfessions(bytes);
}

// Scans in file order, so the first of several records with the same name wins. The pointer
// belongs to the list.
const ProfessionRecord* FindProfession(std::string_view name) {
  for (const auto& r : g_professions)
    if (EqualsFolded(r->name, name)) return r.get();
  return nullptr;
}

int32_t SkillNameToIndex(std::string_view name) {
  // The position is the skill's index, so "Magery" gives 25; moving an entry would change the ids
  // stored in the choices. All kSkillCount entries must be filled, since the loop below compares
  // each one and a null pointer cannot become a string_view.
  static const char* const kNames[kSkillCount] = {
      "Alchemy", "Anatomy", "AnimalLore", "ItemID", "ArmsLore", "Parrying", "Begging",
      "Blacksmith", "Bowcraft", "Peacemaking", "Camping", "Carpentry", "Cartography", "Cooking",
      "DetectHidden", "Enticement", "EvaluateIntelligence", "Healing", "Fishing",
      "ForensicEvaluation", "Herding", "Hiding", "Provocation", "Inscription", "Lockpicking",
      "Magery", "ResistingSpells", "Tactics", "Snooping", "Musicianship", "Poisoning", "Archery",
      "SpiritSpeak", "Stealing", "Tailoring", "AnimalTaming", "TasteIdentification", "Tinkering",
      "Tracking", "Veterinary", "Swordsmanship", "MaceFighting", "Fencing", "Wrestling",
      "Lumberjacking", "Mining", "Meditation", "Stealth", "Disarm", "Necromancy", "Focus",
      "Chivalry", "Bushido", "Ninjitsu", "Spellweaving"};
  for (int32_t i = 0; i < kSkillCount; ++i)
    if (EqualsFolded(name, kNames[i])) return i;
  return -1;
}

namespace {
const ProfessionRecord* FindById(int32_t id) {
  for (const auto& r : g_professions)
    if (r->professionId == id) return r.get();
  return nullptr;
}
CWideString Message(int32_t number) {
  CWideString text;
  GetClilocString(text, number);
  return text;
}
}  // namespace

CWideString GetProfessionNameText(int32_t id) {
  if (id == -1) return CWideString();
  const ProfessionRecord* r = FindById(id);
  return r ? Message(r->nameMessage) : CWideString();
}

CWideString GetProfessionDescText(int32_t id) {
  if (id == -1) return Message(1061225);
  if (id == 0) return Message(1061226);
  const ProfessionRecord* r = FindById(id);
  return r ? Message(r->descriptionMessage) : CWideString();
}

// ---- drawing helpers ------------------------------------------------------------------------

namespace {

void DrawArt(GumpImage& image, SpanOp op, int32_t art, int32_t x, int32_t y) {
  DrawGump(op, art, x, y, image.pixels.data(), image.width, image.height);
}

// 8-bit text with its top at y.
void DrawTextAt(GumpImage& image, int32_t x, int32_t y, int32_t font, int32_t hue,
                std::string_view text, int32_t right) {
  int32_t w = 0, h = 0, above = 0;
  // Measures a fixed sample instead of the text itself, so strings drawn at the same y share one
  // baseline whatever letters they hold.
  if (!MeasureAsciiText(font, "Aq", w, h, above)) return;
  const GumpRect clip{0, 0, std::min<int32_t>(image.width, right), image.height};
  if (clip.right <= x) return;
  DrawAsciiTextCropped(x, y + above, font, hue, text, image.pixels.data(), image.width, clip);
}

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, int32_t tooltip, ButtonCallback callback) {
  auto* b = new CButtonGump(x, y, 0, CButtonGump::kPush, 0, callback, normal, pressed, 0);
  b->hoverArt = hover;
  b->toolTipNumber = tooltip;
  b->Link(parent);
  return b;
}

std::string Narrow(const CWideString& w) {
  std::string s;
  // Replaces each character one for one, so the length is kept: 0xE9 stays as its byte, while
  // 0x4E2D becomes '?'.
  for (int32_t i = 0; i < w.Length(); ++i) s += w.CStr()[i] < 0x100 ? char(w.CStr()[i]) : '?';
  return s;
}

}  // namespace

// ---- the profession button -------------------------------------------------------------------

CProfessionButton::CProfessionButton(CProfessionGump* owner_, const ProfessionRecord* record_)
    : CGump(0, 0, 0, nullptr, 1, 195, 60), ownerScreen(owner_), record(record_) {
  debugName = "profession button";
  rowStride = width;
  Render();
}

CProfessionButton::~CProfessionButton() = default;

// Repaints the whole button for the current pressed state, so both mouse handlers must call it
// after changing that state.
void CProfessionButton::Render() {
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  DrawNineSliceBox(10, 13, 175, 34, 3000, *image, 0);
  // A record's pressed picture is the one right after its normal one: iconArt 100 shows 100, then
  // 101 while held. The button without a record uses the separate pair 5504 and 5506.
  const int32_t icon = record ? record->iconArt + (pressed ? 1 : 0) : (pressed ? 5506 : 5504);
  DrawArt(*image, SpanCopyTransparent, icon, 130, 0);
  CWideString name;
  if (record) {
    name = GetProfessionNameText(record->professionId);
  } else if (CStringTable* t = GetStringTable("professn", GetLanguageCode(), nullptr, false, false,
                                              false)) {
    // The button without a record takes its name from a string table; if the table or entry is
    // missing, the box and icon are drawn without text.
    if (const CWideString* e = t->FindEntry(0)) name = *e;
  }
  if (name.Length() > 0) {
    SetUnicodeFontStyle(18);
    DrawWrappedUnicodeText(image->pixels.data(), 145, image->width,
                           std::u16string_view(name.CStr(), size_t(name.Length())), 17, 20, 0x8000,
                           GumpRect{0, 0, image->width, image->height}, false);
    RestoreUnicodeFontStyle();
  }
}

void CProfessionButton::Draw(const GumpRect& rect) {
  if (visible) DrawSimple(rect);
}

bool CProfessionButton::HitTest(int32_t x_, int32_t y_) {
  return visible && x_ >= 0 && y_ >= 0 && x_ < width && y_ < height;
}

void CProfessionButton::HandleLeftButtonDown(int32_t, int32_t) {
  pressed = 1;
  Render();
}

void CProfessionButton::HandleLeftButtonUp(int32_t, int32_t) {
  pressed = 0;
  // Capture and redraw come before the choice because both need this button to be alive.
  SetCapturedGump(nullptr);
  Render();
  // The choice deletes this button; nothing touches it afterwards.
  if (CProfessionGump* screen = ownerScreen; screen && IsValidObject(screen))
    screen->ChooseProfession(this);
}

CWideString& CProfessionButton::GetToolTipString(CWideString& result, int32_t, int32_t) {
  // A button without a record asks for id 0, which gives the text of the advanced choice.
  result = ProfessionScreen.Get() ? GetProfessionDescText(record ? record->professionId : 0)
                                  : CWideString();
  return result;
}

// ---- the skill fields and the skill list ------------------------------------------------------

CProfessionSkillField::CProfessionSkillField(int32_t x_, int32_t y_, CSliderListener* l, int32_t id)
    : CInputFieldGump(x_, y_, 0, 175, 25, text_edit::kTextMode, 30, 1, 902, 0, 0, 0),
      listener(l),
      notifyId(id) {
  toolTipNumber = -1;
  SetText("Click here");
  Redraw();
}

// Swallows the press without running the base handler; the release opens the list.
void CProfessionSkillField::HandleLeftButtonDown(int32_t, int32_t) {}

void CProfessionSkillField::HandleLeftButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Sends 7, 8 or 9, from which HandleNotify works out which field the chosen skill goes into.
  if (listener) listener->Notify(notifyId);
}

CSkillChoiceGump::CSkillChoiceGump(CGump* owner_, CSliderListener* l, int32_t x_, int32_t y_)
    : CScrollChoiceGump(owner_, 3000, x_, y_, 200, 215, nullptr, 0, 0), listener(l) {
  font = 9;
}

void CSkillChoiceGump::ChooseAtPoint(int32_t px, int32_t py) {
  if (!visible) return;
  // A row height of zero is refused here because it is the divisor below.
  const int32_t r = RowHeight();
  if (r <= 0 || px < listRect.left || px > listRect.right || py < listRect.top ||
      py > listRect.bottom)
    return;
  // With the list's top at 10, rows 15 high and firstVisible 3, a click at y 47 gives 37 / 15 = 2,
  // plus 3, so row 5. Space below the last item fails the next test.
  const int32_t row = (py - listRect.top) / r + firstVisible;
  if (row < 0 || row >= items.count) return;
  visible = 0;
  // Must be set before Notify, because HandleNotify reads it while handling id 10.
  chosenRow = row;
  if (listener) listener->Notify(notifyId);
}

void CSkillChoiceGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  // Only hides the list, since the screen keeps its pointer and shows it again later. The listener
  // is not told, so the field keeps its skill.
  if (rightClickCloses) visible = 0;
}

void CSkillChoiceGump::HandleMouseTick() {
  // The hidden list stays linked to the screen, so ticks, drawing and hit tests each check visible
  // themselves.
  if (visible) CScrollChoiceGump::HandleMouseTick();
}

void CSkillChoiceGump::Draw(const GumpRect& rect) {
  if (visible) CScrollChoiceGump::Draw(rect);
}

bool CSkillChoiceGump::HitTest(int32_t x_, int32_t y_) {
  return visible && CScrollChoiceGump::HitTest(x_, y_);
}

// ---- the profession screen -------------------------------------------------------------------

CProfessionGump::CProfessionGump() : CGump(0, 0, 0, nullptr, 1, 640, 480) {
  debugName = "profession gump";
  rowStride = 640;
  AddMainMenuButtons(this);
  SetFrameImage(0, 640, 480);
  {
    CWideString title = Message(3000326);
    auto* label = new CInputControlGump(155, 124, 0, 400, 30, text_edit::kTextMode, 127, 2, 847,
                                        0, 0, 0);
    label->toolTipNumber = -1;
    label->SetText(Narrow(title));
    label->Redraw();
    label->Link(this);
  }
  LoadProfessions();
  // Matches children to records by name. A record listed by two categories ends with the later one
  // as its parent, which is where going up from it leads.
  for (const auto& r : g_professions)
    for (const std::string& child : r->children)
      for (const auto& c : g_professions)
        if (EqualsFolded(c->name, child)) c->parent = r.get();
  current = previous = nullptr;
  // The sliders do not exist yet; this works because showValues is still 0 and the function
  // returns before reading them.
  RedrawBackground();
  skillList = nullptr;

  statGroup = std::make_unique<CSliderGroup>(80, 11, this);
  // The start values add up to 80, the figure given to the group above; change them together. The
  // skill values below add up to 100 in the same way.
  const int32_t statStart[3] = {60, 10, 10};
  for (int i = 0; i < 3; ++i) {
    auto* s = new CSliderGump();
    s->id = i + 1;
    s->minimum = 10;
    s->maximum = 60;
    s->value = statStart[i];
    s->PlaceThumb();
    s->visible = 0;
    s->x = 160;
    s->y = 191 + 80 * i;
    s->Link(this);
    statGroup->Add(s);
    statSliders[i] = s;
  }
  skillGroup = std::make_unique<CSliderGroup>(100, 12, this);
  const int32_t skillStart[3] = {50, 50, 0};
  for (int i = 0; i < 3; ++i) {
    auto* s = new CSliderGump();
    s->id = i + 4;
    s->minimum = 0;
    s->maximum = 50;
    s->value = skillStart[i];
    s->PlaceThumb();
    s->visible = 0;
    s->x = 340;
    s->y = 201 + 80 * i;
    s->Link(this);
    skillGroup->Add(s);
    skillSliders[i] = s;
    auto* field = new CProfessionSkillField(340, 171 + 80 * i, this, 7 + i);
    field->visible = 0;
    field->Link(this);
    skillFields[i] = field;
  }
  skillList = new CSkillChoiceGump(this, this, 320, 168);
  for (int32_t i = 0; i < SkillNameTable.count; ++i) {
    const int32_t skill = SkillNameTable.order[i];
    // Skipped skills make row numbers differ from skill numbers, so each item carries its skill
    // number as its id, and HandleNotify reads that id back instead of the row.
    if (SkillNameTable.names[skill][0] == '\0' || !IsCreationSkillAllowed(skill)) continue;
    skillList->AddItem(skill, SkillNameTable.names[skill], 0, "", "");
  }
  skillList->Redraw();
  skillList->visible = 0;
  skillList->Link(this);

  AddButton(this, 610, 435, 5540, 5542, 5541, -1, &OnProfessionNext);
  AddButton(this, 586, 435, 5537, 5539, 5538, -1, &OnProfessionBack);
  // Must come after the sliders, fields and list are created, because it writes to all of them
  // without checking for null.
  ShowProfession(nullptr);
  for (int i = 0; i < 3; ++i) {
    g_CreationChoices.skillIds[i] = 0;
    // Three equal ids make OnProfessionNext refuse until skills have been chosen.
    skillIds[i] = 0;
  }
}

CProfessionGump::~CProfessionGump() {
  // Clears the global reference only if it still names this screen, so another screen stored there
  // is left alone.
  if (ProfessionScreen.Get() == this) ProfessionScreen.Reset();
}

void CProfessionGump::DeleteButtons() {
  for (CProfessionButton* b : buttons)
    if (IsValidObject(b)) delete b;
  buttons.clear();
}

// Resets the page, then shows the top level for null, a category's children, or a profession's
// values. It adds buttons without removing old ones, so callers with buttons on screen must call
// DeleteButtons first.
void CProfessionGump::ShowProfession(const ProfessionRecord* record) {
  for (int i = 0; i < 3; ++i) {
    statSliders[i]->visible = 0;
    skillSliders[i]->visible = 0;
    skillFields[i]->visible = 0;
  }
  skillList->visible = 0;
  showValues = 0;
  missingSkills = 0;
  AdvancedProfessionFlag = false;
  if (!record) {
    int32_t index = 0;
    for (const auto& r : g_professions)
      if (r->topLevel) AddProfessionButton(r.get(), index++);
    // The button without a record comes after the top-level ones: with six of those it gets index
    // 6 and stands at x 135, y 365.
    AddProfessionButton(nullptr, index);
  } else if (!record->isCategory) {
    showValues = 1;
    const int16_t stats[3] = {record->strength, record->dexterity, record->intelligence};
    for (int i = 0; i < 3; ++i) {
      statSliders[i]->visible = 1;
      skillSliders[i]->visible = 1;
      statSliders[i]->SetValue(stats[i]);
      statSliders[i]->PlaceThumb();
      // A record with fewer than three skills reads the missing pairs as
      // (0, 0); the next step then asks for three unique skills.
      const ProfessionRecord::SkillPair pair =
          size_t(i) < record->skills.size() ? record->skills[size_t(i)] : ProfessionRecord::SkillPair{};
      skillSliders[i]->SetValue(pair.value);
      skillSliders[i]->PlaceThumb();
      skillIds[i] = pair.skill;
    }
    professionId = record->professionId;
    // The uniqueness test alone is not enough: skills 25 and 17 plus a missing pair read as 0 are
    // three different ids, and only this flag stops them.
    missingSkills = record->skills.size() < 3 ? 1 : 0;
  } else {
    int32_t index = 0;
    for (const std::string& child : record->children) {
      const ProfessionRecord* c = FindProfession(child);
      if (!c) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Couldn't find Profession %s in profession.txt.  Please insure that VL is "
                      "fully installed on your computer.",
                      child.c_str());
        ShowMessageA(text, "Profession Gump", 0);
        // Buttons already added for earlier children stay; the children after the missing one are
        // not shown.
        break;
      }
      AddProfessionButton(c, index++);
    }
  }
  RedrawBackground();
}

void CProfessionGump::AddProfessionButton(const ProfessionRecord* record, int32_t index) {
  auto* b = new CProfessionButton(this, record);
  // Fills two columns row by row: index 3 is odd, so x is 330, and 3 / 2 = 1 gives y 225.
  b->x = index % 2 == 0 ? 135 : 330;
  b->y = (index / 2) * 70 + 155;
  buttons.push_back(b);
  b->Link(this);
}

void CProfessionGump::ChooseProfession(CProfessionButton* button) {
  // Copied out first because DeleteButtons destroys the button; the record itself belongs to the
  // list and stays valid.
  const ProfessionRecord* record = button->record;
  if (!record) {
    AdvancedProfessionFlag = true;
    DeleteButtons();
    for (int i = 0; i < 3; ++i) {
      statSliders[i]->visible = 1;
      skillSliders[i]->visible = 1;
      skillFields[i]->visible = 1;
      // Equal ids hold back OnProfessionNext until the player has picked three different skills.
      skillIds[i] = 0;
      skillFields[i]->SetText("Click here");
      skillFields[i]->Redraw();
    }
    showValues = 1;
    professionId = 0;
    StoreChoices();
    RedrawBackground();
    return;
  }
  const CharacterListFlags& flags = GetCharacterListFlags();
  const bool direct = IsDirectServerMode();
  const int32_t id = record->professionId;
  int32_t refusal = 0;
  // Both the client feature and the list flag are needed; direct mode replaces only the flag. The
  // next test applies the same rule to ids 6 and 7.
  if ((id == 4 || id == 5) && (!HasClientFeature(0x10) || !(flags.bit5 || direct))) refusal = 1062042;
  if ((id == 6 || id == 7) && (!HasClientFeature(0x40) || !(flags.bit7 || direct))) refusal = 1063016;
  if (refusal != 0) {
    const CWideString text = Message(refusal);
    std::u16string wide(text.CStr() ? text.CStr() : u"", size_t(text.Length()));
    // Returns with the buttons and current untouched, so the player can choose again.
    WaitingBox = ShowMessageBox(wide.c_str(), nullptr, 0, 0, 1, 0);
    RedrawBackground();
    return;
  }
  DeleteButtons();
  ShowProfession(record);
  if (previous != current) previous = current;
  // Set for a profession as well as a category, so going up from either leads to its parent.
  current = record;
  RedrawBackground();
  // Choosing a category only opens it; a profession moves on at once.
  if (!record->isCategory) {
    StoreChoices();
    OnProfessionNext(this);
  }
}

void CProfessionGump::StoreChoices() {
  for (int i = 0; i < 3; ++i) {
    g_CreationChoices.skillValues[i] = uint8_t(skillSliders[i]->value);
    g_CreationChoices.skillIds[i] = uint8_t(skillIds[i]);
    // Raises a stat below 10 to 10, so a 0 from a record without that Stat line is stored as 10.
    // The values are then narrowed to bytes.
    g_CreationChoices.stats[i] = uint8_t(std::max(10, statSliders[i]->value));
  }
  g_CreationChoices.professionId = professionId;
}

// Takes 0 for going up, 7 to 9 for the skill fields, 10 for the skill list and 11 for the stat
// group. Other ids, such as the skill group's 12, have no branch but still reach the store and
// redraw at the end.
void CProfessionGump::HandleNotify(int32_t id) {
  if (id == 0) {
    // Up from a category without a parent goes to the top level: staying on
    // the same category would leave the player no way back up.
    if (current && current->parent) current = current->parent;
    else if (current) current = nullptr;
    DeleteButtons();
    ShowProfession(current);
  } else if (id >= 7 && id <= 9) {
    skillList->visible = 1;
    skillList->BringToFront(1);
    // Remembered until the list reports with id 10, which does not say which field was meant.
    targetField = id - 7;
  } else if (id == 10) {
    const int32_t row = skillList->chosenRow;
    // The row is still -1 if nothing was ever chosen.
    if (row >= 0 && row < skillList->items.count) {
      const int32_t skill = skillList->items.ids[size_t(row)];
      skillIds[targetField] = skill;
      if (skill >= 0 && skill < kSkillCount) skillFields[targetField]->SetText(SkillNameTable.names[skill]);
      skillFields[targetField]->Redraw();
    }
  } else if (id == 11) {
    RedrawBackground();
  }
  StoreChoices();
  RedrawBackground();
}

void CProfessionGump::RedrawBackground() {
  GumpImage* image = SetFrameImage(0, 640, 480);
  if (!image) return;
  DrawNineSliceBox(100, 80, 470, 372, 2600, *image, 0);
  DrawArt(*image, SpanCopy, 1419, 213, 57);
  DrawArt(*image, SpanCopyTransparent, 1417, 290, 44);
  DrawArt(*image, SpanCopyTransparent, 5546, 299, 53);
  // Button pages stop here; the labels and numbers below belong to the slider pages, and the
  // values are part of the picture, so a changed slider needs a full redraw.
  if (!showValues) return;
  const char* const labels[3] = {"Strength", "Dexterity", "Intelligence"};
  for (int i = 0; i < 3; ++i) {
    DrawTextAt(*image, 160, 181 + 80 * i, 1, 1, labels[i], 640);
    DrawTextAt(*image, 285, 181 + 80 * i, 1, 1, std::to_string(statSliders[i]->value), 640);
    DrawTextAt(*image, 495, 211 + 80 * i, 1, 1, std::to_string(skillSliders[i]->value), 530);
  }
}

void CProfessionGump::Draw(const GumpRect& rect) {
  if (visible) DrawSimple(rect);
}

void CProfessionGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  int32_t w = 0, h = 0;
  GetGumpSize(5545, w, h);
  // Going up is an area of the screen itself, not a child button, so the position is tested by
  // hand. The comparisons are strict, so a zero width or height matches nothing.
  if (px > 231 && py > 51 && px < 231 + w && py < 51 + h) HandleNotify(0);
}

void CProfessionGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

// ---- the creation steps ------------------------------------------------------------------------

void OnProfessionNext(CGump*) {
  // Uses the global reference and ignores the argument, so ChooseProfession can call this directly
  // as well as the arrow button.
  CProfessionGump* screen = ProfessionScreen.Get();
  if (!screen) return;
  const int32_t* ids = screen->skillIds;
  if (ids[0] == ids[1] || ids[0] == ids[2] || ids[1] == ids[2] || screen->missingSkills) {
    WaitingBox = ShowMessageBox("You must have three unique skills chosen!", screen, 1, 0, 0, 0);
    screen->visible = 0;
    return;
  }
  // An appearance screen that already exists is shown again instead of being built anew, so going
  // back and forth does not create a second one.
  if (CCharCreationGump* appearance = CharCreationScreen.Get()) {
    appearance->visible = 1;
  } else {
    auto* g = new CCharCreationGump();
    CharCreationScreen = LiveRef<CCharCreationGump>(g);
    g->Link(nullptr);
  }
  HideFrontEndScreen(screen);
  // Stores the final slider values. The screen is still used here, so the hiding step above must
  // leave it alive.
  screen->StoreChoices();
}

void OnProfessionBack(CGump*) {
  CProfessionGump* screen = ProfessionScreen.Get();
  if (!screen) return;
  if (AdvancedProfessionFlag) {
    screen->DeleteButtons();
    screen->current = nullptr;
    // Also clears the advanced flag, so the next press of the back arrow leaves the screen.
    screen->ShowProfession(nullptr);
    return;
  }
  CLoginGump* list = CharacterList.Get();
  if (list && list->count > 0) {
    ActivateCharacterScreen();
  } else {
    ReconnectAndLogin(screen);
  }
  // Fetched again because either call above may already have destroyed the screen, which would
  // leave the old pointer dangling.
  if ((screen = ProfessionScreen.Get())) delete screen;
  ProfessionScreen.Reset();
}
