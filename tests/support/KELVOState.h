// The sizes of the plug-in's state, from the parameter count: each parameter's plain value as a little-endian
// 64-bit float, in index order; the VST3 state then holds the host's bypass as a little-endian 32-bit integer.
#pragma once

#include <cstddef>

#include "KELVOParams.h"

namespace kelvo_test {
constexpr std::size_t kParamStateBytes = static_cast<std::size_t>(kNumParams) * 8;
constexpr std::size_t kVst3StateBytes = kParamStateBytes + 4;
} // namespace kelvo_test
