/*
 * Wraps the host's collection interface, found by querying the host object once at construction,
 * and forwards each description call to it. When there was no host, or the query gave nothing,
 * every call fails softly: the factories return nullptr and the others return
 * AAX_ERROR_NULL_OBJECT. The caller then sees a result code rather than a crash.
 */
#include "AAX_VCollection.h"

#include "AAX_IACFCollection.h"

AAX_VCollection::AAX_VCollection(IACFUnknown* pUnkHost)
: mHostCollection(pUnkHost ? static_cast<AAX_IACFCollection*>(pUnkHost->QueryInterface(IID_IAAXCollectionV1)) : nullptr)
{}

AAX_IEffectDescriptor* AAX_VCollection::NewDescriptor()
{
  return mHostCollection ? mHostCollection->NewDescriptor() : nullptr;
}

AAX_Result AAX_VCollection::AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor)
{
  return mHostCollection ? mHostCollection->AddEffect(inEffectID, inEffectDescriptor) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::SetManufacturerName(const char* inPackageName)
{
  return mHostCollection ? mHostCollection->SetManufacturerName(inPackageName) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::AddPackageName(const char* inPackageName)
{
  return mHostCollection ? mHostCollection->AddPackageName(inPackageName) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::SetPackageVersion(uint32_t inVersion)
{
  return mHostCollection ? mHostCollection->SetPackageVersion(inVersion) : AAX_ERROR_NULL_OBJECT;
}

AAX_IPropertyMap* AAX_VCollection::NewPropertyMap()
{
  return mHostCollection ? mHostCollection->NewPropertyMap() : nullptr;
}

AAX_Result AAX_VCollection::SetProperties(AAX_IPropertyMap* inProperties)
{
  return mHostCollection ? mHostCollection->SetProperties(inProperties) : AAX_ERROR_NULL_OBJECT;
}

// This is null when no collection was found, and AAXRegisterPlugin passes it straight back to the
// host.
IACFPluginDefinition* AAX_VCollection::GetIUnknown() const { return mHostCollection; }
