// The null platform: no window, no surface, nothing drawn, no image
// decoder, input that never changes. The logic tests link it instead of
// SDL, so that the state, the actions and the frame pass run headless.
#include <chrono>
#include <string>

#include "demo/draw.h"
#include "demo/platform.h"

bool platform_init(std::string*) { return true; }

bool platform_load_font(std::string*) { return true; }

bool platform_open_window(const char*, int32_t, int32_t, std::string* error) {
  *error = "the null platform opens no window";
  return false;
}

bool platform_open_offscreen(int32_t, int32_t, std::string* error) {
  *error = "the null platform has no surface";
  return false;
}

int32_t platform_read_pixel(int32_t, int32_t) { return -1; }

bool platform_save_offscreen(const char*) { return false; }

void platform_drain_events() {}

void platform_present() {}

void platform_poll(DemoInput* input) { *input = DemoInput{}; }

bool platform_decode_bmp(const void*, size_t, int32_t, int32_t, MazeImage* out) {
  *out = MazeImage{};
  return false;
}

int64_t platform_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t platform_time_seed() { return static_cast<uint32_t>(platform_now_ms()); }

void platform_shutdown() {}

void draw_clear(int32_t) {}
void draw_box(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void draw_circle(int32_t, int32_t, int32_t, int32_t) {}
void draw_line(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void draw_pixel(int32_t, int32_t, int32_t) {}
void draw_text(int32_t, int32_t, const char*, int32_t) {}
void draw_image(int32_t, int32_t, const MazeImage&) {}
void draw_sprite(int32_t, int32_t, const int32_t*) {}
