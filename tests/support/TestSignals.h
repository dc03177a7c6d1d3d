// Test signals shared by the test programs.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace kelvo_test
{
/** n samples of uniform white noise in -1..1, the same for the same seed. */
template <class T>
std::vector<T> Noise(std::size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<T> dist(T(-1), T(1));
  std::vector<T> v(n);
  for (auto& x : v)
    x = dist(rng);
  return v;
}
} // namespace kelvo_test
