// The shared sound-engine suite on the AAX build: the effect registered with the simulated AAX host.
#include "AAXPluginDriver.h"
#include "EngineConformance.h"

INSTANTIATE_TEST_SUITE_P(AAX, EngineConformance,
                         ::testing::Values(PluginDriverFactory([] { return std::make_unique<AAXPluginDriver>(); })),
                         EngineConformance::Describe);
