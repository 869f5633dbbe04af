// The SDL platform's BMP decoding. Works without a window: only surfaces
// are used, and SDL needs no initialisation for them.
#include <SDL.h>

#include <cstring>

#include "demo/platform.h"

namespace {

// Larger images are refused before SDL sees them: the decoder would
// allocate the whole surface first, and nothing that big is a maze.
constexpr int64_t kMaxSide = 32768;
constexpr int64_t kMaxPixels = int64_t{1} << 26;

int32_t read_le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

int32_t read_le16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

bool plausible_header(const uint8_t* bytes, size_t size) {
  if (size < 26 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  int32_t header_size = read_le32(bytes + 14);
  int64_t width;
  int64_t height;
  if (header_size == 12) {
    // The old core header's sides are unsigned 16-bit, as the decoder reads them.
    width = static_cast<uint16_t>(read_le16(bytes + 18));
    height = static_cast<uint16_t>(read_le16(bytes + 20));
  } else {
    if (header_size < 16) return false;
    width = read_le32(bytes + 18);
    height = read_le32(bytes + 22);
  }
  if (height < 0) height = -height;
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

}  // namespace

bool platform_decode_bmp(const void* data, size_t size, int32_t max_width, int32_t max_height,
                         MazeImage* out) {
  *out = MazeImage{};
  if (!data || size > static_cast<size_t>(INT32_MAX) || max_width <= 0 || max_height <= 0) return false;
  if (!plausible_header(static_cast<const uint8_t*>(data), size)) return false;
  SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!stream) return false;
  SDL_Surface* loaded = SDL_LoadBMP_RW(stream, 1);
  if (!loaded) return false;
  // Only the part that can be seen is converted: a straight copy into
  // 8-bit R, G, B, alpha dropped.
  int32_t width = loaded->w < max_width ? loaded->w : max_width;
  int32_t height = loaded->h < max_height ? loaded->h : max_height;
  SDL_Surface* rgb = width > 0 && height > 0
                         ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24)
                         : nullptr;
  bool ok = false;
  SDL_Rect part{0, 0, width, height};
  if (rgb && SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE) == 0 &&
      SDL_BlitSurface(loaded, &part, rgb, nullptr) == 0 && SDL_LockSurface(rgb) == 0) {
    out->rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const uint8_t* pixels = static_cast<const uint8_t*>(rgb->pixels);
    for (int32_t y = 0; y < height; ++y) {
      std::memcpy(out->rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3,
                  pixels + static_cast<size_t>(y) * static_cast<size_t>(rgb->pitch),
                  static_cast<size_t>(width) * 3);
    }
    out->width = width;
    out->height = height;
    SDL_UnlockSurface(rgb);
    ok = true;
  }
  SDL_FreeSurface(loaded);
  if (!rgb) return false;
  SDL_FreeSurface(rgb);
  return ok;
}
