// The host's context menu for a parameter: IComponentHandler3 (offered by the host's component handler)
// creates an IContextMenu, which holds items, each with an IContextMenuTarget that runs it.
#pragma once

#include <cstddef>

#include "../base/funknown.h"
#include "vsttypes.h"

namespace Steinberg {

class IPlugView;

namespace Vst {

/** One entry of a context menu. */
struct IContextMenuItem
{
  String128 name;
  int32 tag;
  int32 flags;

  enum Flags
  {
    kIsSeparator = 1 << 0,
    kIsDisabled = 1 << 1,
    kIsChecked = 1 << 2,
    kIsGroupStart = 1 << 3 | kIsDisabled,
    kIsGroupEnd = 1 << 4 | kIsSeparator
  };
};
static_assert(sizeof(IContextMenuItem) == 264 && offsetof(IContextMenuItem, tag) == 256 &&
                offsetof(IContextMenuItem, flags) == 260,
              "IContextMenuItem layout");

/** What an item runs when it is chosen; implemented by the host for its own items and by the plug-in for
 *  the items it adds. */
class IContextMenuTarget : public FUnknown
{
public:
  virtual tresult PLUGIN_API executeMenuItem(int32 tag) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);
};

/** A context menu made by the host. */
class IContextMenu : public FUnknown
{
public:
  typedef IContextMenuItem Item;

  virtual int32 PLUGIN_API getItemCount() = 0;
  /** The item and its target (target may be null when the caller does not want it). */
  virtual tresult PLUGIN_API getItem(int32 index, Item& item, IContextMenuTarget** target) = 0;
  virtual tresult PLUGIN_API addItem(const Item& item, IContextMenuTarget* target) = 0;
  virtual tresult PLUGIN_API removeItem(const Item& item, IContextMenuTarget* target) = 0;
  /** Shows the menu at (x, y) in the view's coordinates and runs the chosen item. */
  virtual tresult PLUGIN_API popup(UCoord x, UCoord y) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);
};

/** Offered by a host's component handler: a context menu for a parameter of the view (paramID null: a
 *  menu for the view as a whole), pre-filled with the host's items. The caller owns the returned menu
 *  (one reference); null when the host has none. */
class IComponentHandler3 : public FUnknown
{
public:
  virtual IContextMenu* PLUGIN_API createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);
};

} // namespace Vst
} // namespace Steinberg
