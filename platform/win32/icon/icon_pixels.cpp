// Reading the icon's pixel text.
#include "platform/win32/icon/icon_pixels.h"

#include <fstream>

// Turns the icon's text into checked pictures, and its characters into palette indices or colours.
// readIconFile opens the file and hands the stream to readIconPictures, which starts a picture at
// each "image N" line and adds the rows below it to the last one begun. Rows are tested with the
// same iconPaletteIndex that decodes them later.
int iconPaletteIndex(char pixel) {
  if (pixel >= '0' && pixel <= '9') return pixel - '0';
  if (pixel >= 'a' && pixel <= 'f') return pixel - 'a' + 10;
  return -1;
}

void iconPixelRgba(char pixel, std::uint8_t rgba[4]) {
  const int index = iconPaletteIndex(pixel);
  if (index < 0) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    return;
  }
  const std::uint32_t rgb = kIconPalette[index];
  rgba[0] = static_cast<std::uint8_t>(rgb >> 16);
  rgba[1] = static_cast<std::uint8_t>(rgb >> 8);
  rgba[2] = static_cast<std::uint8_t>(rgb);
  rgba[3] = 0xFF;
}

bool readIconPictures(std::istream& in, std::vector<IconPicture>& pictures, std::string& error) {
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Skipped lines are still counted, so the number in a message is the one an editor shows.
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("image ", 0) == 0) {
      IconPicture picture;
      picture.size = std::stoi(line.substr(6));
      pictures.push_back(picture);
      continue;
    }
    // A row needs a picture to join and exactly N characters; encodeImage indexes each row up to N
    // without looking.
    if (pictures.empty() || static_cast<int>(line.size()) != pictures.back().size) {
      error = "line " + std::to_string(lineNumber) + ": not a row of the current image";
      return false;
    }
    for (char c : line) {
      if (c != '.' && iconPaletteIndex(c) < 0) {
        error = "line " + std::to_string(lineNumber) + ": unknown pixel '" + c + "'";
        return false;
      }
    }
    pictures.back().rows.push_back(line);
  }
  // A picture ends only where the next begins, so its rows are counted after the whole text is
  // read.
  for (const IconPicture& picture : pictures) {
    if (static_cast<int>(picture.rows.size()) != picture.size) {
      error = "an image of size " + std::to_string(picture.size) + " has " +
              std::to_string(picture.rows.size()) + " rows";
      return false;
    }
  }
  if (pictures.empty()) error = "no image";
  return !pictures.empty();
}

bool readIconFile(const char* path, std::vector<IconPicture>& pictures, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = std::string("cannot read ") + path;
    return false;
  }
  if (!readIconPictures(in, pictures, error)) {
    error = std::string(path) + ": " + error;
    return false;
  }
  return true;
}
