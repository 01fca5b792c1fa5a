// The dialog "DIALOG1" as data: the template's properties and its 15 controls in template
// order. The Linux window is built from this table; the Win32 resource script is written by
// hand and a test holds it to the table.
#pragma once

#include <array>
#include <cstdint>

// Control ids.
inline constexpr int kIdCodeSet = 1;  // IDOK
inline constexpr int kIdCancel = 2;   // IDCANCEL: Esc and the window's Close
inline constexpr int kIdFileRead = 3;
inline constexpr int kIdCodeClear = 4;
inline constexpr int kIdFileWrite = 5;
inline constexpr int kIdCodeField = 1000;
inline constexpr int kIdPortField = 1001;
inline constexpr int kIdSecondsField = 1008;
inline constexpr int kIdFileNameField = 1009;
inline constexpr int kIdHelp = 1024;
inline constexpr int kIdAutoRun = 1031;
inline constexpr int kIdRadio378 = 1049;
inline constexpr int kIdRadio278 = 1050;
inline constexpr int kIdRadioEtc = 1052;
inline constexpr int kIdUnaddressed = -1;

// Window and control styles (the Windows values).
inline constexpr std::uint32_t kWsPopup = 0x80000000u;
inline constexpr std::uint32_t kWsChild = 0x40000000u;
inline constexpr std::uint32_t kWsVisible = 0x10000000u;
inline constexpr std::uint32_t kWsCaption = 0x00C00000u;
inline constexpr std::uint32_t kWsBorder = 0x00800000u;
inline constexpr std::uint32_t kWsVScroll = 0x00200000u;
inline constexpr std::uint32_t kWsSysMenu = 0x00080000u;
inline constexpr std::uint32_t kWsGroup = 0x00020000u;
inline constexpr std::uint32_t kWsMinimizeBox = 0x00020000u;
inline constexpr std::uint32_t kWsTabStop = 0x00010000u;
inline constexpr std::uint32_t kDsSetFont = 0x40u;
inline constexpr std::uint32_t kDsModalFrame = 0x80u;
inline constexpr std::uint32_t kBsPushButton = 0x0u;
inline constexpr std::uint32_t kBsDefPushButton = 0x1u;
inline constexpr std::uint32_t kBsAutoCheckBox = 0x3u;
inline constexpr std::uint32_t kBsGroupBox = 0x7u;
inline constexpr std::uint32_t kBsAutoRadioButton = 0x9u;
inline constexpr std::uint32_t kEsMultiLine = 0x4u;
inline constexpr std::uint32_t kEsAutoVScroll = 0x40u;
inline constexpr std::uint32_t kEsAutoHScroll = 0x80u;
inline constexpr std::uint32_t kEsReadOnly = 0x800u;
inline constexpr std::uint32_t kEsWantReturn = 0x1000u;
inline constexpr std::uint32_t kSsLeft = 0x0u;

// The predefined window classes and their atoms in a dialog template.
enum class ControlClass : std::uint16_t { Button = 0x80, Edit = 0x81, Static = 0x82 };
const char* controlClassName(ControlClass controlClass);  // "BUTTON", "EDIT", "STATIC"

struct ControlDefinition {
  int id;
  ControlClass controlClass;
  const char* text;                  // ASCII
  std::int16_t x, y, width, height;  // dialog units
  std::uint32_t style;               // WS_CHILD and WS_VISIBLE included
  const char* calledBy;              // how the user knows it
};

inline constexpr std::size_t kControlCount = 15;
extern const std::array<ControlDefinition, kControlCount> kDialogControls;

struct DialogTemplateDefinition {
  const char* name;  // "DIALOG1"
  std::uint32_t style;
  std::uint32_t extendedStyle;
  std::uint32_t helpId;
  std::int16_t x, y, width, height;
  const char* caption;
  std::uint16_t fontPointSize;
  std::uint16_t fontWeight;
  std::uint8_t fontItalic;
  std::uint8_t fontCharset;
  const char16_t* fontFace;  // "ＭＳ Ｐゴシック"
  const char* fontFaceUtf8;  // the same face for hosts that name fonts in UTF-8
  std::uint16_t language;    // 0x0411, Japanese
};

extern const DialogTemplateDefinition kDialogTemplate;

// The control with this id; nullptr for an id no control has, and for the id the unaddressed
// static texts share (it names none of them).
const ControlDefinition* findControl(int id);
