// One parameter as the host sees it: id text, name, normalised value and default, step count. The value is one
// atomic 64-bit word, so the host's threads and the plug-in's always read whole values.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AAX.h"

class AAX_IAutomationDelegate;

class AAX_CParameter
{
public:
  /** numSteps: 0 for a continuous parameter, else the number of discrete states. valueStrings, when given,
   *  name the states in order. */
  AAX_CParameter(const char* identifier, const char* name, double normalizedDefault, int32_t numSteps, bool automatable,
                 std::vector<std::string> valueStrings = {});

  AAX_CParamID Identifier() const { return mID.c_str(); }
  const char* Name() const { return mName.c_str(); }
  double GetNormalizedValue() const { return mValue.load(std::memory_order_relaxed); }
  /** Stores a value, limited to 0..1 (NaN keeps the current value). */
  void UpdateNormalizedValue(double normalized);
  double GetNormalizedDefaultValue() const { return mDefault; }
  int32_t GetNumberOfSteps() const { return mNumSteps; }
  bool Automatable() const { return mAutomatable; }
  const std::vector<std::string>& ValueStrings() const { return mValueStrings; }

private:
  std::string mID;
  std::string mName;
  std::atomic<double> mValue;
  double mDefault;
  int32_t mNumSteps;
  bool mAutomatable;
  std::vector<std::string> mValueStrings;
};

/** The parameters of one instance, in the order they were added. The set is built when the instance is
 *  initialised and stays fixed while the host uses it. */
class AAX_CParameterManager
{
public:
  /** Parameters added from now on are registered with the delegate (may be null). */
  void Initialize(AAX_IAutomationDelegate* pAutomationDelegate) { mAutomationDelegate = pAutomationDelegate; }
  AAX_CParameter* AddParameter(std::unique_ptr<AAX_CParameter> pParameter);
  /** Unregisters and removes every parameter. */
  void RemoveAllParameters();

  int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
  AAX_CParameter* GetParameter(int32_t index) const;
  AAX_CParameter* GetParameterByID(AAX_CParamID identifier) const;
  /** The index of a parameter id, or -1. */
  int32_t GetParameterIndex(AAX_CParamID identifier) const;

private:
  AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
  std::vector<std::unique_ptr<AAX_CParameter>> mParameters;
};
