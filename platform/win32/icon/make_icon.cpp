// Builds platform/win32/zekucode.ico from the pixel text zekucode_icon.txt: 16-colour images
// (4-bit DIBs with an AND mask), in the order the text gives them.
// Usage: make_icon ICON_TEXT OUTPUT_ICO
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/icon/icon_pixels.h"

namespace {

// Packs the pictures of the pixel text into one .ico, built in memory and written in one go. main
// reads the text, has encodeImage turn each picture into a bitmap, then lays out header, directory
// and image data. The images are encoded first because each directory entry states the size and
// offset of its data. put16 and put32 append the low byte first, as the format requires, whatever
// the host's byte order.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// BITMAPINFOHEADER, palette, XOR bitmap and AND mask, rows bottom-up and padded to 4 bytes.
std::vector<std::uint8_t> encodeImage(const IconPicture& picture) {
  const auto n = static_cast<std::uint32_t>(picture.size);
  // Two pixels share a byte in the XOR bitmap and eight in the mask, and each row is rounded up to
  // whole 4-byte groups. For n = 48 that gives 24 bytes, and 6 rounded up to 8.
  const std::uint32_t xorStride = (n / 2 + 3) / 4 * 4;
  const std::uint32_t andStride = ((n + 7) / 8 + 3) / 4 * 4;
  std::vector<std::uint8_t> out;
  put32(out, 40);
  put32(out, n);
  put32(out, 2 * n);  // the XOR and the AND bitmap together
  put16(out, 1);
  put16(out, 4);
  put32(out, 0);  // BI_RGB
  put32(out, (xorStride + andStride) * n);
  put32(out, 0);
  put32(out, 0);
  put32(out, 16);
  put32(out, 0);
  // Palette entries are stored blue, green, red, zero: 0x800000 becomes 00 00 80 00.
  for (std::uint32_t rgb : kIconPalette) {
    out.push_back(rgb & 0xFF);
    out.push_back((rgb >> 8) & 0xFF);
    out.push_back((rgb >> 16) & 0xFF);
    out.push_back(0);
  }
  for (std::uint32_t y = n; y-- > 0;) {
    std::vector<std::uint8_t> row(xorStride, 0);
    for (std::uint32_t x = 0; x < n; ++x) {
      int index = iconPaletteIndex(picture.rows[y][x]);
      if (index < 0) index = 0;  // masked out; black keeps the XOR neutral
      // The left pixel of a pair takes the high nibble: 'c' followed by '3' gives 0xC3.
      row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (std::uint32_t y = n; y-- > 0;) {
    std::vector<std::uint8_t> row(andStride, 0);
    for (std::uint32_t x = 0; x < n; ++x) {
      if (iconPaletteIndex(picture.rows[y][x]) < 0) {
        // A set mask bit lets the background through. Bit 7 is the leftmost pixel, so x = 10 sets
        // 0x20 in byte 1.
        row[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_icon ICON_TEXT OUTPUT_ICO\n";
    return 2;
  }
  std::vector<IconPicture> pictures;
  std::string error;
  if (!readIconFile(argv[1], pictures, error)) {
    std::cerr << "make_icon: " << error << "\n";
    return 1;
  }

  std::vector<std::vector<std::uint8_t>> images;
  for (const IconPicture& picture : pictures) images.push_back(encodeImage(picture));

  // ICONDIR, one ICONDIRENTRY per image, then the images.
  std::vector<std::uint8_t> ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, static_cast<std::uint32_t>(images.size()));
  // Data begins after the 6-byte header and one 16-byte entry per image: with two images the first
  // lies at 38.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // Width and height have one byte each; 256 is cut to 0, which the format reads as 256.
    ico.push_back(static_cast<std::uint8_t>(pictures[i].size));
    ico.push_back(static_cast<std::uint8_t>(pictures[i].size));
    ico.push_back(16);
    ico.push_back(0);
    put16(ico, 1);
    put16(ico, 4);
    put32(ico, static_cast<std::uint32_t>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());

  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  if (!out) {
    std::cerr << "make_icon: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
