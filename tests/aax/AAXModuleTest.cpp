// The AAX plug-in module loaded as a host loads it: the seven entry points found by name, the description taken
// through the module's own ACFRegisterPlugin, an instance created and run through the procedures it registered.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

#include "AAXSimHost.h"

using namespace aaxsim;

namespace {
class Module
{
public:
  // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency fails here
  // rather than at first call. RTLD_LOCAL keeps the module's symbols out of the global namespace
  // used by later loads.
  explicit Module(const char* path) : mHandle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  // Closes only a handle that actually opened; a failed dlopen leaves mHandle null.
  ~Module()
  {
    if (mHandle)
      dlclose(mHandle);
  }
  // Copying is deleted so that the same handle is never closed twice.
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool Loaded() const { return mHandle != nullptr; }
  // dlsym gives null for a name the module does not export.
  void* Symbol(const char* name) const { return dlsym(mHandle, name); }

private:
  void* mHandle;
};

// The seven entry points a host looks up in the module by name.
const char* const kEntryPoints[] = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                    "ACFCanUnloadNow",   "ACFStartup",           "ACFShutdown",
                                    "ACFGetSDKVersion"};
} // namespace

TEST(AAXModule, ExportsTheEntryPointsAndRegistersAndRunsTheEffect)
{
  Module module(KELVO_AAX_MODULE_PATH);
  ASSERT_TRUE(module.Loaded()) << dlerror();
  for (const char* name : kEntryPoints)
    EXPECT_NE(module.Symbol(name), nullptr) << name;
  // Nothing of the plug-in's own shows.
  EXPECT_EQ(module.Symbol("GetEffectDescriptions"), nullptr);
  EXPECT_EQ(module.Symbol("AAXRegisterPlugin"), nullptr);

  using UnknownProc = ACFRESULT (*)(IACFUnknown*);
  using VersionProc = ACFRESULT (*)(acfUInt64*);
  auto startup = reinterpret_cast<UnknownProc>(module.Symbol("ACFStartup"));
  auto shutdown = reinterpret_cast<UnknownProc>(module.Symbol("ACFShutdown"));
  auto canUnload = reinterpret_cast<UnknownProc>(module.Symbol("ACFCanUnloadNow"));
  auto version = reinterpret_cast<VersionProc>(module.Symbol("ACFGetSDKVersion"));
  auto registerPlugin = reinterpret_cast<SimHost::RegisterPluginProc>(module.Symbol("ACFRegisterPlugin"));
  ASSERT_TRUE(startup && shutdown && canUnload && version && registerPlugin);

  SimHost host;
  EXPECT_EQ(startup(host.Unknown()), AAX_SUCCESS);
  acfUInt64 sdkVersion = 0;
  EXPECT_EQ(version(&sdkVersion), AAX_SUCCESS);
  EXPECT_EQ(sdkVersion, AAX_SDK_VERSION);

  // On failure, the host's call log is printed to show how far the description got.
  ASSERT_EQ(host.Register(registerPlugin), AAX_SUCCESS) << host.Log().Dump();
  ASSERT_NE(host.Effect("com.Corvane.aax.KELVO"), nullptr);
  const SimEffectDescriptor& effect = *host.Effect("com.Corvane.aax.KELVO");
  EXPECT_EQ(effect.Components().size(), 2u);

  {
    // Creates an instance in the effect's first component. Its scope ends before the unload check
    // below, so ACF_OK can be expected only once the instance is gone.
    SimInstance instance(effect, 0);
    ASSERT_EQ(instance.Initialize(48000.f), AAX_SUCCESS);
    // The latency is reported exactly once, at initialisation, as 1024 samples.
    EXPECT_EQ(instance.LatencyReports(), std::vector<int32_t>{1024});
    EXPECT_EQ(canUnload(host.Unknown()), ACF_FALSE);
    // 4096 samples of a sine, so 3072 samples are left after the 1024-sample latency for the
    // energy check.
    std::vector<float> input(4096);
    for (size_t i = 0; i < input.size(); ++i)
      input[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    std::vector<std::vector<float>> outputs(2);
    instance.Render({input}, outputs);
    double energy = 0.0;
    for (float x : outputs[1])
      energy += static_cast<double>(x) * x;
    EXPECT_GT(energy, 1.0); // past the latency the widened signal comes out
  }
  EXPECT_EQ(canUnload(host.Unknown()), ACF_OK);
  EXPECT_EQ(shutdown(host.Unknown()), AAX_SUCCESS);
}
