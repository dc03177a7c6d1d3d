// The format-neutral sound-engine suite: its tests live in EngineConformanceTest.cpp, and each format's test
// program instantiates it with a factory for its own IPluginDriver.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PluginDriver.h"

class EngineConformance : public ::testing::TestWithParam<PluginDriverFactory>
{
public:
  /** Names an instantiation after the driver's format. */
  static std::string Describe(const ::testing::TestParamInfo<PluginDriverFactory>& info);

protected:
  /** A fresh driver of the suite's format, set up at the rate with nInputs inputs. */
  std::unique_ptr<IPluginDriver> SetUpDriver(double sampleRate, int nInputs, int maxBlockSize);
};
