// Host side of the description: the interface through which a host takes in a library's effects. The plug-in
// reaches it through AAX_VCollection; descriptors and property maps are the host's objects, owned by the host.
#pragma once

#include "ACFAPI.h"

class AAX_IEffectDescriptor;
class AAX_IPropertyMap;

class AAX_IACFCollection : public IACFPluginDefinition
{
public:
  /** A new, empty effect descriptor, or null. */
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* inPackageName) = 0;
  virtual AAX_Result AddPackageName(const char* inPackageName) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t inVersion) = 0;
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result SetProperties(AAX_IPropertyMap* inProperties) = 0;

protected:
  ~AAX_IACFCollection() = default;
};
