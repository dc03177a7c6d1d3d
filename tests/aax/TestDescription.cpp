/*
 * Holds the description installed by a ScopedTestDescription; GetEffectDescriptions runs it, or
 * succeeds without describing anything when none is installed.
 */
#include "TestDescription.h"

#include "AAX_Init.h"

namespace {
TestDescribeFunc sDescribe;
}

ScopedTestDescription::ScopedTestDescription(TestDescribeFunc describe) { sDescribe = std::move(describe); }

ScopedTestDescription::~ScopedTestDescription() { sDescribe = nullptr; }

AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection)
{
  return sDescribe ? sDescribe(outCollection) : AAX_SUCCESS;
}
