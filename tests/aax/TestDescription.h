// In the AAX layer's test program the library describes whatever the running test installs here.
#pragma once

#include <functional>

#include "AAX.h"

class AAX_ICollection;

using TestDescribeFunc = std::function<AAX_Result(AAX_ICollection*)>;

/** Installs a description for the lifetime of the object. */
class ScopedTestDescription
{
public:
  explicit ScopedTestDescription(TestDescribeFunc describe);
  ~ScopedTestDescription();
  ScopedTestDescription(const ScopedTestDescription&) = delete;
  ScopedTestDescription& operator=(const ScopedTestDescription&) = delete;
};
