// Basic AAX types and records: result and type ids, four-character codes, stem formats, field indices of
// an algorithm context, and the chunk record in which hosts store a plug-in's settings.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
  #define AAX_CALLBACK __cdecl
#else
  #define AAX_CALLBACK
#endif

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CBoolean = uint8_t;
using AAX_CParamID = const char*;
using AAX_CPropertyValue = int32_t;
using AAX_CSampleRate = float;
using AAX_CFieldIndex = int32_t;
using AAX_CProcPtrID = int32_t;

/** Packs four characters into a type id, the first character in the most significant byte. */
constexpr AAX_CTypeID AAX_FourCC(const char (&s)[5])
{
  return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[3]));
}

/** The id that marks an absent four-character id, e.g. a component without an AudioSuite type. */
constexpr AAX_CTypeID AAX_TYPE_ID_NONE = AAX_FourCC("none");

/** Stem formats: the stem's index in the upper 16 bits, its channel count in the lower 16. */
constexpr int32_t AAX_STEM_FORMAT(int16_t index, uint16_t channelCount)
{
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(index)) << 16) | channelCount);
}
constexpr int32_t AAX_STEM_FORMAT_CHANNEL_COUNT(int32_t stemFormat)
{
  return static_cast<int32_t>(static_cast<uint32_t>(stemFormat) & 0xFFFFu);
}

enum AAX_EStemFormat : int32_t
{
  AAX_eStemFormat_Mono = AAX_STEM_FORMAT(0, 1),
  AAX_eStemFormat_Stereo = AAX_STEM_FORMAT(1, 2),
  AAX_eStemFormat_None = AAX_STEM_FORMAT(-100, 0)
};

/** The index of a field in an algorithm context: every field is one pointer wide, so the index is the field's
 *  offset in pointers. The host fills the fields by index and knows nothing else of the plug-in's layout. */
#define AAX_FIELD_INDEX(aContextType, aMember)                                                                         \
  static_cast<AAX_CFieldIndex>(offsetof(aContextType, aMember) / sizeof(void*))

/** Header of a stored chunk. fSize is the size of the data that follows, without the header. */
struct AAX_SPlugInChunkHeader
{
  int32_t fSize;
  int32_t fVersion;
  AAX_CTypeID fManufacturerID;
  AAX_CTypeID fProductID;
  AAX_CTypeID fPlugInID;
  AAX_CTypeID fChunkID;
  unsigned char fName[32];
};

/** A chunk as the host hands it over: the header followed by fSize bytes of data. fData is declared with one
 *  byte; the host allocates the header plus the size that the plug-in reported, and the data runs past it. */
struct AAX_SPlugInChunk
{
  int32_t fSize;
  int32_t fVersion;
  AAX_CTypeID fManufacturerID;
  AAX_CTypeID fProductID;
  AAX_CTypeID fPlugInID;
  AAX_CTypeID fChunkID;
  unsigned char fName[32];
  char fData[1];
};

/** Bytes that precede the data of a chunk record. */
constexpr size_t AAX_CHUNK_HEADER_SIZE = offsetof(AAX_SPlugInChunk, fData);

static_assert(sizeof(AAX_SPlugInChunkHeader) == 56, "chunk header: six 32-bit fields and a 32-byte name");
static_assert(AAX_CHUNK_HEADER_SIZE == sizeof(AAX_SPlugInChunkHeader), "the data follows the header directly");

/** A size or position in view coordinates. */
struct AAX_Point
{
  float vert = 0.f;
  float horz = 0.f;
};

#include "AAX_Enums.h"
#include "AAX_Errors.h"
#include "AAX_Properties.h"
