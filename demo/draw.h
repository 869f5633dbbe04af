// Drawing primitives of pathdemo, implemented by the platform layer over
// whatever surface is current (the window's renderer, or an off-screen one
// in tests). Colours are packed as red + green * 256 + blue * 65536.
#ifndef PATHDEMO_DRAW_H
#define PATHDEMO_DRAW_H

#include <cstdint>

#include "demo/maze_image.h"

// The whole surface in one colour.
void draw_clear(int32_t color);
// Pixels x..x+w-1 by y..y+h-1.
void draw_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t color);
// A disc fitting x-r..x+r by y-r..y+r (2r+1 pixels across).
void draw_circle(int32_t x, int32_t y, int32_t r, int32_t color);
// 1 pixel wide, both end pixels included.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);
void draw_pixel(int32_t x, int32_t y, int32_t color);
// Top-left corner at (x, y), on an opaque black box behind the glyphs.
void draw_text(int32_t x, int32_t y, const char* text, int32_t color);
// Unscaled and opaque; nothing for an empty image.
void draw_image(int32_t x, int32_t y, const MazeImage& image);
// kCursorSide x kCursorSide sprite; its black pixels are not drawn.
void draw_sprite(int32_t x, int32_t y, const int32_t* pixels);

#endif
