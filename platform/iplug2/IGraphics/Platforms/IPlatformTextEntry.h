// The editing rules of a value entry, shared by the platforms that draw their own entry: it opens with its
// text selected, so the first character typed replaces it; characters the parameter does not take, and any
// beyond the length, are refused.
#pragma once

#include <string>

#include "IGraphics.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

struct IPlatformTextEntry
{
  bool open = false;
  int paramIdx = kNoParameter;
  IRECT bounds;
  IText text;
  int maxLength = 0;
  std::string str;
  bool selected = false;

  void Open(int paramIdxIn, const IText& textIn, const IRECT& boundsIn, int length, const char* strIn)
  {
    open = true;
    paramIdx = paramIdxIn;
    bounds = boundsIn;
    text = textIn;
    maxLength = length;
    str = strIn ? strIn : "";
    selected = true;
  }

  /** Types characters; returns how many were accepted. pParam is the parameter the entry edits, or null. */
  int Type(const char* chars, const IParam* pParam)
  {
    if (!open || !chars)
      return 0;
    int accepted = 0;
    for (const char* p = chars; *p; ++p)
    {
      if (!IGraphics::TextEntryAcceptsChar(pParam, *p))
        continue;
      if (selected)
      {
        str.clear();
        selected = false;
      }
      if (static_cast<int>(str.size()) >= maxLength)
        continue;
      str.push_back(*p);
      ++accepted;
    }
    return accepted;
  }

  /** Removes the selection, or else the last character. */
  void Backspace()
  {
    if (!open)
      return;
    if (selected)
      str.clear();
    else if (!str.empty())
      str.pop_back();
    selected = false;
  }
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
