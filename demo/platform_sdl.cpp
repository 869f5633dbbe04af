// The SDL platform: with the BMP decoder (maze_bmp.cpp), the only file of
// the demo that talks to SDL.
#include <SDL.h>
#include <SDL_ttf.h>

#ifdef PATHDEMO_HAVE_X11
#include <SDL_syswm.h>
#endif

#ifdef PATHDEMO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <cstring>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "demo/draw.h"
#include "demo/platform.h"

namespace {

constexpr const char* kDebianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontPoints = 14;
constexpr int kPanelLineSpacing = 20;
// When this many texts are cached, text_texture empties the whole cache, so texts that keep
// changing cannot pile up textures.
constexpr size_t kTextCacheLimit = 256;
// Refresh rate assumed when the display does not tell.
constexpr int kDefaultRefreshHz = 60;

// The cache owns the texture; the size is stored so that a hit can be drawn without asking SDL for
// it.
struct CachedText {
  SDL_Texture* texture;
  int w;
  int h;
};

// The handles here are owned and released by close_surface and platform_shutdown. The renderer
// belongs to either the window or the off-screen surface, and at most one of those two is set.
struct PlatformState {
  bool sdl_up = false;
  bool ttf_up = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* offscreen = nullptr;
  TTF_Font* font = nullptr;
  double frame_period_ms = 1000.0 / kDefaultRefreshHz;
  double last_present_ms = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool mouse_moved = false;
  std::unordered_map<std::string, CachedText> texts;
  SDL_Texture* maze_texture = nullptr;
  // Kept only for comparison with the address of the image being drawn, never read through.
  const void* maze_data = nullptr;
  int32_t maze_w = 0;
  int32_t maze_h = 0;
  SDL_Texture* sprite_texture = nullptr;
  std::vector<int32_t> sprite_pixels;
  // Scratch buffers for lines and circles, kept between calls so that their memory is reused.
  std::vector<SDL_Point> points;
  std::vector<SDL_Rect> spans;
};

PlatformState g_platform;

// Fractional milliseconds, which frame pacing needs: a 60 Hz period is about 16.67 ms and whole
// milliseconds would drift.
double precise_now_ms() {
  static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 / frequency;
}

// Unpacks red from the low byte, then green, then blue: 0xFF0000 sets 0, 0, 255, which is blue.
// Alpha is fully opaque.
void set_color(int32_t color) {
  SDL_SetRenderDrawColor(g_platform.renderer, static_cast<Uint8>(color & 0xFF),
                         static_cast<Uint8>((color >> 8) & 0xFF), static_cast<Uint8>((color >> 16) & 0xFF),
                         255);
}

// Textures belong to the renderer that made them, so they must go before it does. Resetting the
// cached sources makes the next draw build them again for the new renderer.
void drop_textures() {
  for (auto& entry : g_platform.texts) SDL_DestroyTexture(entry.second.texture);
  g_platform.texts.clear();
  if (g_platform.maze_texture) SDL_DestroyTexture(g_platform.maze_texture);
  g_platform.maze_texture = nullptr;
  g_platform.maze_data = nullptr;
  if (g_platform.sprite_texture) SDL_DestroyTexture(g_platform.sprite_texture);
  g_platform.sprite_texture = nullptr;
  g_platform.sprite_pixels.clear();
}

// The order matters: textures first, then the renderer, then the window or surface it draws on.
// Each pointer is cleared after release, so a second call finds nothing to do.
void close_surface() {
  drop_textures();
  if (g_platform.renderer) SDL_DestroyRenderer(g_platform.renderer);
  g_platform.renderer = nullptr;
  if (g_platform.window) SDL_DestroyWindow(g_platform.window);
  g_platform.window = nullptr;
  if (g_platform.offscreen) SDL_FreeSurface(g_platform.offscreen);
  g_platform.offscreen = nullptr;
}

// Tries the fixed path first, opening the file only to see that it can be read, then fontconfig
// when built in. An empty result means no font was found.
std::string find_font_file() {
  if (FILE* f = std::fopen(kDebianFont, "rb")) {
    std::fclose(f);
    return kDebianFont;
  }
  std::string found;
#ifdef PATHDEMO_HAVE_FONTCONFIG
  if (FcInit()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    // FcFontMatch expects a pattern that has been through both the configuration and the default
    // substitutions.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // Only DejaVu Sans itself: fontconfig would happily offer anything.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(family), "DejaVu Sans") == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // The string belongs to the match, so it is copied before the match is destroyed below.
      found = reinterpret_cast<const char*>(file);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }
#endif
  return found;
}

// A title bar with its menu and close box but no minimise or maximise box:
// SDL has no say in that, the window manager reads it from the Motif hints.
void limit_window_buttons(SDL_Window* window) {
#if defined(PATHDEMO_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks the version in this structure and refuses the query when it is not filled in.
  SDL_VERSION(&info.version);
  // On other window systems, Wayland for example, there is no X11 property to set and the window
  // keeps its usual buttons.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  Atom hints_atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  if (hints_atom == None) return;
  enum : unsigned long { kFunctions = 1, kDecorations = 2 };
  enum : unsigned long { kFuncMove = 4, kFuncClose = 32 };
  enum : unsigned long { kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16 };
  // The five fields are flags, functions, decorations, input mode and status; the flags say which
  // of the others count. Here they come to 3, 36, 26, 0 and 0. Xlib takes 32-bit format properties
  // as C longs, even where a long has 64 bits, hence the element type.
  unsigned long hints[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose,
                            kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
  XChangeProperty(display, info.info.x11.window, hints_atom, hints_atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  // Sends the request now, so that it does not wait in Xlib's buffer while the window is about to
  // be shown.
  XFlush(display);
#else
  (void)window;
#endif
}

// Outer edge of a window of `outer` pixels centred on a screen of `screen`;
// a window larger than the screen sits at its top or left edge.
int centred_edge(int screen, int outer) { return (screen - (screen < outer ? screen : outer)) / 2; }

// Collects points into g_platform.points without clearing it or drawing; draw_line does both.
// Pixels outside the surface are dropped one by one, not by moving the ends, so the visible part
// keeps its exact course, though the loop still walks the full length.
void plot_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Bresenham with both ends, so every renderer gives the same pixels.
  int64_t dx = x2 > x1 ? int64_t{x2} - x1 : int64_t{x1} - x2;
  // Held as zero or negative, so that err can be the plain sum dx + dy. The 64-bit type keeps
  // differences between distant coordinates from overflowing.
  int64_t dy = y2 > y1 ? int64_t{y1} - y2 : int64_t{y2} - y1;
  int32_t sx = x1 < x2 ? 1 : -1;
  int32_t sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  int32_t x = x1;
  int32_t y = y1;
  for (;;) {
    if (x >= 0 && y >= 0 && x < g_platform.width && y < g_platform.height) {
      g_platform.points.push_back(SDL_Point{x, y});
    }
    // Tested after plotting, so a line whose ends coincide still gives one pixel.
    if (x == x2 && y == y2) break;
    // Both tests use the same e2, so one turn may step in x, y or both. From (0, 0) to (3, 1), dx
    // is 3, dy is -1 and err starts at 2; the points are (0, 0), (1, 0), (2, 1) and (3, 1).
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Returns a texture still owned by the cache, to be used before the next call, which may empty it.
// Null means the text could not be rendered; failures are not cached, so the next draw tries
// again.
SDL_Texture* text_texture(const char* text, int32_t color, int* w, int* h) {
  // Colour is part of the key because it is baked into the texture: "S" in white is stored as
  // "16777215:S".
  std::string key = std::to_string(color) + ":" + text;
  auto it = g_platform.texts.find(key);
  if (it != g_platform.texts.end()) {
    *w = it->second.w;
    *h = it->second.h;
    return it->second.texture;
  }
  // Emptied before the new texture is made, so the one returned is not among those destroyed.
  if (g_platform.texts.size() >= kTextCacheLimit) {
    for (auto& entry : g_platform.texts) SDL_DestroyTexture(entry.second.texture);
    g_platform.texts.clear();
  }
  SDL_Color fg{static_cast<Uint8>(color & 0xFF), static_cast<Uint8>((color >> 8) & 0xFF),
               static_cast<Uint8>((color >> 16) & 0xFF), 255};
  SDL_Color bg{0, 0, 0, 255};
  // Shaded rendering fills the text's rectangle with the background colour, so new text covers
  // what was drawn beneath it.
  SDL_Surface* surface = TTF_RenderUTF8_Shaded(g_platform.font, text, fg, bg);
  if (!surface) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(g_platform.renderer, surface);
  *w = surface->w;
  *h = surface->h;
  SDL_FreeSurface(surface);
  if (!texture) return nullptr;
  g_platform.texts[key] = CachedText{texture, *w, *h};
  return texture;
}

}  // namespace

// Each subsystem has its own flag, so a repeated call starts only what is not yet up. If the font
// library fails, SDL stays marked as running and platform_shutdown still closes it.
bool platform_init(std::string* error) {
  // Set before SDL_Init, because SDL looks at this hint when it starts its event handling.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  if (!g_platform.sdl_up) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      *error = std::string("cannot initialise SDL video: ") + SDL_GetError();
      return false;
    }
    g_platform.sdl_up = true;
  }
  if (!g_platform.ttf_up) {
    if (TTF_Init() != 0) {
      *error = std::string("cannot initialise SDL_ttf: ") + TTF_GetError();
      return false;
    }
    g_platform.ttf_up = true;
  }
  return true;
}

// Needs platform_init first. Tries sizes from 14 points down to 8 and keeps the first whose height
// fits a 20-pixel panel line. A file that cannot be opened ends the search at once.
bool platform_load_font(std::string* error) {
  if (g_platform.font) return true;
  std::string file = find_font_file();
  if (file.empty()) {
    *error = "no DejaVu Sans font found (looked for " + std::string(kDebianFont) +
             " and through fontconfig); install the Debian package fonts-dejavu-core";
    return false;
  }
  for (int points = kFontPoints; points >= 8; --points) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), points);
    if (!font) {
      *error = "cannot open font " + file + ": " + TTF_GetError();
      return false;
    }
    if (TTF_FontHeight(font) <= kPanelLineSpacing) {
      g_platform.font = font;
      return true;
    }
    TTF_CloseFont(font);
  }
  *error = "font " + file + " has no size that fits the panel's 20-pixel lines";
  return false;
}

bool platform_open_window(const char* title, int32_t width, int32_t height, std::string* error) {
  // Whatever surface was open is released first, so after a failure below there is none, and the
  // drawing calls do nothing.
  close_surface();
  // Without a display SDL may fall back to a driver that shows nothing;
  // that is only wanted when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
       std::strcmp(driver, "evdev") == 0) &&
      !SDL_getenv("SDL_VIDEODRIVER")) {
    *error = std::string("no display to open the window on (SDL fell back to the \"") + driver +
             "\" video driver); run it inside a desktop session or set DISPLAY";
    return false;
  }
  // Preset to the window's own size, so that if the display query leaves it untouched, the window
  // is placed at (0, 0).
  SDL_Rect screen{0, 0, width, height};
  SDL_GetDisplayBounds(0, &screen);
  // The frame's size is known only once the window is shown: place it as
  // if it had none, then correct for the frame the window manager added.
  int x = screen.x + centred_edge(screen.w, width);
  int y = screen.y + centred_edge(screen.h, height);
  // Created hidden, so that its size limits and button hints are in place before it appears.
  SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN);
  if (!window) {
    *error = std::string("cannot create the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowResizable(window, SDL_FALSE);
  SDL_SetWindowMinimumSize(window, width, height);
  SDL_SetWindowMaximumSize(window, width, height);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  // The software renderer is the last resort; it need not wait for the display, which
  // platform_present makes up for.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    *error = std::string("cannot create the renderer: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    return false;
  }
  SDL_DisplayMode mode;
  int refresh = kDefaultRefreshHz;
  // A rate of 0 means the display does not tell; that and other values below 20 leave the default
  // of 60, a period of about 16.67 ms.
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 20) refresh = mode.refresh_rate;
  g_platform.frame_period_ms = 1000.0 / refresh;
  // After the renderer: making it may recreate the window and its hints.
  limit_window_buttons(window);
  SDL_ShowWindow(window);
  int top = 0, left = 0, bottom = 0, right = 0;
  // Skipped when the borders are unknown or all zero, as the first placement then stands. With a
  // 1080-pixel screen, a 1024-pixel window and a 30-pixel title bar, the frame starts at 13 and
  // the client area at 43.
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
      (top | left | bottom | right) != 0) {
    // SDL positions the client area; the formula places the outer frame.
    SDL_SetWindowPosition(window, screen.x + centred_edge(screen.w, width + left + right) + left,
                          screen.y + centred_edge(screen.h, height + top + bottom) + top);
  }
  // Stored only once everything has succeeded, so the shared state never holds a window without
  // its renderer.
  g_platform.window = window;
  g_platform.renderer = renderer;
  g_platform.width = width;
  g_platform.height = height;
  g_platform.mouse_moved = false;
  return true;
}

bool platform_open_offscreen(int32_t width, int32_t height, std::string* error) {
  close_surface();
  // Four bytes per pixel, which platform_read_pixel relies on when it computes a pixel's address.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  if (!surface) {
    *error = std::string("cannot create the off-screen surface: ") + SDL_GetError();
    return false;
  }
  // This renderer draws straight into the surface, so the surface must outlive it.
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    *error = std::string("cannot create the software renderer: ") + SDL_GetError();
    SDL_FreeSurface(surface);
    return false;
  }
  g_platform.offscreen = surface;
  g_platform.renderer = renderer;
  g_platform.frame_period_ms = 0;  // nothing to wait for
  g_platform.width = width;
  g_platform.height = height;
  return true;
}

int32_t platform_read_pixel(int32_t x, int32_t y) {
  SDL_Surface* s = g_platform.offscreen;
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return -1;
  // SDL may queue drawing commands; without the flush, the surface could still lack what was just
  // drawn.
  SDL_RenderFlush(g_platform.renderer);
  // Rows are stepped by the pitch, which may include padding beyond the pixels.
  const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
  uint32_t value;
  std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
  Uint8 r, g, b;
  SDL_GetRGB(value, s->format, &r, &g, &b);
  return r + g * 256 + b * 65536;
}

bool platform_save_offscreen(const char* path) {
  if (!g_platform.offscreen) return false;
  SDL_RenderFlush(g_platform.renderer);
  return SDL_SaveBMP(g_platform.offscreen, path) == 0;
}

void platform_drain_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Only used to keep the mouse at (0, 0) until it first moves.
    if (event.type == SDL_MOUSEMOTION) g_platform.mouse_moved = true;
  }
}

void platform_present() {
  if (!g_platform.renderer) return;
  SDL_RenderPresent(g_platform.renderer);
  // A renderer that says it waits for the refresh may not (no vblank under
  // a virtual X server, a software fallback): never run faster than the
  // display, or the loop would spin a core for nothing.
  if (g_platform.frame_period_ms > 0) {
    double now = precise_now_ms();
    // The half millisecond of slack keeps a renderer that does wait for the refresh from being
    // delayed again over small timing noise. At 60 Hz, after a present at 100 ms, the next is due
    // at about 116.17; arriving at 110 waits 6 ms.
    double due = g_platform.last_present_ms + g_platform.frame_period_ms - 0.5;
    if (now < due) {
      SDL_Delay(static_cast<Uint32>(due - now));
      // Read again because the delay can overrun. The next period counts from the real time, so a
      // late frame is not followed by a burst of short ones.
      now = precise_now_ms();
    }
    g_platform.last_present_ms = now;
  }
}

void platform_poll(DemoInput* input) {
  *input = DemoInput{};
  // Refreshes the keyboard and mouse state but leaves the events queued, so platform_drain_events
  // can still see the mouse motion.
  SDL_PumpEvents();
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  struct Mapping {
    SDL_Scancode sdl;
    int32_t code;
  };
  // Translates SDL scan codes into the codes that index key_down. A key without a row here is
  // never reported as down.
  static const Mapping kKeys[] = {{SDL_SCANCODE_ESCAPE, kKeyEsc},
                                  {SDL_SCANCODE_S, kKeyS},
                                  {SDL_SCANCODE_SPACE, kKeySpace},
                                  {SDL_SCANCODE_F1, kKeyF1},
                                  {SDL_SCANCODE_F2, kKeyF2}};
  for (const Mapping& m : kKeys) {
    if (m.sdl < count && keys[m.sdl]) input->key_down[m.code] = true;
  }
  int x = 0, y = 0;
  Uint32 buttons = SDL_GetMouseState(&x, &y);
  input->left_button = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  input->right_button = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
  // The flag is set in platform_drain_events, so the position depends on that being called; the
  // buttons are reported either way.
  if (g_platform.mouse_moved) {
    // Clamped to the surface: a width of 1324 gives 0 to 1323, even if SDL reports a point outside
    // it.
    input->mouse_x = x < 0 ? 0 : (x >= g_platform.width ? g_platform.width - 1 : x);
    input->mouse_y = y < 0 ? 0 : (y >= g_platform.height ? g_platform.height - 1 : y);
  }
}

int64_t platform_now_ms() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  uint64_t ticks = SDL_GetPerformanceCounter();
  // Whole seconds and the remainder are converted apart, because ticks * 1000 could overflow much
  // sooner. At 1000000000 ticks per second, 2500000000 ticks give 2000 + 500 = 2500 ms.
  return static_cast<int64_t>(ticks / frequency * 1000 + ticks % frequency * 1000 / frequency);
}

uint32_t platform_time_seed() {
  // The shift moves the seconds above the fastest-changing counter bits, and the fold below brings
  // the upper half into the 32 bits returned.
  uint64_t mix = SDL_GetPerformanceCounter() ^ (static_cast<uint64_t>(std::time(nullptr)) << 20);
  return static_cast<uint32_t>(mix ^ (mix >> 32));
}

// Closes in the reverse order of opening: the font must go before TTF_Quit, and the renderer and
// window before SDL_Quit. The cleared pointers and flags make a repeated call do nothing.
void platform_shutdown() {
  close_surface();
  if (g_platform.font) TTF_CloseFont(g_platform.font);
  g_platform.font = nullptr;
  if (g_platform.ttf_up) TTF_Quit();
  g_platform.ttf_up = false;
  if (g_platform.sdl_up) SDL_Quit();
  g_platform.sdl_up = false;
}

// Drawing primitives.

void draw_clear(int32_t color) {
  if (!g_platform.renderer) return;
  set_color(color);
  SDL_RenderClear(g_platform.renderer);
}

void draw_box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t color) {
  if (!g_platform.renderer || w <= 0 || h <= 0) return;
  set_color(color);
  SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(g_platform.renderer, &rect);
}

void draw_circle(int32_t x, int32_t y, int32_t r, int32_t color) {
  if (!g_platform.renderer || r < 0) return;
  // Spans of the disc x^2 + y^2 <= (r + 1/2)^2: 2r + 1 pixels across.
  g_platform.spans.clear();
  // (r + 1/2)^2 is r^2 + r + 1/4, and the quarter can be dropped because the sums compared are
  // whole numbers. For r = 2 the limit is 6, and the rows from the centre outwards are 5, 5 and 3
  // pixels wide.
  int64_t limit = int64_t{r} * r + r;
  // Carried from row to row: the half-width only shrinks away from the centre, so the inner loop
  // never has to start over.
  int32_t dx = r;
  for (int32_t dy = 0; dy <= r; ++dy) {
    while (dx > 0 && int64_t{dx} * dx + int64_t{dy} * dy > limit) --dx;
    g_platform.spans.push_back(SDL_Rect{x - dx, y + dy, 2 * dx + 1, 1});
    // The centre row has no mirror image, so it is added once.
    if (dy != 0) g_platform.spans.push_back(SDL_Rect{x - dx, y - dy, 2 * dx + 1, 1});
  }
  set_color(color);
  SDL_RenderFillRects(g_platform.renderer, g_platform.spans.data(),
                      static_cast<int>(g_platform.spans.size()));
}

void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color) {
  if (!g_platform.renderer) return;
  g_platform.points.clear();
  plot_line(x1, y1, x2, y2);
  // A line wholly outside the surface leaves no points to draw.
  if (g_platform.points.empty()) return;
  set_color(color);
  SDL_RenderDrawPoints(g_platform.renderer, g_platform.points.data(),
                       static_cast<int>(g_platform.points.size()));
}

void draw_pixel(int32_t x, int32_t y, int32_t color) {
  if (!g_platform.renderer) return;
  set_color(color);
  SDL_RenderDrawPoint(g_platform.renderer, x, y);
}

void draw_text(int32_t x, int32_t y, const char* text, int32_t color) {
  if (!g_platform.renderer || !g_platform.font || !text || !*text) return;
  int w = 0, h = 0;
  SDL_Texture* texture = text_texture(text, color, &w, &h);
  if (!texture) return;
  SDL_Rect dest{x, y, w, h};
  SDL_RenderCopy(g_platform.renderer, texture, nullptr, &dest);
}

void draw_image(int32_t x, int32_t y, const MazeImage& image) {
  if (!g_platform.renderer || image.width <= 0 || image.height <= 0) return;
  // The texture is reused while the buffer address and both sides stay the same; the pixels
  // themselves are not compared.
  if (g_platform.maze_texture == nullptr || g_platform.maze_data != image.rgb.data() ||
      g_platform.maze_w != image.width || g_platform.maze_h != image.height) {
    if (g_platform.maze_texture) SDL_DestroyTexture(g_platform.maze_texture);
    g_platform.maze_texture = nullptr;
    // The surface borrows the image's bytes without copying, with a pitch of exactly three bytes
    // per pixel. Freeing it leaves them alone, and the texture has its own copy.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgb.data()), image.width, image.height,
                                           24, image.width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) return;
    g_platform.maze_texture = SDL_CreateTextureFromSurface(g_platform.renderer, surface);
    SDL_FreeSurface(surface);
    if (!g_platform.maze_texture) return;
    g_platform.maze_data = image.rgb.data();
    g_platform.maze_w = image.width;
    g_platform.maze_h = image.height;
  }
  SDL_SetTextureBlendMode(g_platform.maze_texture, SDL_BLENDMODE_NONE);
  SDL_Rect dest{x, y, image.width, image.height};
  SDL_RenderCopy(g_platform.renderer, g_platform.maze_texture, nullptr, &dest);
}

void draw_sprite(int32_t x, int32_t y, const int32_t* pixels) {
  if (!g_platform.renderer) return;
  const size_t count = static_cast<size_t>(kCursorSide) * kCursorSide;
  // Compares the contents, not the address, so a sprite rebuilt in the same array is noticed. The
  // size test comes first because memcmp reads all 400 values, and the stored copy is empty after
  // drop_textures.
  if (!g_platform.sprite_texture || g_platform.sprite_pixels.size() != count ||
      std::memcmp(g_platform.sprite_pixels.data(), pixels, count * sizeof(int32_t)) != 0) {
    if (g_platform.sprite_texture) SDL_DestroyTexture(g_platform.sprite_texture);
    g_platform.sprite_texture = nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kCursorSide, kCursorSide, 32, SDL_PIXELFORMAT_RGB888);
    if (!surface) return;
    for (int32_t py = 0; py < kCursorSide; ++py) {
      uint8_t* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(py) * surface->pitch;
      for (int32_t px = 0; px < kCursorSide; ++px) {
        int32_t c = pixels[py * kCursorSide + px];
        Uint32 value = SDL_MapRGB(surface->format, static_cast<Uint8>(c & 0xFF),
                                  static_cast<Uint8>((c >> 8) & 0xFF), static_cast<Uint8>((c >> 16) & 0xFF));
        std::memcpy(row + static_cast<size_t>(px) * 4, &value, 4);
      }
    }
    // Black becomes the colour key, which SDL turns into zero alpha in the texture; the blend mode
    // set below makes those pixels vanish.
    SDL_SetColorKey(surface, SDL_TRUE, SDL_MapRGB(surface->format, 0, 0, 0));
    g_platform.sprite_texture = SDL_CreateTextureFromSurface(g_platform.renderer, surface);
    SDL_FreeSurface(surface);
    if (!g_platform.sprite_texture) return;
    // Remembered only after the texture exists, so a failed build is tried again at the next draw.
    g_platform.sprite_pixels.assign(pixels, pixels + count);
  }
  SDL_SetTextureBlendMode(g_platform.sprite_texture, SDL_BLENDMODE_BLEND);
  SDL_Rect dest{x, y, kCursorSide, kCursorSide};
  SDL_RenderCopy(g_platform.renderer, g_platform.sprite_texture, nullptr, &dest);
}
