// Makes the Linux icon files from the icon's pixel text at build time: a PNG of one size for
// the desktop's icon theme, or a C++ source with every size as RGBA bytes for the window's own
// icon. A size the text has no picture of is the largest picture whose size divides it, each
// pixel made a square of pixels: whole factors keep the pixel art's edges sharp.
// Usage: icon_export png ICON_TEXT SIZE OUTPUT_PNG
//        icon_export source ICON_TEXT OUTPUT_CPP
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/icon/icon_pixels.h"

namespace {

std::vector<std::uint8_t> rgbaPixels(const IconPicture& picture) {
  std::vector<std::uint8_t> pixels;
  const auto side = static_cast<std::size_t>(picture.size);
  pixels.reserve(side * side * 4);
  for (const std::string& row : picture.rows) {
    for (char pixel : row) {
      std::uint8_t rgba[4];
      iconPixelRgba(pixel, rgba);
      pixels.insert(pixels.end(), rgba, rgba + 4);
    }
  }
  return pixels;
}

// The picture at size (a whole multiple of its own), each pixel repeated in both directions.
IconPicture scaledByWholeFactor(const IconPicture& picture, int size) {
  const auto factor = static_cast<std::size_t>(size / picture.size);
  IconPicture scaled;
  scaled.size = size;
  for (const std::string& row : picture.rows) {
    std::string wide;
    for (char pixel : row) wide.append(factor, pixel);
    for (std::size_t i = 0; i < factor; ++i) scaled.rows.push_back(wide);
  }
  return scaled;
}

bool writePng(const IconPicture& picture, const char* path) {
  std::vector<std::uint8_t> pixels = rgbaPixels(picture);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.size);
  image.height = static_cast<png_uint_32>(picture.size);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr) == 0) {
    std::cerr << "icon_export: cannot write " << path << ": " << image.message << "\n";
    return false;
  }
  return true;
}

bool writeSource(const std::vector<IconPicture>& pictures, const char* path) {
  std::ofstream out(path);
  out << "// Made at build time from the icon's pixel text; not to be edited.\n"
         "#include \"platform/linux/window_icon.h\"\n\nnamespace {\n";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    out << "const unsigned char kImage" << i << "[] = {";
    std::vector<std::uint8_t> pixels = rgbaPixels(pictures[i]);
    for (std::size_t byte = 0; byte < pixels.size(); ++byte) {
      out << (byte % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(pixels[byte]) << ",";
    }
    out << "\n};\n";
  }
  out << "}  // namespace\n\nconst WindowIconImage kWindowIconImages[] = {\n";
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    out << "    {" << pictures[i].size << ", kImage" << i << "},\n";
  }
  out << "};\nconst int kWindowIconImageCount = " << pictures.size() << ";\n";
  out.close();
  if (!out) {
    std::cerr << "icon_export: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool png = argc == 5 && std::strcmp(argv[1], "png") == 0;
  const bool source = argc == 4 && std::strcmp(argv[1], "source") == 0;
  if (!png && !source) {
    std::cerr << "usage: icon_export png ICON_TEXT SIZE OUTPUT_PNG\n"
                 "       icon_export source ICON_TEXT OUTPUT_CPP\n";
    return 2;
  }
  std::vector<IconPicture> pictures;
  std::string error;
  if (!readIconFile(argv[2], pictures, error)) {
    std::cerr << "icon_export: " << error << "\n";
    return 1;
  }
  if (source) return writeSource(pictures, argv[3]) ? 0 : 1;

  const int size = std::atoi(argv[3]);
  const IconPicture* best = nullptr;
  for (const IconPicture& picture : pictures) {
    if (size > 0 && picture.size > 0 && size % picture.size == 0 &&
        (best == nullptr || picture.size > best->size)) {
      best = &picture;
    }
  }
  if (best == nullptr) {
    std::cerr << "icon_export: " << argv[2] << " has no image whose size divides " << argv[3]
              << "\n";
    return 1;
  }
  return writePng(scaledByWholeFactor(*best, size), argv[4]) ? 0 : 1;
}
