// KELVO's AAX effect description (AAX build only).
#pragma once

#include "IPlugAAX.h"

class AAX_ICollection;

/** Declares the effect to the host: names, category, one component per channel configuration, the two creation
 *  procedures, the effect id, the maker and the package version. */
AAX_Result DescribeEffect(AAX_ICollection* pC);

/** Fills a component's setup record for one channel configuration and its native and AudioSuite type ids. */
void FillSetupInfo(const iplug::IOConfig& ioConfig, AAX_CTypeID nativeTypeID, AAX_CTypeID audioSuiteTypeID,
                   iplug::AAX_SIPlugSetupInfo& setupInfo);
