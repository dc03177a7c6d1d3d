// The shared sound-engine suite on the VST3 build: the built bundle loaded through host/.
#include "EngineConformance.h"
#include "Vst3PluginDriver.h"

INSTANTIATE_TEST_SUITE_P(VST3, EngineConformance, ::testing::Values(PluginDriverFactory([] {
                           return std::make_unique<Vst3PluginDriver>(KELVO_VST3_BUNDLE);
                         })),
                         EngineConformance::Describe);
