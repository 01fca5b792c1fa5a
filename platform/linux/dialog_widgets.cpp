// The push button and the group frame of the Linux window.
#include "platform/linux/dialog_widgets.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

// Supplies the key tests and the two widgets' own behaviour: Enter runs a focused button's
// callback directly, and everything else goes on to Fl_Button.
bool isEnterKey(int key) {
  return key == FL_Enter || key == FL_KP_Enter;
}

bool hasModifier() {
  return Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT | FL_META) != 0;
}

int PushButton::handle(int event) {
  if (event == FL_KEYBOARD && Fl::focus() == this && isEnterKey(Fl::event_key()) &&
      !hasModifier()) {
    do_callback();
    return 1;
  }
  return Fl_Button::handle(event);
}

void GroupFrame::draw() {
  fl_font(labelfont(), labelsize());
  int textHeight = fl_height();
  // The frame's top line runs through the middle of the caption. With a text height of 16 it lies
  // 8 pixels down, and the caption's background is painted over it.
  int lineY = y() + textHeight / 2;
  fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), color());
  if (label() == nullptr || label()[0] == '\0') return;
  int textWidth = static_cast<int>(fl_width(label()));
  int textX = x() + textHeight / 2 + 2;
  fl_color(parent() != nullptr ? parent()->color() : FL_BACKGROUND_COLOR);
  fl_rectf(textX - 2, y(), textWidth + 4, textHeight);
  fl_color(labelcolor());
  fl_draw(label(), textX, y() + textHeight - fl_descent());
}
