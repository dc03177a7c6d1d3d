/*
 * Turns an AAX result code into readable text for traces and exception messages. A fixed table
 * pairs the known codes with their names, and AsStringResult scans it from the start.
 */
#include "AAX_Exception.h"

namespace AAX {
namespace {
struct ResultName
{
  AAX_Result result;
  const char* name;
};

// The first match wins, so a code listed twice would show the earlier name.
constexpr ResultName kResultNames[] = {
  {AAX_SUCCESS, "AAX_SUCCESS"},
  {AAX_ERROR_INVALID_PARAMETER_ID, "AAX_ERROR_INVALID_PARAMETER_ID"},
  {AAX_ERROR_INVALID_STRING_CONVERSION, "AAX_ERROR_INVALID_STRING_CONVERSION"},
  {AAX_ERROR_NULL_OBJECT, "AAX_ERROR_NULL_OBJECT"},
  {AAX_ERROR_INVALID_CHUNK_INDEX, "AAX_ERROR_INVALID_CHUNK_INDEX"},
  {AAX_ERROR_INVALID_CHUNK_ID, "AAX_ERROR_INVALID_CHUNK_ID"},
  {AAX_ERROR_INCORRECT_CHUNK_SIZE, "AAX_ERROR_INCORRECT_CHUNK_SIZE"},
  {AAX_ERROR_UNIMPLEMENTED, "AAX_ERROR_UNIMPLEMENTED"},
  {AAX_ERROR_INVALID_PARAMETER_INDEX, "AAX_ERROR_INVALID_PARAMETER_INDEX"},
  {AAX_ERROR_NOT_INITIALIZED, "AAX_ERROR_NOT_INITIALIZED"},
  {AAX_ERROR_UNKNOWN_EXCEPTION, "AAX_ERROR_UNKNOWN_EXCEPTION"},
};
} // namespace

std::string AsStringResult(AAX_Result inResult)
{
  const char* name = "<unknown result>";
  for (const auto& entry : kResultNames)
  {
    if (entry.result == inResult)
    {
      name = entry.name;
      break;
    }
  }
  // A code missing from the table still shows its number n, as "<unknown result> (n)".
  return std::string(name) + " (" + std::to_string(inResult) + ")";
}
} // namespace AAX
