// Writes an uncompressed 24-bit BMP (bottom-up rows padded to 4 bytes), the
// format the demo reads. Header-only so every maze tool can share it.
#ifndef TOOLS_BMP_WRITE_H
#define TOOLS_BMP_WRITE_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// `rgb`: width * height * 3 bytes, top row first, R G B per pixel. False
// when the image cannot be written; `reason`, when given, then says why
// (the system's words for it, such as "Permission denied").
inline bool WriteBmp24(const char* path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb,
                       std::string* reason = nullptr) {
  auto failed = [reason](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    return failed("the image has no pixels or not as many as its size says");
  }
  const uint32_t row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t image_bytes = row_bytes * static_cast<uint32_t>(height);
  const uint32_t offset = 14 + 40;
  uint8_t header[54] = {};
  auto put32 = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put32(2, offset + image_bytes);
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  header[26] = 1;   // planes
  header[28] = 24;  // bits per pixel
  put32(34, image_bytes);
  put32(38, 2835);  // 72 dpi
  put32(42, 2835);
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return failed(std::strerror(errno));
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  std::vector<uint8_t> row(row_bytes, 0);
  for (int32_t y = height - 1; ok && y >= 0; --y) {
    const uint8_t* src = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int32_t x = 0; x < width; ++x) {
      row[static_cast<size_t>(x) * 3 + 0] = src[x * 3 + 2];  // BMP stores B G R
      row[static_cast<size_t>(x) * 3 + 1] = src[x * 3 + 1];
      row[static_cast<size_t>(x) * 3 + 2] = src[x * 3 + 0];
    }
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  const int write_error = ok ? 0 : errno;
  if (std::fclose(file) != 0 && ok) return failed(std::strerror(errno));
  if (!ok) return failed(write_error ? std::strerror(write_error) : "short write");
  return true;
}

#endif
