// Procedure types that a plug-in registers with the host.
#pragma once

#include "AAX.h"

class AAX_IEffectParameters;
class AAX_IEffectGUI;

/** The audio procedure of a component: called with an array of algorithm contexts, one per instance to process.
 *  Each context is a block of pointer-wide fields laid out as the component declared them. */
using AAX_CProcessProc = void(AAX_CALLBACK*)(void* const inInstancesBegin[], const void* inInstancesEnd);

/** Creation procedures, registered on the effect descriptor under kAAX_ProcPtrID_Create_EffectParameters and
 *  kAAX_ProcPtrID_Create_EffectGUI. The host owns what they return and releases it. */
using AAXCreateEffectParametersProc = AAX_IEffectParameters*(AAX_CALLBACK*)();
using AAXCreateEffectGUIProc = AAX_IEffectGUI*(AAX_CALLBACK*)();

/** The generic procedure pointer under which every creation procedure is registered; the host converts it back to
 *  the type its id stands for. */
using AAX_CProcPtr = void(AAX_CALLBACK*)();
