// A small C interface to one plug-in instance, the same whether it is linked in directly (the Linux reference
// render) or reached across the Windows library's boundary, so both builds run one scenario through the same calls.
#pragma once

#if defined(_WIN32) && defined(KELVO_EXPORT_INSTANCE_HOOKS)
  #define KELVO_INSTANCE_HOOK extern "C" __declspec(dllexport)
#else
  #define KELVO_INSTANCE_HOOK extern "C"
#endif

/** A new instance, made the way every format makes one (iplug::MakePlug). */
KELVO_INSTANCE_HOOK void* KelvoHookCreate();
KELVO_INSTANCE_HOOK void KelvoHookDestroy(void* instance);
/** What a host does before processing: connects nInputs inputs, reports every parameter, then sets the sample rate
 *  and the largest block and resets the instance. */
KELVO_INSTANCE_HOOK void KelvoHookSetUp(void* instance, double sampleRate, int maxBlockSize, int nInputs);
/** Sets a parameter to a value in its own units and runs the change handler, as a host's update does. */
KELVO_INSTANCE_HOOK void KelvoHookSetParam(void* instance, int paramIdx, double value);
KELVO_INSTANCE_HOOK int KelvoHookLatency(void* instance);
/** One block of 32-bit samples, as an AAX host hands it over. */
KELVO_INSTANCE_HOOK void KelvoHookProcess(void* instance, float** inputs, int nInputs, float** outputs, int nOutputs, int nFrames);
/** The library's module handle as its entry point stored it (null outside a Windows library). */
KELVO_INSTANCE_HOOK void* KelvoHookModuleHandle();

/** The hooks as function pointers, filled from a loaded library or from the functions linked in. */
struct InstanceHooks
{
  decltype(&KelvoHookCreate) create = nullptr;
  decltype(&KelvoHookDestroy) destroy = nullptr;
  decltype(&KelvoHookSetUp) setUp = nullptr;
  decltype(&KelvoHookSetParam) setParam = nullptr;
  decltype(&KelvoHookLatency) latency = nullptr;
  decltype(&KelvoHookProcess) process = nullptr;
  decltype(&KelvoHookModuleHandle) moduleHandle = nullptr;
};
