/*
 * Works a KELVO instance that callers only hold as an opaque pointer: KelvoHookCreate makes it
 * through iplug::MakePlug and KelvoHookDestroy deletes it. KelvoHookSetUp runs before any
 * processing. Parameter changes set the value and then run the change handler.
 */
#include "InstanceHooks.h"

#include "KELVO.h"

#if defined(_WIN32)
  #include "IPlugWinModule.h"
#endif

namespace
{
KELVO& Plug(void* instance) { return *static_cast<KELVO*>(instance); }
} // namespace

void* KelvoHookCreate() { return iplug::MakePlug(iplug::InstanceInfo()); }

void KelvoHookDestroy(void* instance) { delete static_cast<KELVO*>(instance); }

void KelvoHookSetUp(void* instance, double sampleRate, int maxBlockSize, int nInputs)
{
  KELVO& plug = Plug(instance);
  // Both inputs are first marked unconnected, then the first nInputs are marked connected. With
  // nInputs 1, input 0 is connected and input 1 stays unconnected.
  plug.SetChannelConnections(iplug::kInput, 0, 2, false);
  plug.SetChannelConnections(iplug::kInput, 0, nInputs, true);
  plug.SetChannelConnections(iplug::kOutput, 0, 2, true);
  // Every parameter's handler runs before SetUpProcessing, so the state derived from the values is
  // in place when processing is set up.
  for (int i = 0; i < kNumParams; ++i)
    plug.OnParamChange(i);
  plug.SetUpProcessing(sampleRate, maxBlockSize);
}

void KelvoHookSetParam(void* instance, int paramIdx, double value)
{
  KELVO& plug = Plug(instance);
  plug.GetParam(paramIdx)->Set(value);
  plug.OnParamChange(paramIdx);
}

int KelvoHookLatency(void* instance) { return Plug(instance).GetLatency(); }

void KelvoHookProcess(void* instance, float** inputs, int nInputs, float** outputs, int nOutputs, int nFrames)
{
  Plug(instance).ProcessBuffers(inputs, nInputs, outputs, nOutputs, nFrames);
}

void* KelvoHookModuleHandle()
{
#if defined(_WIN32)
  return iplug::GetPluginWinModuleHandle();
#else
  return nullptr;
#endif
}
