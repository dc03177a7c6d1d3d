// A flat pop-up menu: items with text and flags, and the item chosen.
#pragma once

#include <string>
#include <vector>

#include "IGraphicsConstants.h"

// A flat menu model: items keep the order they were added in, and the chosen index is -1 until
// set, with Clear resetting it.
BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IPopupMenu
{
public:
  struct Item
  {
    std::string mText;
    bool mEnabled = true;
    bool mChecked = false;
  };

  void Clear()
  {
    mItems.clear();
    mChosenItemIdx = -1;
  }
  Item& AddItem(const char* text, bool enabled = true, bool checked = false)
  {
    // A null text is stored as an empty string; the returned reference lasts only until the next
    // AddItem may reallocate.
    mItems.push_back(Item{text ? text : "", enabled, checked});
    return mItems.back();
  }
  int NItems() const { return static_cast<int>(mItems.size()); }
  const Item* GetItem(int idx) const
  {
    // Any index outside 0..NItems()-1, including -1, gives null.
    return idx >= 0 && idx < NItems() ? &mItems[static_cast<size_t>(idx)] : nullptr;
  }
  void CheckItemAlone(int idx)
  {
    // An out-of-range idx leaves every item unchecked.
    for (int i = 0; i < NItems(); ++i)
      mItems[static_cast<size_t>(i)].mChecked = (i == idx);
  }
  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int idx) { mChosenItemIdx = idx; }

private:
  std::vector<Item> mItems;
  int mChosenItemIdx = -1;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
