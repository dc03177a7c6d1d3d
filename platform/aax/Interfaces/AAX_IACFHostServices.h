// Host side: the services a host may offer a library, its assertion handler and its trace.
#pragma once

#include "ACFAPI.h"

class AAX_IACFHostServices
{
public:
  /** A failed assertion in the library: source file, line and the expression that failed. */
  virtual AAX_Result HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote, int32_t inFlags) = 0;
  /** One trace message of the given priority. */
  virtual AAX_Result Trace(int32_t inPriority, const char* inMessage) = 0;

protected:
  ~AAX_IACFHostServices() = default;
};
