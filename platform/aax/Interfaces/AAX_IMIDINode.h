// A MIDI node of an algorithm context, as the host provides it. The transport node gives the host's transport.
#pragma once

#include "AAX.h"

class AAX_ITransport
{
public:
  virtual AAX_Result GetCurrentTempo(double* outTempoBPM) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* outIsPlaying) const = 0;

protected:
  ~AAX_ITransport() = default;
};

class AAX_IMIDINode
{
public:
  /** The host's transport; null for nodes other than the transport node. */
  virtual AAX_ITransport* GetTransport() = 0;

protected:
  ~AAX_IMIDINode() = default;
};
