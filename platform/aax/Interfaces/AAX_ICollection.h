// The plug-in's view of the host's description: the effects of the library, its package names, maker and version.
#pragma once

#include "AAX.h"

class AAX_IEffectDescriptor;
class AAX_IPropertyMap;

class AAX_ICollection
{
public:
  virtual ~AAX_ICollection() = default;

  /** A new, empty effect descriptor, or null. */
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  /** Adds a described effect under its unique id. */
  virtual AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* inPackageName) = 0;
  virtual AAX_Result AddPackageName(const char* inPackageName) = 0;
  /** The package version, 0xMMMMmmrr. */
  virtual AAX_Result SetPackageVersion(uint32_t inVersion) = 0;
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result SetProperties(AAX_IPropertyMap* inProperties) = 0;
};
