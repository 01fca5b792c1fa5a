// The program's icon as pixel text (zekucode_icon.txt): the one source every icon file is
// made from, the Windows .ico as well as the PNGs and the Linux window's icon.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// The 16 standard Windows colours, as 0xRRGGBB; the text names them by index.
inline constexpr std::uint32_t kIconPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

struct IconPicture {
  int size = 0;                   // width and height
  std::vector<std::string> rows;  // top row first, one character per pixel
};

// '0'-'9' and 'a'-'f' give the palette index; '.' (transparent) and anything else give -1.
int iconPaletteIndex(char pixel);

// The pixel as red, green, blue and alpha bytes; transparent is all zero.
void iconPixelRgba(char pixel, std::uint8_t rgba[4]);

// Reads every "image N" block of the text, in order. False, with a message that names the
// line, for a text that is not a well-formed picture list.
bool readIconPictures(std::istream& in, std::vector<IconPicture>& pictures, std::string& error);
// The same from the file at path; the message names the file.
bool readIconFile(const char* path, std::vector<IconPicture>& pictures, std::string& error);
