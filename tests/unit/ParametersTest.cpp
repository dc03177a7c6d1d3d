// The parameters as hosts and the editor see them, and the framework's value rules.
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KELVO.h"

namespace {
struct ParamRow
{
  int index;
  const char* name;
  bool isSwitch;
  double min, max, step, defaultValue, normalizedDefault;
  const char* label;
  bool exponential;
  const char* defaultDisplay; // with label, as the knob shows it
  const char* text0;          // display texts of a switch
  const char* text1;
};

// Both exponential ranges span a factor of 100: 2000 over 20, and 20 over 0.2.
const double kLn100 = std::log(100.0);

// The rows must follow parameter index order, as the first test checks.
const ParamRow kParamTable[] = {
  {kBypass, "Bypass", true, 0, 1, 1, 0, 0, "", false, "Process", "Process", "Bypassed"},
  {kMix, "Mix", false, 0, 100, 0.1, 30, 0.3, "%", false, "30.0 %", nullptr, nullptr},
  {kSolo, "Solo", true, 0, 1, 1, 0, 0, "", false, "Mix", "Mix", "Solo"},
  {kOutputTrim, "Output Trim", false, -6, 6, 0.1, 0, 0.5, "dB", false, "0.0 dB", nullptr, nullptr},
  {kGenLowCut, "Gen LowCut", false, 20, 2000, 1, 40, std::log(2.0) / kLn100, "Hz", true, "40 Hz", nullptr, nullptr},
  {kGenHiCut, "Gen HiCut", false, 0.2, 20, 0.1, 15, std::log(75.0) / kLn100, "kHz", true, "15.0 kHz", nullptr, nullptr},
  {kPitch, "Pitch", false, 5, 25, 0.1, 15, 0.5, "Cts", false, "15.0 Cts", nullptr, nullptr},
  {kDelay, "Delay", false, 5, 30, 0.1, 20, 0.6, "mS", false, "20.0 mS", nullptr, nullptr},
  {kDlyOnly, "DlyOnly", true, 0, 1, 1, 0, 0, "", false, "DetuneOn", "DetuneOn", "DetuneOff"},
  {kSpread, "Spread", true, 0, 1, 1, 1, 1, "", false, "Spread", "Equal", "Spread"},
  {kHiCut, "HiCut", true, 0, 1, 1, 0, 0, "", false, "HiCutOn", "HiCutOn", "HiCutOff"},
  {kLoCut, "LoCut", true, 0, 1, 1, 0, 0, "", false, "LoCutOn", "LoCutOn", "LoCutOff"},
  {kSwapLR, "Swap L<>R", true, 0, 1, 1, 0, 0, "", false, "Normal", "Normal", "Swap LR"},
};

// One plug is shared by every row; the row tests only read its parameters.
class ParamTableTest : public ::testing::TestWithParam<ParamRow>
{
protected:
  static void SetUpTestSuite() { sPlug.reset(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo()))); }
  static void TearDownTestSuite() { sPlug.reset(); }
  static std::unique_ptr<KELVO> sPlug;
};
std::unique_ptr<KELVO> ParamTableTest::sPlug;

// The display text with the label, e.g. "30.0 %" for Mix at its default.
std::string Display(const iplug::IParam& param)
{
  WDL_String str;
  param.GetDisplayWithLabel(str, true);
  return str.Get();
}
} // namespace

// A parameter without a row would go untested.
TEST(ParamTable, HasOneRowPerParameterInIndexOrder)
{
  // Asserted so the loop below cannot read past the table.
  ASSERT_EQ(std::size(kParamTable), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(kParamTable[i].index, i) << kParamTable[i].name;
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  EXPECT_EQ(plug->NParams(), kNumParams);
}

TEST_P(ParamTableTest, DeclaredAsTheTableSays)
{
  const ParamRow& row = GetParam();
  const iplug::IParam& param = *sPlug->GetParam(row.index);
  EXPECT_STREQ(param.GetName(), row.name);
  EXPECT_STREQ(param.GetLabel(), row.label);
  EXPECT_STREQ(param.GetGroup(), "");
  EXPECT_EQ(param.Unit(), iplug::IParam::kUnitCustom);
  // Fixes the custom unit's numeric value at 21.
  EXPECT_EQ(static_cast<int>(iplug::IParam::kUnitCustom), 21);
  // No flag other than stepped is set on any parameter.
  EXPECT_EQ(param.GetFlags() & ~iplug::IParam::kFlagStepped, 0);
  EXPECT_EQ(param.GetStepped(), row.isSwitch);
  EXPECT_EQ(param.Type(), row.isSwitch ? iplug::IParam::kTypeEnum : iplug::IParam::kTypeDouble);
  EXPECT_EQ(param.GetMin(), row.min);
  EXPECT_EQ(param.GetMax(), row.max);
  EXPECT_EQ(param.GetStep(), row.step);
  EXPECT_EQ(param.GetDefault(), row.defaultValue);
  EXPECT_EQ(param.Value(), row.defaultValue);
  // GetDefault(true) gives the default as a normalised value.
  EXPECT_NEAR(param.GetDefault(true), row.normalizedDefault, 1e-12);
  EXPECT_EQ(param.DisplayType(), row.exponential ? iplug::IParam::kDisplayLog : iplug::IParam::kDisplayLinear);
  EXPECT_EQ(Display(param), row.defaultDisplay);
  if (row.isSwitch)
  {
    ASSERT_EQ(param.NDisplayTexts(), 2);
    EXPECT_STREQ(param.GetDisplayText(0), row.text0);
    EXPECT_STREQ(param.GetDisplayText(1), row.text1);
  }
  else
    EXPECT_EQ(param.NDisplayTexts(), 0);
}

TEST_P(ParamTableTest, NormalisedRoundTripAndRangeEnds)
{
  const ParamRow& row = GetParam();
  const iplug::IParam& param = *sPlug->GetParam(row.index);
  EXPECT_NEAR(param.FromNormalized(0.0), row.min, 1e-12);
  // The tolerance scales with the maximum, since maxima range from 1 to 2000.
  EXPECT_NEAR(param.FromNormalized(1.0), row.max, 1e-9 * row.max);
  for (double n : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0})
    EXPECT_NEAR(param.ToNormalized(param.FromNormalized(n)), n, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(AllParams, ParamTableTest, ::testing::ValuesIn(kParamTable),
                         [](const ::testing::TestParamInfo<ParamRow>& testInfo) {
                           // Test names may only hold letters and digits, so "Swap L<>R" becomes
                           // "SwapLR" and "Output Trim" becomes "OutputTrim".
                           std::string name = testInfo.param.name;
                           std::string out;
                           for (char c : name)
                             if (std::isalnum(static_cast<unsigned char>(c)))
                               out += c;
                           return out;
                         });

TEST(Parameters, ExponentialShapesHitTheGeometricMiddle)
{
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  // The middle of an exponential range is the geometric mean: the square root of 20 times 2000 is
  // 200, and of 0.2 times 20 is 2.
  EXPECT_DOUBLE_EQ(plug->GetParam(kGenLowCut)->FromNormalized(0.5), 200.0);
  EXPECT_DOUBLE_EQ(plug->GetParam(kGenHiCut)->FromNormalized(0.5), 2.0);
}

TEST(Parameters, HostValuesAreRoundedForSwitchesAndClampedForAll)
{
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  iplug::IParam& solo = *plug->GetParam(kSolo);
  // The switch has two values, so a normalised 0.5 lies halfway and rounds up to 1, while 0.49
  // rounds down to 0.
  solo.SetNormalized(0.5);
  EXPECT_EQ(solo.Value(), 1.0); // halves round away from zero
  solo.SetNormalized(0.49);
  EXPECT_EQ(solo.Value(), 0.0);

  iplug::IParam& trim = *plug->GetParam(kOutputTrim);
  // Out-of-range values are held at the nearest end: 9 becomes 6 on Trim, and 2 becomes 5 on
  // Pitch.
  trim.Set(9.0);
  EXPECT_EQ(trim.Value(), 6.0);
  iplug::IParam& pitch = *plug->GetParam(kPitch);
  pitch.Set(2.0);
  EXPECT_EQ(pitch.Value(), 5.0);
  pitch.Set(12.34);
  EXPECT_EQ(pitch.Value(), 12.34); // continuous values are not snapped to the step
}

TEST(Parameters, NonFiniteValuesNeverReachTheEngine)
{
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  iplug::IParam& mix = *plug->GetParam(kMix);
  // NaN falls back to the default 30, while the infinities are held at the range ends 100 and 0.
  mix.Set(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(mix.Value(), 30.0);
  mix.Set(std::numeric_limits<double>::infinity());
  EXPECT_EQ(mix.Value(), 100.0);
  mix.Set(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(mix.Value(), 0.0);
  iplug::IParam& spread = *plug->GetParam(kSpread);
  spread.Set(std::numeric_limits<double>::quiet_NaN());
  // For a switch, NaN likewise falls back to the default, 1 for Spread.
  EXPECT_EQ(spread.Value(), 1.0);
}

TEST(Parameters, DisplayTextsAndTypedValues)
{
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  iplug::IParam& lowCut = *plug->GetParam(kGenLowCut);
  lowCut.Set(123.4);
  // GenLowCut is shown without decimals, so 123.4 reads "123 Hz".
  EXPECT_EQ(Display(lowCut), "123 Hz");
  iplug::IParam& bypass = *plug->GetParam(kBypass);
  bypass.Set(1);
  EXPECT_EQ(Display(bypass), "Bypassed");
  WDL_String withoutLabel;
  // Without the label, only the number is shown.
  plug->GetParam(kMix)->GetDisplay(withoutLabel);
  EXPECT_STREQ(withoutLabel.Get(), "30.0");

  EXPECT_DOUBLE_EQ(plug->GetParam(kMix)->StringToValue("42.5"), 42.5);
  EXPECT_DOUBLE_EQ(plug->GetParam(kOutputTrim)->StringToValue("-3.2"), -3.2);
  // A switch's display text parses back to its index, e.g. "Swap LR" to 1 and "Equal" to 0.
  EXPECT_EQ(plug->GetParam(kSwapLR)->StringToValue("Swap LR"), 1.0);
  EXPECT_EQ(plug->GetParam(kSpread)->StringToValue("Equal"), 0.0);
}
