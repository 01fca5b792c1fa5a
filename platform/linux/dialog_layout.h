// Dialog units to pixels for the FLTK window: the dialog font is chosen and measured the way
// the dialog manager measures it, and every rectangle of the control table is scaled by it.
#pragma once

#include <FL/Enumerations.H>

#include <string>

#include "front_end/dialog_template.h"

// Horizontal: the average width of the 52 letters; vertical: the character height.
struct BaseUnits {
  int x;
  int y;
};

struct PixelRect {
  int x;
  int y;
  int w;
  int h;
};

struct DialogFont {
  Fl_Font face;
  int pixelSize;
  std::string name;  // the face FLTK opened, for the record
  // For the code field's line-break marks, which the gothic faces have no glyphs for.
  Fl_Font markFace;
};

// MulDiv(units, base, divisor): rounded to the nearest pixel.
int dialogUnitsToPixels(int units, int base, int divisor);
PixelRect controlRect(const ControlDefinition& control, BaseUnits units);
// The client area of the dialog.
PixelRect dialogRect(const DialogTemplateDefinition& dialog, BaseUnits units);

// Needs the display. A Japanese gothic face when one is installed (IPA P Gothic, then IPA
// Gothic), else FLTK's sans; pointSize at the screen's DPI (96 when it reports none). The
// marks' face is FreeSans when installed, else the dialog face.
DialogFont chooseDialogFont(int pointSize);
BaseUnits measureBaseUnits(const DialogFont& font);
