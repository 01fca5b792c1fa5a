// The icon theme's PNGs made at build time: each holds, pixel for pixel, the picture of its
// size from the icon's pixel text (a larger size: a smaller picture scaled by a whole factor),
// transparent where the text says so.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/icon/icon_pixels.h"

namespace {

std::vector<IconPicture> iconPictures() {
  std::vector<IconPicture> pictures;
  std::string error;
  EXPECT_TRUE(readIconFile(ZEKUCODE_ICON_TEXT, pictures, error)) << error;
  return pictures;
}

TEST(IconFiles, EachPngIsThePictureOfItsSize) {
  const std::vector<IconPicture> pictures = iconPictures();
  // The theme's larger sizes are the largest picture whose size divides theirs, each pixel a
  // square of pixels.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string path = std::string(ZEKUCODE_ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/zekucode.png";
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << path << image.message;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0)
        << image.message;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(size));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(size));

    const IconPicture* picture = nullptr;
    for (const IconPicture& p : pictures) {
      if (size % p.size == 0 && (picture == nullptr || p.size > picture->size)) picture = &p;
    }
    ASSERT_NE(picture, nullptr);
    const auto factor = static_cast<std::size_t>(size / picture->size);
    int differing = 0;
    int transparent = 0;
    const auto side = static_cast<std::size_t>(size);
    for (std::size_t y = 0; y < side; ++y) {
      for (std::size_t x = 0; x < side; ++x) {
        std::uint8_t expected[4];
        const char pixel = picture->rows[y / factor][x / factor];
        iconPixelRgba(pixel, expected);
        const std::uint8_t* actual = &pixels[(y * side + x) * 4];
        transparent += actual[3] == 0;
        if (std::memcmp(expected, actual, 4) != 0 && ++differing <= 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << " of '" << pixel << "'";
        }
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(transparent, 0) << "the text's transparent border should stay transparent";
  }
}

}  // namespace
