// The context-menu interfaces against the published binary interface: the item's layout and the order of
// the methods in each table (a host calls them by slot).
#include <gtest/gtest.h>

#include <string>

#include "pluginterfaces/vst/ivstcontextmenu.h"

using namespace Steinberg;

namespace {
// Records which method ran; a call through a table slot must reach the method of that slot.
struct Recorder : Vst::IContextMenu, Vst::IContextMenuTarget, Vst::IComponentHandler3
{
  // The name of the last method called. Each override sets it through a comma expression that
  // still yields the method's result.
  std::string last;
  // The object lives on the stack, so the FUnknown methods are stubs: no lookup is done and the
  // counts are fixed.
  tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  int32 PLUGIN_API getItemCount() override { return last = "getItemCount", 0; }
  tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return last = "getItem", kResultOk; }
  tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override { return last = "addItem", kResultOk; }
  tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override
  {
    return last = "removeItem", kResultOk;
  }
  tresult PLUGIN_API popup(UCoord, UCoord) override { return last = "popup", kResultOk; }
  tresult PLUGIN_API executeMenuItem(int32) override { return last = "executeMenuItem", kResultOk; }
  // Returns no menu, because only the slot the call lands in is under test.
  Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView*, const Vst::ParamID*) override
  {
    last = "createContextMenu";
    return nullptr;
  }
};

// Reads the object's first pointer-sized word as its table and casts entry index to a
// free-function type that takes the object as its first argument. Index 3 is the first method
// after queryInterface, addRef and release.
template <typename Fn, typename Interface>
Fn Slot(Interface* object, int index)
{
  // object must point at the interface's own base subobject, whose first word is that base's
  // table.
  void** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<Fn>(table[index]);
}
} // namespace

TEST(Vst3ContextMenuAbi, ItemIsANameOf128UnitsATagAndFlags)
{
  // A 128-unit UTF-16 name is 256 bytes, and the tag and flags add 4 bytes each, giving 264.
  EXPECT_EQ(264u, sizeof(Vst::IContextMenuItem));
  EXPECT_EQ(1, Vst::IContextMenuItem::kIsSeparator);
  EXPECT_EQ(2, Vst::IContextMenuItem::kIsDisabled);
  EXPECT_EQ(4, Vst::IContextMenuItem::kIsChecked);
  // Group start is 8 plus 2 and group end is 16 plus 1, so each carries the disabled or the
  // separator bit as well.
  EXPECT_EQ(10, Vst::IContextMenuItem::kIsGroupStart);
  EXPECT_EQ(17, Vst::IContextMenuItem::kIsGroupEnd);
}

// After the three FUnknown methods each interface's own methods follow in the published order.
TEST(Vst3ContextMenuAbi, MethodsSitInThePublishedTableSlots)
{
  Recorder r;
  // menu, target and handler each point at a different base subobject of r, and each has its own
  // table. Passing &r alone would reach only one of the tables.
  Vst::IContextMenu* menu = &r;
  Vst::IContextMenuItem item{};
  // Slots 3 to 7 of the menu table must hold getItemCount, getItem, addItem, removeItem and popup,
  // in that order.
  Slot<int32 (*)(Vst::IContextMenu*)>(menu, 3)(menu);
  EXPECT_EQ("getItemCount", r.last);
  Slot<tresult (*)(Vst::IContextMenu*, int32, Vst::IContextMenuItem&, Vst::IContextMenuTarget**)>(menu, 4)(
    menu, 0, item, nullptr);
  EXPECT_EQ("getItem", r.last);
  Slot<tresult (*)(Vst::IContextMenu*, const Vst::IContextMenuItem&, Vst::IContextMenuTarget*)>(menu, 5)(menu, item,
                                                                                                         nullptr);
  EXPECT_EQ("addItem", r.last);
  Slot<tresult (*)(Vst::IContextMenu*, const Vst::IContextMenuItem&, Vst::IContextMenuTarget*)>(menu, 6)(menu, item,
                                                                                                         nullptr);
  EXPECT_EQ("removeItem", r.last);
  Slot<tresult (*)(Vst::IContextMenu*, UCoord, UCoord)>(menu, 7)(menu, 1, 2);
  EXPECT_EQ("popup", r.last);

  Vst::IContextMenuTarget* target = &r;
  // The target's own method comes first after the FUnknown methods, at slot 3.
  Slot<tresult (*)(Vst::IContextMenuTarget*, int32)>(target, 3)(target, 1);
  EXPECT_EQ("executeMenuItem", r.last);

  Vst::IComponentHandler3* handler = &r;
  // createContextMenu is the handler's first own method, at slot 3.
  Slot<Vst::IContextMenu* (*)(Vst::IComponentHandler3*, IPlugView*, const Vst::ParamID*)>(handler, 3)(handler, nullptr,
                                                                                                      nullptr);
  EXPECT_EQ("createContextMenu", r.last);
}
