// The dialog "DIALOG1": template properties and the 15 controls in template order.
#include "front_end/dialog_template.h"

#include "front_end/program_texts.h"

namespace {
constexpr std::uint32_t kChildVisible = kWsChild | kWsVisible;
}

const char* controlClassName(ControlClass controlClass) {
  switch (controlClass) {
    case ControlClass::Button:
      return "BUTTON";
    case ControlClass::Edit:
      return "EDIT";
    case ControlClass::Static:
      return "STATIC";
  }
  return "";
}

// clang-format off
const std::array<ControlDefinition, kControlCount> kDialogControls = {{
  {kIdCodeSet, ControlClass::Button, "CODE SET", 151, 39, 47, 13,
   kChildVisible | kBsDefPushButton | kWsTabStop, "CODE SET button"},
  {kIdHelp, ControlClass::Button, "HELP", 158, 77, 27, 14,
   kChildVisible | kBsPushButton | kWsTabStop, "HELP button"},
  {kIdCodeField, ControlClass::Edit, "", 5, 20, 143, 145,
   kChildVisible | kEsMultiLine | kEsWantReturn | kEsAutoVScroll | kEsAutoHScroll | kWsVScroll |
   kWsBorder | kWsTabStop, "code field"},
  {kIdSecondsField, ControlClass::Edit, "", 55, 4, 20, 12,
   kChildVisible | kEsAutoHScroll | kWsBorder | kWsTabStop, "seconds field"},
  {kIdAutoRun, ControlClass::Button, "AUTORUN", 3, 5, 51, 10,
   kChildVisible | kBsAutoCheckBox | kWsTabStop, "AUTORUN box"},
  {kIdFileNameField, ControlClass::Edit, "", 8, 172, 191, 12,
   kChildVisible | kEsReadOnly | kEsAutoHScroll | kWsBorder | kWsTabStop, "file-name field"},
  {kIdPortField, ControlClass::Edit, "", 159, 147, 27, 12,
   kChildVisible | kEsAutoHScroll | kWsBorder | kWsTabStop, "port field"},
  {kIdUnaddressed, ControlClass::Static, "Sec", 80, 6, 13, 8,
   kChildVisible | kSsLeft | kWsGroup, "label of the seconds field"},
  {kIdFileRead, ControlClass::Button, "FILE READ", 101, 4, 47, 13,
   kChildVisible | kBsDefPushButton | kWsTabStop, "FILE READ button"},
  {kIdCodeClear, ControlClass::Button, "CODE CLEAR", 151, 59, 47, 13,
   kChildVisible | kBsDefPushButton | kWsTabStop, "CODE CLEAR button"},
  {kIdFileWrite, ControlClass::Button, "FILE WRITE", 152, 4, 47, 13,
   kChildVisible | kBsDefPushButton | kWsTabStop, "FILE WRITE button"},
  {kIdRadio378, ControlClass::Button, "378h", 155, 106, 32, 10,
   kChildVisible | kBsAutoRadioButton, "radio button 378h"},
  {kIdRadio278, ControlClass::Button, "278h", 155, 116, 32, 10,
   kChildVisible | kBsAutoRadioButton, "radio button 278h"},
  {kIdUnaddressed, ControlClass::Button, "LPT No", 153, 97, 44, 70,
   kChildVisible | kBsGroupBox, "the LPT No group"},
  {kIdRadioEtc, ControlClass::Button, "ETC", 155, 130, 32, 10,
   kChildVisible | kBsAutoRadioButton, "radio button ETC"},
}};
// clang-format on

const DialogTemplateDefinition kDialogTemplate = {
    "DIALOG1",
    kWsPopup | kWsVisible | kWsCaption | kWsSysMenu | kWsMinimizeBox | kDsModalFrame | kDsSetFont,
    0,
    0,
    0,
    0,
    207,
    191,
    kProgramName,
    9,
    0,
    0,
    1,
    u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
    0x0411,
};

const ControlDefinition* findControl(int id) {
  for (const ControlDefinition& control : kDialogControls) {
    if (control.id == id && id != kIdUnaddressed) return &control;
  }
  return nullptr;
}
