// The platform layer of pathdemo: window, renderer, font, input, clock,
// seed and image decoding. The drawing primitives of draw.h draw on the
// surface opened here, a window's or an off-screen one. Two
// implementations: platform_sdl.cpp with maze_bmp.cpp (SDL2, SDL2_ttf),
// and platform_null.cpp (no window, nothing drawn, no decoder) for the
// logic tests.
#ifndef PATHDEMO_PLATFORM_H
#define PATHDEMO_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "demo/demo_state.h"

// Video and font subsystems. SDL's own signal handlers stay off: the
// program installs its own. False with a message in *error on failure.
bool platform_init(std::string* error);

// Finds and opens the panel font. The message names the Debian package
// to install when no font is found.
bool platform_load_font(std::string* error);

// The centred, fixed-size window with its vsync'd renderer.
bool platform_open_window(const char* title, int32_t width, int32_t height, std::string* error);

// An off-screen software renderer over a width x height surface instead of
// a window; needs no display.
bool platform_open_offscreen(int32_t width, int32_t height, std::string* error);

// Packed colour of a pixel of the off-screen surface (-1 outside it).
int32_t platform_read_pixel(int32_t x, int32_t y);
// Writes the off-screen surface as a BMP file.
bool platform_save_offscreen(const char* path);

void platform_drain_events();
void platform_present();
void platform_poll(DemoInput* input);

// Decodes a BMP held in memory. Pixels beyond max_width columns or
// max_height rows are dropped (they would never be seen or become walls).
// On any failure (truncated, corrupt, unsupported, absurd dimensions) the
// image is left empty and the result is false. Any bytes are safe input.
bool platform_decode_bmp(const void* data, size_t size, int32_t max_width, int32_t max_height,
                         MazeImage* out);

int64_t platform_now_ms();
uint32_t platform_time_seed();

// Releases everything opened above; safe to call more than once.
void platform_shutdown();

#endif
