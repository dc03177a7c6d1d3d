/*
 * Holds plug-in parameters and a manager that owns them in the order they were added. The
 * manager's vector owns each parameter through a unique_ptr and hands out raw pointers. When an
 * automation delegate is set, each added parameter is registered with it by identifier, and all of
 * them are unregistered before the list is cleared. A lookup goes from identifier to index by
 * comparing strings one by one, then from index to pointer.
 */
#include "AAX_CParameter.h"

#include <cmath>
#include <cstring>

#include "AAX_IAutomationDelegate.h"

AAX_CParameter::AAX_CParameter(const char* identifier, const char* name, double normalizedDefault, int32_t numSteps,
                               bool automatable, std::vector<std::string> valueStrings)
: mID(identifier ? identifier : ""), mName(name ? name : ""), mValue(normalizedDefault), mDefault(normalizedDefault),
  mNumSteps(numSteps), mAutomatable(automatable), mValueStrings(std::move(valueStrings))
{}

void AAX_CParameter::UpdateNormalizedValue(double normalized)
{
  // A NaN is dropped and the old value kept; any other value is clamped to 0..1, so 1.3 is stored
  // as 1.0 and -0.2 as 0.0.
  if (std::isnan(normalized))
    return;
  mValue.store(normalized < 0.0 ? 0.0 : (normalized > 1.0 ? 1.0 : normalized), std::memory_order_relaxed);
}

AAX_CParameter* AAX_CParameterManager::AddParameter(std::unique_ptr<AAX_CParameter> pParameter)
{
  if (!pParameter)
    return nullptr;
  mParameters.push_back(std::move(pParameter));
  // This pointer stays valid when more parameters are added, because the vector moves the
  // unique_ptrs and not the parameters they own.
  AAX_CParameter* pAdded = mParameters.back().get();
  if (mAutomationDelegate)
    mAutomationDelegate->RegisterParameter(pAdded->Identifier());
  return pAdded;
}

void AAX_CParameterManager::RemoveAllParameters()
{
  if (mAutomationDelegate)
  {
    for (const auto& pParameter : mParameters)
      mAutomationDelegate->UnregisterParameter(pParameter->Identifier());
  }
  mParameters.clear();
}

AAX_CParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
  if (index < 0 || index >= NumParameters())
    return nullptr;
  return mParameters[static_cast<size_t>(index)].get();
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID identifier) const
{
  if (!identifier)
    return -1;
  for (size_t i = 0; i < mParameters.size(); ++i)
  {
    if (std::strcmp(mParameters[i]->Identifier(), identifier) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

AAX_CParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID identifier) const
{
  // A null or unknown identifier gives index -1, which GetParameter turns into nullptr.
  return GetParameter(GetParameterIndex(identifier));
}
