// Describes one processing component of an effect: the fields of its algorithm context, its properties and its
// audio procedure. Implemented by the host.
#pragma once

#include "AAX_Callbacks.h"

class AAX_IPropertyMap;

class AAX_IComponentDescriptor
{
public:
  virtual ~AAX_IComponentDescriptor() = default;

  /** Audio inputs / outputs: a field holding the array of channel buffers (32-bit float samples). */
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex inFieldIndex) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex inFieldIndex) = 0;
  /** A field pointing at the number of frames of the current block (int32_t). */
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex inFieldIndex) = 0;
  /** A side-chain input: a field pointing at the index of the side-chain channel in the inputs (int32_t). */
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex inFieldIndex) = 0;
  /** Meters: a field holding an array of inMeterCount float taps, in the order of the ids. */
  virtual AAX_Result AddMeters(AAX_CFieldIndex inFieldIndex, const AAX_CTypeID* inMeterIDs, uint32_t inMeterCount) = 0;
  /** An auxiliary output stem, appended to the audio outputs. */
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex inFieldIndex, int32_t inStemFormat, const char* inNameUTF8) = 0;
  /** A MIDI node of the given type; the field points at the host's node object. */
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex inFieldIndex, AAX_EMIDINodeType inNodeType, const char* inNodeName,
                                 uint32_t inChannelMask) = 0;
  /** A block of inDataSize bytes that the host allocates per instance; the effect parameters object fills it
   *  through ResetFieldData. */
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex inFieldIndex, int32_t inDataSize, uint32_t inOptions) = 0;

  /** A new, empty property map for this component, or null. */
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  /** The native audio procedure with the properties that describe it. */
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc inProcessProc, AAX_IPropertyMap* inProperties) = 0;
};
