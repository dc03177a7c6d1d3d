// The host's window that holds a plug-in editor. The editor offers parameter clicks to it first, so that the host
// can take them (automation shortcuts and the like).
#pragma once

#include "AAX.h"

class AAX_IViewContainer
{
public:
  /** An AAX_EViewContainer_Type. */
  virtual int32_t GetType() = 0;
  /** The native parent view (HWND, NSView*, X11 window id), or null. */
  virtual void* GetPtr() = 0;
  virtual AAX_Result GetModifiers(uint32_t* outModifiers) = 0;
  virtual AAX_Result SetViewSize(const AAX_Point& inSize) = 0;
  /** AAX_SUCCESS when the host handled the click itself; the editor then does nothing more with it. */
  virtual AAX_Result HandleParameterMouseDown(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
  virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
  virtual AAX_Result HandleParameterMouseUp(AAX_CParamID inParamID, uint32_t inModifiers) = 0;

protected:
  ~AAX_IViewContainer() = default;
};

/** Modifier keys as a view container reports them. */
enum AAX_EModifiers : uint32_t
{
  AAX_eModifiers_None = 0,
  AAX_eModifiers_Shift = 1u << 0,
  AAX_eModifiers_Control = 1u << 1,
  AAX_eModifiers_Option = 1u << 2,
  AAX_eModifiers_Command = 1u << 3,
  AAX_eModifiers_SecondaryButton = 1u << 4,
  AAX_eModifiers_Alt = AAX_eModifiers_Option
};
