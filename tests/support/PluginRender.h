// The one render helper of the tests: whole signals through an IPluginDriver in host blocks of given lengths,
// with parameter changes at block starts (or any host action from a hook before each block), in either sample type.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "PluginDriver.h"

namespace kelvo_test {
/** Channels of equal length. */
template <class T>
using Signals = std::vector<std::vector<T>>;

/** A parameter change as a host makes it between blocks: the plain value, sent with the first block that starts at
 *  or after frame. */
struct ParamChange
{
  std::size_t frame;
  int paramIdx;
  double value;
};

/** What a test does before a block as its host: the block's first frame and its index. */
using BeforeBlock = std::function<void(std::size_t start, std::size_t block)>;

/** Runs the inputs (one or two channels of equal length) through the driver in host blocks of the given lengths,
 *  used in turn (0 is a block of no frames, which hosts send too); returns both outputs. Changes due at a block's
 *  start go to the driver before that block, then before(start, block) runs. A block the driver does not process
 *  fails the test and ends the render. */
template <class T>
Signals<T> Render(IPluginDriver& driver, const Signals<T>& inputs, const std::vector<int>& blockSizes,
                  const std::vector<ParamChange>& changes = {}, const BeforeBlock& before = {})
{
  const std::size_t n = inputs.at(0).size();
  // Each channel sized on its own: copying one prototype vector into both trips a false free-nonheap-object
  // warning of GCC 12 in optimised sanitizer builds.
  Signals<T> outputs(2);
  for (auto& channel : outputs)
    channel.assign(n, T(0));
  if (std::none_of(blockSizes.begin(), blockSizes.end(), [](int length) { return length > 0; }))
  {
    ADD_FAILURE() << "no block length above 0 frames";
    return outputs;
  }
  std::size_t nextChange = 0;
  std::size_t start = 0;
  for (std::size_t b = 0; start < n; ++b)
  {
    while (nextChange < changes.size() && changes[nextChange].frame <= start)
    {
      driver.SetParam(changes[nextChange].paramIdx, changes[nextChange].value);
      ++nextChange;
    }
    if (before)
      before(start, b);
    const auto length = static_cast<std::size_t>(std::max(0, blockSizes[b % blockSizes.size()]));
    const int frames = static_cast<int>(std::min(n - start, length));
    const T* in[2] = {inputs[0].data() + start, inputs[inputs.size() > 1 ? 1 : 0].data() + start};
    T* out[2] = {outputs[0].data() + start, outputs[1].data() + start};
    if (!driver.Process(in, out, frames))
    {
      ADD_FAILURE() << driver.Format() << " did not process the block of " << frames << " frames at frame " << start;
      break;
    }
    start += static_cast<std::size_t>(frames);
  }
  return outputs;
}

/** The first frame of a channel that is not finite, or -1. */
template <class T>
long FirstNonFinite(const std::vector<T>& channel)
{
  for (std::size_t i = 0; i < channel.size(); ++i)
  {
    if (!std::isfinite(channel[i]))
      return static_cast<long>(i);
  }
  return -1;
}

/** The same signals in another sample type. */
template <class To, class From>
Signals<To> Convert(const Signals<From>& signals)
{
  Signals<To> out;
  for (const auto& channel : signals)
    out.emplace_back(channel.begin(), channel.end());
  return out;
}
} // namespace kelvo_test
