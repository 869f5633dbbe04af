// The platform layer of pathdemo (SDL2 and SDL2_ttf behind it): window,
// renderer, font, input, clock, seed. The drawing primitives of draw.h draw
// on the surface opened here, a window's or an off-screen one.
#ifndef PATHDEMO_PLATFORM_H
#define PATHDEMO_PLATFORM_H

#include <cstdint>
#include <string>

#include "demo/demo_state.h"

// Video and font subsystems. SDL's own signal handlers stay off: the
// program installs its own. False with a message in *error on failure.
bool Platform_Init(std::string* error);

// Finds and opens the panel font. The message names the Debian package
// to install when no font is found.
bool Platform_LoadFont(std::string* error);

// The centred, fixed-size window with its vsync'd renderer.
bool Platform_OpenWindow(const char* title, int32_t width, int32_t height, std::string* error);

// An off-screen software renderer over a width x height surface instead of
// a window; needs no display.
bool Platform_OpenOffscreen(int32_t width, int32_t height, std::string* error);

// Packed colour of a pixel of the off-screen surface (-1 outside it).
int32_t Platform_ReadPixel(int32_t x, int32_t y);
// Writes the off-screen surface as a BMP file.
bool Platform_SaveOffscreen(const char* path);

void Platform_DrainEvents();
void Platform_Present();
void Platform_Poll(DemoInput* input);

int64_t Platform_NowMs();
uint32_t Platform_TimeSeed();

// Releases everything opened above; safe to call more than once.
void Platform_Shutdown();

#endif
