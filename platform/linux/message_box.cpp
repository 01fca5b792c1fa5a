// Message boxes of the Linux window: laid out as the Windows message box lays itself out, run
// in a nested loop so the dialog's timer ticks still arrive while one is open.
#include "platform/linux/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "front_end/dialog_services.h"
#include "platform/linux/dialog_widgets.h"
#include "platform/linux/fltk_dialog_host.h"
#include "platform/linux/text_conversion.h"

namespace {

// The text of a message box, drawn without FLTK's @-symbols so every character shows as is.
class BoxText : public Fl_Widget {
 public:
  BoxText(int x, int y, int w, int h, std::string text)
      : Fl_Widget(x, y, w, h), text_(std::move(text)) {}
  void draw() override {
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Message-box geometry in dialog units.
constexpr int kBoxButtonWidth = 50;
constexpr int kBoxButtonHeight = 14;
constexpr int kBoxMargin = 7;
constexpr int kBoxButtonGap = 4;

}  // namespace

// One message box and its nested loop.
class MessageBoxRun {
 public:
  MessageBoxRun(FltkDialogHost& host, bool owned, const char* text, const char* caption,
                std::uint32_t type)
      : host_(host), owned_(owned), yesNo_(type == kBoxYesNo) {
    std::string shown = cp932ToUtf8(text != nullptr ? text : "");
    const DialogFont& font = host.font_;
    BaseUnits units = host.units_;
    fl_font(font.face, font.pixelSize);
    int textWidth = 0;
    int textHeight = 0;
    fl_measure(shown.c_str(), textWidth, textHeight, 0);
    textHeight = std::max(textHeight, fl_height());

    int margin = dialogUnitsToPixels(kBoxMargin, units.x, 4);
    int buttonWidth = dialogUnitsToPixels(kBoxButtonWidth, units.x, 4);
    int buttonHeight = dialogUnitsToPixels(kBoxButtonHeight, units.y, 8);
    int gap = dialogUnitsToPixels(kBoxButtonGap, units.x, 4);
    int buttons = yesNo_ ? 2 : 1;
    int buttonsWidth = buttons * buttonWidth + (buttons - 1) * gap;
    int width = std::max(textWidth, buttonsWidth) + 2 * margin;
    int height = margin + textHeight + margin + buttonHeight + margin;
    int screenX, screenY, screenW, screenH;
    Fl::screen_work_area(screenX, screenY, screenW, screenH);

    window_ = new Fl_Double_Window(screenX + (screenW - width) / 2,
                                   screenY + (screenH - height) / 2, width, height);
    window_->copy_label(caption != nullptr ? caption : "");
    window_->xclass("ZekucodeBox");
    auto* textBox = new BoxText(margin, margin, width - 2 * margin, textHeight, shown);
    textBox->labelfont(font.face);
    textBox->labelsize(font.pixelSize);
    int buttonX = (width - buttonsWidth) / 2;
    int buttonY = height - margin - buttonHeight;
    first_ = makeButton(buttonX, buttonY, buttonWidth, buttonHeight, yesNo_ ? "Yes" : "OK",
                        yesNo_ ? kAnswerYes : kAnswerOk);
    if (yesNo_) {
      first_->shortcut('y');
      makeButton(buttonX + buttonWidth + gap, buttonY, buttonWidth, buttonHeight, "No", kAnswerNo)
          ->shortcut('n');
    }
    window_->end();
    window_->callback(onClose, this);
    if (owned_) window_->set_modal();
  }

  ~MessageBoxRun() { delete window_; }

  std::int32_t run() {
    FltkDialogHost* host = &host_;
    Fl_Window* previousTop = host->topBox_;
    ++host->openBoxes_;
    host->topBox_ = window_;
    window_->show();
    first_->take_focus();
    host->log("box %s %s", owned_ ? "owned" : "unowned", escaped().c_str());
    while (answer_ == 0) {
      if (host->ended_) {
        // The dialog ended under this box (Esc in the main window): the box goes with it.
        answer_ = yesNo_ ? kAnswerNo : kAnswerOk;
        break;
      }
      Fl::wait(kLoopWakeSeconds);
    }
    window_->hide();
    host->topBox_ = previousTop;
    --host->openBoxes_;
    host->log("box-closed %d", answer_);
    return answer_;
  }

 private:
  Fl_Button* makeButton(int x, int y, int w, int h, const char* text, std::int32_t answer) {
    auto* button = new PushButton(x, y, w, h);
    button->copy_label(text);
    button->labelfont(host_.font_.face);
    button->labelsize(host_.font_.pixelSize);
    button->callback(onButton, reinterpret_cast<void*>(static_cast<std::intptr_t>(answer)));
    return button;
  }

  static void onButton(Fl_Widget* button, void* answer) {
    auto* run = static_cast<MessageBoxRun*>(button->window()->user_data());
    run->answer(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(answer)));
  }

  // Esc and the Close command answer OK; a Yes/No box has neither, as on Windows.
  static void onClose(Fl_Widget*, void* data) {
    auto* run = static_cast<MessageBoxRun*>(data);
    if (!run->yesNo_) run->answer(kAnswerOk);
  }

  // Hiding the box also wakes the loop, whichever callback gave the answer.
  void answer(std::int32_t value) {
    answer_ = value;
    window_->hide();
  }

  std::string escaped() const {
    std::string out;
    for (const char* p = text(); *p != '\0'; ++p) {
      if (*p == '\n') {
        out += "\\n";
      } else if (*p == '\\') {
        out += "\\\\";
      } else {
        out += *p;
      }
    }
    return out;
  }
  const char* text() const { return static_cast<BoxText*>(window_->child(0))->text().c_str(); }

  FltkDialogHost& host_;
  bool owned_;
  bool yesNo_;
  Fl_Double_Window* window_ = nullptr;
  Fl_Button* first_ = nullptr;
  std::int32_t answer_ = 0;
};

std::int32_t runMessageBox(FltkDialogHost& host, bool owned, const char* text, const char* caption,
                           std::uint32_t type) {
  MessageBoxRun box(host, owned, text, caption, type);
  return box.run();
}
