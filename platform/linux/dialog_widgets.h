// FLTK widgets that behave as the Windows dialog's controls do: a push button that Enter
// presses while it has the focus, and the "LPT No" group frame.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Widget.H>

bool isEnterKey(int key);
// Shift, Ctrl, Alt or Meta held with the key of the event.
bool hasModifier();

class PushButton : public Fl_Button {
 public:
  PushButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}
  int handle(int event) override;
};

// An etched frame with its caption set into the top line. It takes no events, so clicks reach
// the radio buttons inside it.
class GroupFrame : public Fl_Widget {
 public:
  GroupFrame(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
  int handle(int) override { return 0; }
  void draw() override;
};
