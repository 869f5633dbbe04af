/*
 * Computes a repeatable cost grid: each cell blends hashed values from the four lattice corners
 * around it, and the optional spikes then overwrite single cells. No state is kept between calls,
 * so equal arguments give equal fields.
 */
#include "bench/pathbench/terrain_field.h"

namespace pathbench {

double terrain_hash(uint64_t seed, int64_t i, int64_t j) {
  uint64_t z = seed * 1000003u + static_cast<uint64_t>(i) * 7919u + static_cast<uint64_t>(j) * 104729u;
  z += 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  // Keeps the top 53 bits, which a double holds exactly, so the result stays below 1.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

std::vector<float> terrain_field(int32_t width, int32_t height, uint64_t seed, bool spikes) {
  std::vector<float> costs(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const int64_t j = y / kTerrainLattice;
    const double ty = static_cast<double>(y % kTerrainLattice) / kTerrainLattice;
    // Flattens the slope at lattice lines, so neighbouring squares join without a crease; ty =
    // 0.25 gives 0.15625.
    const double sy = ty * ty * (3.0 - 2.0 * ty);
    for (int32_t x = 0; x < width; ++x) {
      const int64_t i = x / kTerrainLattice;
      const double tx = static_cast<double>(x % kTerrainLattice) / kTerrainLattice;
      const double sx = tx * tx * (3.0 - 2.0 * tx);
      const double v00 = terrain_hash(seed, i, j), v10 = terrain_hash(seed, i + 1, j);
      const double v01 = terrain_hash(seed, i, j + 1), v11 = terrain_hash(seed, i + 1, j + 1);
      const double a = v00 + (v10 - v00) * sx;
      const double b = v01 + (v11 - v01) * sx;
      const double v = a + (b - a) * sy;
      float cost = static_cast<float>(1.0 + 7.0 * v);
      // Hashes the cell itself under seed + 1, leaving the other cells equal to the field without
      // spikes.
      if (spikes && terrain_hash(seed + 1, x, y) < kTerrainSpikeShare) cost = kTerrainSpikeCost;
      costs[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = cost;
    }
  }
  return costs;
}

}  // namespace pathbench
