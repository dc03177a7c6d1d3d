// The collection that the library describes its effects to: wraps the description interface of the host object
// passed to ACFRegisterPlugin. Every operation answers AAX_ERROR_NULL_OBJECT (or null) when the host offers no
// description interface.
#pragma once

#include "AAX_ICollection.h"
#include "ACFAPI.h"

class AAX_IACFCollection;

class AAX_VCollection : public AAX_ICollection
{
public:
  explicit AAX_VCollection(IACFUnknown* pUnkHost);

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) override;
  AAX_Result SetManufacturerName(const char* inPackageName) override;
  AAX_Result AddPackageName(const char* inPackageName) override;
  AAX_Result SetPackageVersion(uint32_t inVersion) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result SetProperties(AAX_IPropertyMap* inProperties) override;

  /** The plug-in definition to hand back to the host: its own description interface. */
  IACFPluginDefinition* GetIUnknown() const;

private:
  AAX_IACFCollection* mHostCollection = nullptr;
};
