// Overhead texts: the texts over world objects and the system-message stack
// at the bottom left of the game area, and the status line that shows the
// text being typed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/gump.h"

class CStaticObject;
class CWorldObject;

// The prefix the next text's journal line takes: 1 none, 2 the last
// speaker's name and ": ", 3 "You see: ". Every text resets both.
extern uint8_t g_BarkPrefixMode;
extern std::string g_LastSpeakerName;
// Sets both before a text is created; the name is cut to 29 characters.
void SetNextBarkSpeaker(std::string_view name, uint8_t prefixMode);

class CBarkGump : public CGump {
 public:
  // An 8-bit text over the object (none: a system text); `shownIn` is the
  // window that shows the object's holder, when the creator names one (the
  // text of an item in a container then stands in it), `pinned` texts
  // survive trimming and clearing.
  CBarkGump(CStaticObject* object, const char* text, int32_t hue, int32_t font, CGump* shownIn,
            bool pinned);
  // A UTF-16 text; `language` null takes "enu".
  CBarkGump(CStaticObject* object, const char16_t* text, const char* language, int32_t hue,
            int32_t font, CGump* shownIn, bool pinned);
  ~CBarkGump() override;

 protected:
  // For kinds that lay themselves out and join a chain themselves: only
  // binds the object; no journal line, no chain, not linked.
  struct BareForm {};
  CBarkGump(BareForm, CStaticObject* object);

 public:
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseLeave() override;
  void HandleMouseTick() override;
  bool IsViewportRelative() const override { return !inContainer; }
  bool IsBarkGump() const override { return true; }
  bool HasTransparentPixels() const override { return true; }
  // Texts run out by their lifetime: closing the windows leaves them.
  bool IsDisposable() const override { return false; }

  virtual void FollowObject();
  virtual void RenderText(int32_t renderHue);
  virtual bool IsAscii() const { return !wide; }
  bool IsPinned() const { return pinned; }
  // Deletes the oldest texts of the chain while it is taller than the view
  // (never this one) and keeps the rest inside it.
  void Restack();
  // A click that waited out the double-click time: gives the object to a
  // pending target (asking first where that may flag the player criminal)
  // and, with automatic translation, asks for the text in the player's
  // language.
  void OnSingleClick();
  // The newest text of this text's chain.
  CBarkGump* ChainHead();

  CStaticObject* object = nullptr;
  CBarkGump* older = nullptr;  // the next older text of the same chain
  CBarkGump* newer = nullptr;
  bool wide = false;
  bool inContainer = false;
  std::string text;
  std::u16string wideText;
  std::string language;
  int32_t hue = 0;
  int32_t font = 0;
  GumpHandle shownIn;  // the window showing the object's holder, as the creator named it
  bool pinned = false;
  uint32_t timerStart = 0;
  uint32_t lifetime = 0;
  int32_t anchorX = 0, anchorY = 0;
  int32_t unclampedX = 0, unclampedY = 0;
  bool swallowRelease = false;
  bool held = false;
  uint32_t pressTime = 0;
  int32_t clickState = 0;

 private:
  void Construct(bool systemWide);
  // The anchor of the object's text in view coordinates; false when the
  // text does not follow it.
  bool ObjectAnchor(int32_t& ax, int32_t& ay) const;
  void LimitY(int32_t limit);
};

class CUnicodeBarkGump : public CBarkGump {
 public:
  CUnicodeBarkGump(CStaticObject* object, const char16_t* text, int32_t hue, int32_t font,
                   const char* language, CGump* shownIn)
      : CBarkGump(object, text, language, hue, font, shownIn, false) {
    debugName = "unicode bark gump";
  }
};

// A text for an object in a closed container shows nowhere: its journal
// line is added and true returned, and no text should be made.
bool JournalTextOfClosedContainer(const CStaticObject* object, const char* text, int32_t hue);
bool JournalTextOfClosedContainer(const CStaticObject* object, const char16_t* text, int32_t hue);

// The newest system text, or none.
CBarkGump* SystemMessageHead();
// True when an overhead text in front of `gump` overlaps it.
bool IsOverlappedByBarkInFront(const CGump* gump);
// Blends `rows` rows of `width` source pixels 50% over the destination,
// skipping transparent ones.
void BlitRowsHalfTranslucent(int32_t rows, int32_t width, uint16_t* destination,
                             const uint16_t* source, int32_t destinationStride,
                             int32_t sourceStride);
// A translated text for the object of `serial`, in hue 53.
void OnTranslatedSpeech(uint32_t serial, const char16_t* text);
// Asks the translation client for `text` of `language` in the player's
// language, to stand over `object` when it comes back; the journal line
// then names `speaker` when one is given. False when the text does not
// call for translation or the client refused it (show it as it is then).
bool RequestSpeechTranslation(CStaticObject* object, std::u16string_view speaker,
                              const std::u16string& text, const char* language);
// The translation client's side of that request, which the services
// register: makes `language` the target, then asks for `text` (with the
// speaker prefix, null for none); the reply goes to `reply` with the object.
// False when nothing was asked; without a translator nothing is.
using SpeechTranslationReply = void (*)(CGump* userData, CWorldObject* object,
                                        const char16_t* prefix, const char16_t* text);
using SpeechTranslator =
    std::function<bool(const char* language, const char16_t* prefix, const char16_t* text,
                       SpeechTranslationReply reply, CWorldObject* object)>;
void SetSpeechTranslator(SpeechTranslator translator);
// The lifetime of a text `height` pixels high.
uint32_t BarkLifetime(int32_t height);
// The per-frame pass: removes texts whose time is up.
void ExpireTimedGumps();
// After the view moved: texts, damage numbers and name plates follow.
void RefreshWorldAnchoredGumps();

// The single line at the bottom of the game area that shows typed text.
class CStatusLineGump : public CGump {
 public:
  CStatusLineGump(const char* text, int32_t hue, int32_t font, bool wide);
  ~CStatusLineGump() override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonDown(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  bool IsViewportRelative() const override { return true; }
  bool IsStatusLineGump() const override { return true; }
  // The typed line stays when the windows are closed.
  bool IsDisposable() const override { return false; }
  void SetText(const char* text, int32_t hue, int32_t font);
  void SetTextWide(const char16_t* text, int32_t hue);

  std::string shownText;
  std::u16string shownWide;
  int32_t shownHue = 0;
};
