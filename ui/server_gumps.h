// Windows the server describes: the generic gump of a layout text and its
// lines (the list menus and the text prompt are in windows/server_menus.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gump.h"

class CGenericGump;
class CHtmlGump;
class CInputControlGump;
struct GumpImage;

// Element kinds (the value of CGenericGumpElement::kind).
enum GenericElementKind : int32_t {
  kGenericGroup = 0,
  kGenericGumpPic = 1,
  kGenericTilePic = 2,
  kGenericResizePic = 3,
  kGenericText = 4,
  kGenericButton = 5,
  kGenericCheckbox = 6,
  kGenericRadio = 7,
  kGenericTextEntry = 8,
  kGenericCroppedText = 9,
  kGenericHtml = 10,
  kGenericCheckerTrans = 11,
  kGenericTiledGumpPic = 12,
  kGenericButtonTileArt = 13,
};

// Bounds that keep a hostile layout cheap: the command and token buffers,
// the group nesting, the entry text sent back and the image side.
inline constexpr size_t kGenericCommandChars = 1023;
inline constexpr size_t kGenericTokenChars = 63;
inline constexpr int32_t kGenericMaxGroupDepth = 32;
inline constexpr size_t kGenericEntryReplyUnits = 239;
inline constexpr int32_t kGenericMaxImageSide = 4096;
inline constexpr int32_t kGenericCoordinateLimit = 32767;

class CGenericGumpElement;

// The blocks of the elements' per-thread cache, for anything of at most a
// block's size; larger requests go to the heap.
void* AllocateGenericElementBlock(size_t bytes);
void FreeGenericElementBlock(void* block, size_t bytes);

// Lists of elements take their arrays from the elements' cache too: a
// layout opens a group for every few elements, and each group's list would
// otherwise ask the heap for a small array of its own.
template <class T>
struct GenericElementListAllocator {
  using value_type = T;
  GenericElementListAllocator() = default;
  template <class U>
  GenericElementListAllocator(const GenericElementListAllocator<U>&) {}  // NOLINT: rebinding
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateGenericElementBlock(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) { FreeGenericElementBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const GenericElementListAllocator<U>&) const {
    return true;
  }
};
using GenericElementList =
    std::vector<std::unique_ptr<CGenericGumpElement>,
                GenericElementListAllocator<std::unique_ptr<CGenericGumpElement>>>;

// One node of a generic gump's element tree.
class CGenericGumpElement {
 public:
  CGenericGumpElement() = default;
  virtual ~CGenericGumpElement();
  CGenericGumpElement(const CGenericGumpElement&) = delete;
  CGenericGumpElement& operator=(const CGenericGumpElement&) = delete;

  // Elements come from a per-thread cache of freed blocks: a layout makes
  // thousands of them at once, and a gump opened again reuses the blocks of
  // the last one instead of asking the heap for each.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  virtual void Draw(CGenericGump& gump, GumpImage& image);
  // The element hit at the local point, or null.
  virtual CGenericGumpElement* HitTest(int32_t x, int32_t y);
  // (-1, -1): the mouse is not over the element.
  void Hover(int32_t x, int32_t y);
  // 0 stops the caller's walk over further elements.
  virtual int32_t Press(int32_t x, int32_t y, CGenericGump& gump);
  virtual int32_t Release(int32_t x, int32_t y, CGenericGump& gump);
  virtual void OnMouseEnter(int32_t, int32_t) {}
  virtual void OnMouseLeave() {}
  virtual bool IsHtmlElement() const { return false; }
  // Depth first through the children: the element whose group id is id.
  CGenericGumpElement* FindById(int32_t id);
  bool Contains(int32_t px, int32_t py) const;

  // The fields are ordered so that no padding lies between them: a large
  // layout makes thousands of elements, and their bytes are most of what
  // its parse writes.
  CGenericGumpElement* parent = nullptr;
  int32_t page = 0;
  int32_t groupPage = 0;
  int32_t groupId = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t art = 0;
  int32_t secondArt = 0;
  int32_t kind = kGenericGroup;
  GenericElementList children;
  std::u16string text;
  int32_t buttonFlags = 0;
  int32_t replyId = 0;
  int32_t parameter = 0;
  int32_t tileArt = 0, tileHue = 0, tileX = 0, tileY = 0;
  int32_t state = 0;
  int32_t hue = 0;
  int32_t lastHoverX = -1, lastHoverY = -1;
  int32_t boxed = 0;
  int32_t tooltip = -123;
  // How deep the element lies (top level 0); groups deeper than the cap
  // are not made.
  int32_t depth = 0;
  CGenericGump* gump = nullptr;
};

// An HTML view element: the view is a child gump of the generic gump,
// created by the constructor after the parse.
class CGenericHtmlElement : public CGenericGumpElement {
 public:
  ~CGenericHtmlElement() override;
  CGenericGumpElement* HitTest(int32_t x, int32_t y) override;
  bool IsHtmlElement() const override { return true; }
  void Draw(CGenericGump&, GumpImage&) override {}

  CHtmlGump* view = nullptr;
  int32_t background = 0;
  int32_t scrollbar = 0;
  int32_t colour = 0;
};

// A gump picture of the virtue class: its hover shows a boxed description,
// a quick second click sends the short virtue reply.
class CVirtueGumpItem : public CGenericGumpElement {
 public:
  void OnMouseEnter(int32_t x, int32_t y) override;
  void OnMouseLeave() override;
  int32_t Press(int32_t x, int32_t y, CGenericGump& gump) override;
  int32_t Release(int32_t, int32_t, CGenericGump&) override { return 0; }

  CGenericGumpElement* description = nullptr;
  uint32_t lastClick = 0;
};

// Gives the blocks kept for later elements back to the heap (the gump
// system's shutdown does it).
void ReleaseGenericElementCache();

// What a layout builds without touching the gump list, the focus or the
// screen.
struct GenericLayout {
  GenericElementList elements;
  int32_t movable = 1;
  int32_t disposable = 1;
  int32_t closable = 1;
  // The "mastergump" value, -1 when none was given.
  int64_t masterId = -1;
  // The first text entry, which takes the caret when the gump opens.
  CGenericGumpElement* firstEntry = nullptr;
};

// `%N` style templates of localized messages: "~d..~" tokens take argument
// d (1-based, 0 as 1); an argument "#n" is message n. A "~" at the end stays,
// a non-digit after "~" takes no argument, an empty template gives "".
// The message keeps its UTF-16 units: cutting each to its low byte would
// turn every letter beyond Latin-1 of a localised message into another one.
std::u16string FormatLocalizedTemplate(std::u16string_view templ,
                                       std::span<const std::u16string> arguments);

class CGenericGump : public CGump {
 public:
  // Builds itself from the layout (ending at its length or its first NUL)
  // and the lines, places itself and links itself at top level.
  CGenericGump(int32_t x, int32_t y, std::string_view layout,
               std::span<const std::u16string> lines, uint32_t serial, uint32_t gumpId);
  ~CGenericGump() override;

  // The pure parse; `owner` becomes the gump of the elements that need one
  // (null in tests of the parse alone).
  static GenericLayout ParseLayout(std::span<const uint8_t> layout,
                                   std::span<const std::u16string> lines,
                                   CGenericGump* owner = nullptr);

  // Rebuilds the image from the elements on the current page.
  void Render();
  // Sends 0xB1 with the button, the checked switches and every entry.
  void SendReply(int32_t button);
  // The focus left the gump: the active entry loses its caret.
  void ReleaseTextEntry();
  // Deletes the gump when its type id is typeId (no reply). True when it did.
  bool CloseIfType(uint32_t typeId);
  // A top-level boxed text on page 0, appended (the virtue description).
  CGenericGumpElement* AddCenteredText();
  // Walks the tree as the reply does: children before their parent.
  template <class F>
  void ForEachElement(F&& f) const;

  std::string layout;
  std::vector<std::u16string> lines;
  int32_t currentPage = 1;
  int32_t buttonHeld = 0;
  int32_t pressX = 0, pressY = 0;
  int32_t movable = 1;
  int32_t disposable = 1;
  int32_t closable = 1;
  uint32_t serial = 0;
  uint32_t gumpId = 0;
  GenericElementList elements;
  CGenericGumpElement* pressedElement = nullptr;
  CGenericGumpElement* activeEntry = nullptr;

  CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleKey(int32_t key) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  bool IsGenericGump() const override { return true; }
  bool IsDisposable() const override { return disposable != 0; }

 private:
  void RenderList(const GenericElementList& list, int32_t page, GumpImage& image);
  void ShowHtml(const GenericElementList& list, int32_t page, bool shown);
};

template <class F>
void CGenericGump::ForEachElement(F&& f) const {
  struct Walk {
    F& f;
    void operator()(const GenericElementList& list) {
      for (const auto& e : list) {
        (*this)(e->children);
        f(*e);
      }
    }
  };
  Walk{f}(elements);
}
