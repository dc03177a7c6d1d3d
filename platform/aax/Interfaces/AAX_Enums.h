// AAX enumerations: plug-in categories, MIDI node types, procedure ids, update sources, trace priorities.
#pragma once

#include <cstdint>

/** Categories under which a host lists an effect; an effect may add several. */
enum AAX_EPlugInCategory : uint32_t
{
  AAX_ePlugInCategory_None = 0x00000000,
  AAX_ePlugInCategory_EQ = 0x00000001,
  AAX_ePlugInCategory_Dynamics = 0x00000002,
  AAX_ePlugInCategory_PitchShift = 0x00000004,
  AAX_ePlugInCategory_Reverb = 0x00000008,
  AAX_ePlugInCategory_Delay = 0x00000010,
  AAX_ePlugInCategory_Modulation = 0x00000020,
  AAX_ePlugInCategory_Harmonic = 0x00000040,
  AAX_ePlugInCategory_NoiseReduction = 0x00000080,
  AAX_ePlugInCategory_Dither = 0x00000100,
  AAX_ePlugInCategory_SoundField = 0x00000200,
  AAX_ePlugInCategory_Effect = 0x00002000
};

/** Kinds of MIDI node a component can declare in its algorithm context. */
enum AAX_EMIDINodeType : int32_t
{
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3
};

/** Ids under which an effect registers its creation procedures. */
enum AAX_EProcPtrID : int32_t
{
  kAAX_ProcPtrID_Create_EffectParameters = 0,
  kAAX_ProcPtrID_Create_EffectGUI = 1
};

/** Where a parameter update came from. */
enum AAX_EUpdateSource : int32_t
{
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Parameter = 1,
  AAX_eUpdateSource_Chunk = 2,
  AAX_eUpdateSource_Delay = 3
};

/** Options of a private-data field. */
enum AAX_EPrivateDataOptions : uint32_t
{
  AAX_ePrivateDataOptions_DefaultOptions = 0,
  AAX_ePrivateDataOptions_KeepOnReset = 1
};

/** How an assertion failure is to be handled by the host. */
enum AAX_EAssertFlags : int32_t
{
  AAX_eAssertFlags_Default = 0,
  AAX_eAssertFlags_Log = 1,
  AAX_eAssertFlags_Dialog = 2
};

/** Priorities of trace messages. */
enum AAX_ETracePriority : int32_t
{
  kAAX_Trace_Priority_None = 0,
  kAAX_Trace_Priority_Critical = 0x10000000,
  kAAX_Trace_Priority_High = 0x08000000,
  kAAX_Trace_Priority_Normal = 0x04000000,
  kAAX_Trace_Priority_Low = 0x02000000,
  kAAX_Trace_Priority_Lowest = 0x01000000
};

/** Kinds of native view a view container holds. */
enum AAX_EViewContainer_Type : int32_t
{
  AAX_eViewContainer_Type_NULL = 0,
  AAX_eViewContainer_Type_NSView = 1,
  AAX_eViewContainer_Type_HWND = 3,
  AAX_eViewContainer_Type_X11 = 100
};
