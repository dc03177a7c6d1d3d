// Describes one effect: its names, categories, components and creation procedures. Implemented by the host.
#pragma once

#include "AAX_Callbacks.h"

class AAX_IComponentDescriptor;
class AAX_IPropertyMap;

class AAX_IEffectDescriptor
{
public:
  virtual ~AAX_IEffectDescriptor() = default;

  /** A new, empty component descriptor, or null. */
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* inComponentDescriptor) = 0;
  /** One of the effect's names, longest first by convention. */
  virtual AAX_Result AddName(const char* inPlugInName) = 0;
  /** One category, an AAX_EPlugInCategory value. */
  virtual AAX_Result AddCategory(uint32_t inCategory) = 0;
  /** A creation procedure under its id (AAX_EProcPtrID). */
  virtual AAX_Result AddProcPtr(AAX_CProcPtr inProcPtr, AAX_CProcPtrID inProcID) = 0;
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result SetProperties(AAX_IPropertyMap* inProperties) = 0;
};
