// Exceptions of the AAX layer. A description routine that meets a failed host call raises a ResultError, which
// carries the failing result to the registration entry point.
#pragma once

#include <string>

#include "AAX.h"

namespace AAX {
/** The name of a result code followed by its value, e.g. "AAX_ERROR_NULL_OBJECT (-20004)". */
std::string AsStringResult(AAX_Result inResult);

namespace Exception {
class Any
{
public:
  explicit Any(std::string inWhat) : mWhat(std::move(inWhat)) {}
  virtual ~Any() = default;
  const std::string& What() const { return mWhat; }

private:
  std::string mWhat;
};

class ResultError : public Any
{
public:
  explicit ResultError(AAX_Result inResult) : Any(AsStringResult(inResult)), mResult(inResult) {}
  AAX_Result Result() const { return mResult; }

private:
  AAX_Result mResult;
};
} // namespace Exception
} // namespace AAX

/** A result that raises AAX::Exception::ResultError as soon as a failing result is assigned to it. */
class AAX_CheckedResult
{
public:
  AAX_CheckedResult() = default;
  AAX_CheckedResult(AAX_Result inResult) { Check(inResult); } // NOLINT: implicit on purpose, like the result type
  AAX_CheckedResult& operator=(AAX_Result inResult)
  {
    Check(inResult);
    return *this;
  }
  operator AAX_Result() const { return mResult; } // NOLINT

private:
  void Check(AAX_Result inResult)
  {
    if (inResult != AAX_SUCCESS)
      throw AAX::Exception::ResultError(inResult);
    mResult = inResult;
  }
  AAX_Result mResult = AAX_SUCCESS;
};
