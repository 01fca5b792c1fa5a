// Choosing and measuring the dialog font; dialog units to pixels.
#include "platform/linux/dialog_layout.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cmath>
#include <cstring>

namespace {

constexpr int kPointsPerInch = 72;
constexpr float kDefaultDpi = 96.0f;
// The face names fontconfig lists for the IPA gothic fonts, English and Japanese; FLTK names a
// font by one of them, after a style character.
constexpr const char* kGothicFaces[] = {
    "IPAPGothic",
    "IPA P\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",  // IPA Pゴシック
    "IPAGothic",
    "IPA\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",  // IPAゴシック
};
constexpr const char* kMarkFace = "FreeSans";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kLetterCount = 52;

// Fl::set_fonts numbers every installed face from FL_FREE_FONT on; a regular face's name
// starts with a blank.
bool findInstalledFace(const char* face, int faceCount, Fl_Font& found) {
  for (int i = FL_FREE_FONT; i < faceCount; ++i) {
    const char* name = Fl::get_font(static_cast<Fl_Font>(i));
    if (name != nullptr && name[0] == ' ' && std::strcmp(name + 1, face) == 0) {
      found = static_cast<Fl_Font>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

int dialogUnitsToPixels(int units, int base, int divisor) {
  long long product = static_cast<long long>(units) * base;
  long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

PixelRect controlRect(const ControlDefinition& control, BaseUnits units) {
  return {dialogUnitsToPixels(control.x, units.x, 4), dialogUnitsToPixels(control.y, units.y, 8),
          dialogUnitsToPixels(control.width, units.x, 4),
          dialogUnitsToPixels(control.height, units.y, 8)};
}

PixelRect dialogRect(const DialogTemplateDefinition& dialog, BaseUnits units) {
  return {dialogUnitsToPixels(dialog.x, units.x, 4), dialogUnitsToPixels(dialog.y, units.y, 8),
          dialogUnitsToPixels(dialog.width, units.x, 4),
          dialogUnitsToPixels(dialog.height, units.y, 8)};
}

DialogFont chooseDialogFont(int pointSize) {
  float horizontalDpi = 0.0f;
  float verticalDpi = 0.0f;
  Fl::screen_dpi(horizontalDpi, verticalDpi);
  float dpi = verticalDpi > 1.0f ? std::round(verticalDpi) : kDefaultDpi;
  int pixelSize =
      static_cast<int>(std::lround(static_cast<float>(pointSize) * dpi / kPointsPerInch));

  int faceCount = Fl::set_fonts(nullptr);
  DialogFont font{FL_HELVETICA, pixelSize, "sans", FL_HELVETICA};
  for (const char* face : kGothicFaces) {
    if (findInstalledFace(face, faceCount, font.face)) {
      font.name = face;
      break;
    }
  }
  if (!findInstalledFace(kMarkFace, faceCount, font.markFace)) font.markFace = font.face;
  return font;
}

BaseUnits measureBaseUnits(const DialogFont& font) {
  fl_font(font.face, font.pixelSize);
  int width = static_cast<int>(std::lround(fl_width(kLetters, kLetterCount)));
  return {(width + kLetterCount / 2) / kLetterCount, fl_height()};
}
