// Assertions and traces of the AAX layer, both handed to the host's services when it offers them.
#pragma once

#include "AAX_CHostServices.h"

/** Reports a failed condition to the host's assertion handler (source file, line and the condition as written)
 *  and carries on: it never stops the caller. */
#define AAX_ASSERT(condition)                                                                                          \
  do                                                                                                                   \
  {                                                                                                                    \
    if (!(condition))                                                                                                  \
      AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, #condition, AAX_eAssertFlags_Log);                    \
  } while (false)

/** A trace message that is written in every build. */
#define AAX_TRACE_RELEASE(priority, ...) AAX_CHostServices::Trace(priority, __VA_ARGS__)
