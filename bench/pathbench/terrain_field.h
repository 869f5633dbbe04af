// The seeded terrain of pathbench's terrain mode: a smooth field of costs
// from 1 to 8 (value noise on a lattice of 16 cells, smoothstep blended),
// and the same field with 10 % of the cells, drawn at random, costing 20.
//
// Written with integer hashing and plain double arithmetic in one fixed
// order, so that scripts/terrain_vs_skimage.py makes the same floats in
// numpy and times the same problems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pathbench {

inline constexpr int32_t kTerrainLattice = 16;
inline constexpr double kTerrainSpikeShare = 0.1;
inline constexpr float kTerrainSpikeCost = 20.0f;

// A number in [0, 1) from (seed, i, j).
double terrain_hash(uint64_t seed, int64_t i, int64_t j);

// width x height costs, row-major; `spikes` adds the cells of cost 20.
std::vector<float> terrain_field(int32_t width, int32_t height, uint64_t seed, bool spikes);

}  // namespace pathbench
