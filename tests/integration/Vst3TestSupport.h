// Shared helpers of the integration tests: the built bundle and instances of it as a host creates them. (Tests
// that process audio drive their instances through Vst3PluginDriver and the render helper in tests/support.)
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostObjects.h"
#include "PluginRender.h"
#include "TestSignals.h"
#include "Vst3PluginDriver.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

namespace kelvo::test {

using host::ParameterChanges;
using host::Vst3Module;
using host::Vst3Plugin;

inline std::unique_ptr<Vst3Module> LoadBundle()
{
  std::string error;
  auto module = Vst3Module::Load(KELVO_VST3_BUNDLE, error);
  EXPECT_TRUE(module) << error;
  return module;
}

inline std::unique_ptr<Vst3Plugin> MakeInstance(Vst3Module& module)
{
  std::string error;
  auto plug = Vst3Plugin::Create(module, module.FindClass(kVstAudioEffectClass), error, "kelvo-tests");
  EXPECT_TRUE(plug) << error;
  return plug;
}

/** Plain value of a parameter as the controller reports it. */
inline double Plain(const Vst3Plugin& plug, Steinberg::Vst::ParamID id)
{
  return plug.ToPlain(id, plug.GetNormalized(id));
}

/** A driver over a module the test keeps loaded, with its instance set up and processing; null (and the test
 *  failed) when the set-up does not succeed. Tests that speak to the VST3 interface itself take the instance from
 *  Plugin(); audio goes through the render helper. */
inline std::unique_ptr<Vst3PluginDriver> MakeRunningDriver(Vst3Module& module, double sampleRate = 44100.,
                                                           int maxBlock = 512, bool doublePrecision = false,
                                                           int nInputs = 2)
{
  auto driver = std::make_unique<Vst3PluginDriver>(module, "kelvo-tests");
  if (!driver->SetUp(sampleRate, nInputs, maxBlock, doublePrecision ? SampleSize::k64 : SampleSize::k32))
  {
    ADD_FAILURE() << driver->Error();
    return nullptr;
  }
  return driver;
}

} // namespace kelvo::test
