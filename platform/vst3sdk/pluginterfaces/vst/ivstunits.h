// IUnitInfo: units (parameter groups) and program lists.
#pragma once

#include <cstddef>

#include "../base/ibstream.h"
#include "vsttypes.h"

namespace Steinberg {
namespace Vst {

// The root unit's ID; the root's parentUnitId is kNoParentUnitId.
static constexpr UnitID kRootUnitId = 0;
static constexpr UnitID kNoParentUnitId = -1;
// A unit whose programListId is this value has no program list.
static constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo
{
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};
// Two 4-byte IDs put name at 8; its 256 bytes put programListId at 264, and the record ends at
// 268.
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 && offsetof(UnitInfo, programListId) == 264,
              "UnitInfo layout");

struct ProgramListInfo
{
  ProgramListID id;
  String128 name;
  int32 programCount;
};
// The 4-byte id and 256-byte name put programCount at 260.
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260,
              "ProgramListInfo layout");

class IUnitInfo : public FUnknown
{
public:
  virtual int32 PLUGIN_API getUnitCount() = 0;
  virtual tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 PLUGIN_API getProgramListCount() = 0;
  virtual tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  // listId is a ProgramListInfo::id, not a list index, and programIndex runs from 0 to that list's
  // programCount - 1.
  virtual tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                            String128 attributeValue) = 0;
  // kResultTrue when getProgramPitchName has names for this program.
  virtual tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                                 String128 name) = 0;
  virtual UnitID PLUGIN_API getSelectedUnit() = 0;
  virtual tresult PLUGIN_API selectUnit(UnitID unitId) = 0;
  virtual tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                          UnitID& unitId) = 0;
  // listOrUnitId is either a ProgramListID or a UnitID; data holds the program's state as a byte
  // stream.
  virtual tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

} // namespace Vst
} // namespace Steinberg
