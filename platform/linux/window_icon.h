// The program's icon on the Linux window, in every size of the icon's pixel text; the pixels
// are made from that text at build time.
#pragma once

class Fl_Window;

struct WindowIconImage {
  int size;                   // width and height
  const unsigned char* rgba;  // size * size pixels, top row first, 4 bytes each
};

extern const WindowIconImage kWindowIconImages[];
extern const int kWindowIconImageCount;

// Hands every size to the window (before it is shown); the window manager picks one.
void setWindowIcon(Fl_Window& window);
