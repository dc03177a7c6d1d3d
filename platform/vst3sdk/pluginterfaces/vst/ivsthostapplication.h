// IHostApplication: the host context passed to initialize.
#pragma once

#include "vsttypes.h"

namespace Steinberg {
namespace Vst {

class IHostApplication : public FUnknown
{
public:
  virtual tresult PLUGIN_API getName(String128 name) = 0;
  virtual tresult PLUGIN_API createInstance(TUID cid, TUID _iid, void** obj) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

} // namespace Vst
} // namespace Steinberg
