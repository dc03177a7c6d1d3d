// Chooses the editor delegate that the plug-in base derives from: the graphics layer's when the
// editor is built, the plain one otherwise.
#pragma once

#if defined(IPLUG_EDITOR) && !defined(NO_IGRAPHICS)
  #include "IGEditorDelegate.h"
  #define EDITOR_DELEGATE_CLASS igraphics::IGEditorDelegate
#else
  #include "IPlugEditorDelegate.h"
  #define EDITOR_DELEGATE_CLASS IEditorDelegate
#endif
