// The dialog "DIALOG1": template properties and the 15 controls in template order.
#include "front_end/dialog_template.h"

#include "front_end/program_texts.h"

namespace {
// Keeps the dialog as constant data: a table with one row per control, in template order, and a
// record of the window's own properties, with two lookups beside them. One turns a control's class
// into its window class name, the other finds a control's row by id. Code that builds a window can
// walk the table from front to back, while code that handles a single control goes through the id.
// This constant is the style part shared by all rows, 0x40000000 | 0x10000000 = 0x50000000; the
// CODE SET row adds 0x1 and 0x10000 to it, which gives 0x50010001.
constexpr std::uint32_t kChildVisible = kWsChild | kWsVisible;
}

// Returns a string literal, so the caller neither frees the result nor has to copy it to keep it.
const char* controlClassName(ControlClass controlClass) {
  // There is no default case, so a compiler that checks switches over enums can point here when
  // ControlClass gains an enumerator.
  switch (controlClass) {
    case ControlClass::Button:
      return "BUTTON";
    case ControlClass::Edit:
      return "EDIT";
    case ControlClass::Static:
      return "STATIC";
  }
  // Reached only by a value outside the three enumerators, such as a cast from another number; the
  // caller still gets a text and not a null pointer.
  return "";
}

// clang-format off
const std::array<ControlDefinition, kControlCount> kDialogControls = {{
  {.id = kIdCodeSet, .controlClass = ControlClass::Button, .text = "CODE SET",
   .x = 151, .y = 39, .width = 47, .height = 13,
   .style = kChildVisible | kBsDefPushButton | kWsTabStop, .calledBy = "CODE SET button"},
  {.id = kIdHelp, .controlClass = ControlClass::Button, .text = "HELP",
   .x = 158, .y = 77, .width = 27, .height = 14,
   .style = kChildVisible | kBsPushButton | kWsTabStop, .calledBy = "HELP button"},
  {.id = kIdCodeField, .controlClass = ControlClass::Edit, .text = "",
   .x = 5, .y = 20, .width = 143, .height = 145,
   .style = kChildVisible | kEsMultiLine | kEsWantReturn | kEsAutoVScroll | kEsAutoHScroll |
            kWsVScroll | kWsBorder | kWsTabStop,
   .calledBy = "code field"},
  {.id = kIdSecondsField, .controlClass = ControlClass::Edit, .text = "",
   .x = 55, .y = 4, .width = 20, .height = 12,
   .style = kChildVisible | kEsAutoHScroll | kWsBorder | kWsTabStop, .calledBy = "seconds field"},
  {.id = kIdAutoRun, .controlClass = ControlClass::Button, .text = "AUTORUN",
   .x = 3, .y = 5, .width = 51, .height = 10,
   .style = kChildVisible | kBsAutoCheckBox | kWsTabStop, .calledBy = "AUTORUN box"},
  {.id = kIdFileNameField, .controlClass = ControlClass::Edit, .text = "",
   .x = 8, .y = 172, .width = 191, .height = 12,
   .style = kChildVisible | kEsReadOnly | kEsAutoHScroll | kWsBorder | kWsTabStop,
   .calledBy = "file-name field"},
  {.id = kIdPortField, .controlClass = ControlClass::Edit, .text = "",
   .x = 159, .y = 147, .width = 27, .height = 12,
   .style = kChildVisible | kEsAutoHScroll | kWsBorder | kWsTabStop, .calledBy = "port field"},
  {.id = kIdUnaddressed, .controlClass = ControlClass::Static, .text = "Sec",
   .x = 80, .y = 6, .width = 13, .height = 8,
   .style = kChildVisible | kSsLeft | kWsGroup, .calledBy = "label of the seconds field"},
  {.id = kIdFileRead, .controlClass = ControlClass::Button, .text = "FILE READ",
   .x = 101, .y = 4, .width = 47, .height = 13,
   .style = kChildVisible | kBsDefPushButton | kWsTabStop, .calledBy = "FILE READ button"},
  {.id = kIdCodeClear, .controlClass = ControlClass::Button, .text = "CODE CLEAR",
   .x = 151, .y = 59, .width = 47, .height = 13,
   .style = kChildVisible | kBsDefPushButton | kWsTabStop, .calledBy = "CODE CLEAR button"},
  {.id = kIdFileWrite, .controlClass = ControlClass::Button, .text = "FILE WRITE",
   .x = 152, .y = 4, .width = 47, .height = 13,
   .style = kChildVisible | kBsDefPushButton | kWsTabStop, .calledBy = "FILE WRITE button"},
  {.id = kIdRadio378, .controlClass = ControlClass::Button, .text = "378h",
   .x = 155, .y = 106, .width = 32, .height = 10,
   .style = kChildVisible | kBsAutoRadioButton, .calledBy = "radio button 378h"},
  {.id = kIdRadio278, .controlClass = ControlClass::Button, .text = "278h",
   .x = 155, .y = 116, .width = 32, .height = 10,
   .style = kChildVisible | kBsAutoRadioButton, .calledBy = "radio button 278h"},
  {.id = kIdUnaddressed, .controlClass = ControlClass::Button, .text = "LPT No",
   .x = 153, .y = 97, .width = 44, .height = 70,
   .style = kChildVisible | kBsGroupBox, .calledBy = "the LPT No group"},
  {.id = kIdRadioEtc, .controlClass = ControlClass::Button, .text = "ETC",
   .x = 155, .y = 130, .width = 32, .height = 10,
   .style = kChildVisible | kBsAutoRadioButton, .calledBy = "radio button ETC"},
}};
// clang-format on

const DialogTemplateDefinition kDialogTemplate = {
    .name = "DIALOG1",
    .style = kWsPopup | kWsVisible | kWsCaption | kWsSysMenu | kWsMinimizeBox | kDsModalFrame |
             kDsSetFont,
    .extendedStyle = 0,
    .helpId = 0,
    .x = 0,
    .y = 0,
    .width = 207,
    .height = 191,
    .caption = kProgramName,
    .fontPointSize = 9,
    .fontWeight = 0,
    .fontItalic = 0,
    .fontCharset = 1,
    .fontFace = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
    .fontFaceUtf8 =
        "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
    .language = 0x0411,
};

// Scans the table from the front and returns the address of the matching row itself, which stays
// valid as long as the table does and must not be freed. For id 1001 it passes six rows and
// returns the seventh, the port field.
const ControlDefinition* findControl(int id) {
  for (const ControlDefinition& control : kDialogControls) {
    // Two rows carry -1, the "Sec" label and the "LPT No" group box. Without the second test a
    // search for -1 would return the "Sec" row, simply because it comes first.
    if (control.id == id && id != kIdUnaddressed) return &control;
  }
  // Ids that the dialog handles can end here too: kIdCancel (2) has no row in the table, so
  // callers need to test the result before using it.
  return nullptr;
}
