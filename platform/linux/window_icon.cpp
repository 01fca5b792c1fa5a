// The window's icon from the pixels made at build time.
#include "platform/linux/window_icon.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <vector>

void setWindowIcon(Fl_Window& window) {
  constexpr int kRgbaDepth = 4;
  std::vector<std::unique_ptr<Fl_RGB_Image>> images;
  std::vector<const Fl_RGB_Image*> list;
  for (int i = 0; i < kWindowIconImageCount; ++i) {
    const WindowIconImage& icon = kWindowIconImages[i];
    images.push_back(std::make_unique<Fl_RGB_Image>(icon.rgba, icon.size, icon.size, kRgbaDepth));
    list.push_back(images.back().get());
  }
  // The window keeps copies of the images.
  window.icons(list.data(), static_cast<int>(list.size()));
}
