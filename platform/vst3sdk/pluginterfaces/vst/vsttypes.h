// Basic types of the VST3 audio interfaces.
#pragma once

#include "../base/funknown.h"

namespace Steinberg {
namespace Vst {

/** The SDK version this interface layer corresponds to, as written into class descriptions. */
#define kVstVersionString "VST 3.7.2"

typedef char16 TChar;
typedef TChar String128[128];
typedef const char8* CString;

typedef int32 MediaType;
typedef int32 BusDirection;
typedef int32 BusType;
typedef int32 IoMode;
typedef int32 UnitID;
typedef double ParamValue;
typedef uint32 ParamID;
typedef int32 ProgramListID;
typedef int16 CtrlNumber;
typedef double TQuarterNotes;
typedef int64 TSamples;
typedef uint32 ColorSpec;

typedef float Sample32;
typedef double Sample64;
typedef double SampleRate;

typedef uint64 SpeakerArrangement;
typedef uint64 Speaker;

static constexpr ParamID kNoParamId = 0xffffffff;

} // namespace Vst
} // namespace Steinberg
