// Factory presets and the state chunk: exact bytes, the rules of a restore, and the calls that follow it.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IPlugHeadless.h"
#include "KELVO.h"
#include "KELVOState.h"

namespace {
std::unique_ptr<KELVO> NewPlug()
{
  return std::unique_ptr<KELVO>(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
}

std::vector<uint8_t> Bytes(const iplug::IByteChunk& chunk)
{
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

iplug::IByteChunk BlockOf(const std::vector<double>& values)
{
  iplug::IByteChunk chunk;
  for (double v : values)
    chunk.Put(&v);
  return chunk;
}

std::vector<uint8_t> LittleEndianDoubles(const std::vector<double>& values)
{
  std::vector<uint8_t> out;
  for (double v : values)
  {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int b = 0; b < 8; ++b)
      out.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  return out;
}

//                                Bypass Mix Solo Trim LowCut HiCut Pitch Delay DlyOnly Spread HiCut LoCut Swap
const std::vector<double> kDefaults = {0, 30, 0, 0, 40, 15, 15, 20, 0, 1, 0, 0, 0};

struct PresetRow
{
  const char* name;
  std::vector<double> values; // in parameter order
};

const PresetRow kPresets[] = {
  {"Default", {0, 30, 0, 0, 40, 15, 15, 20, 0, 1, 0, 0, 0}},
  {"MonotoStereo1", {0, 40, 1, 0, 150, 15, 10, 20, 1, 1, 1, 1, 0}},
  {"MonotoStereo2", {0, 50, 0, 0, 150, 15, 10, 20, 1, 1, 0, 0, 0}},
  {"MonotoStereo3", {0, 40, 0, 0, 150, 15, 10, 20, 0, 1, 0, 0, 0}},
  {"KELVOStereo", {0, 25, 0, 0, 100, 15, 8, 14, 0, 1, 0, 0, 0}},
  {"MaleVox1", {0, 30, 0, 0, 150, 5, 5, 20, 0, 1, 0, 0, 0}},
  {"MaleVox2", {0, 40, 0, 0, 150, 5, 20, 20, 0, 1, 0, 0, 0}},
  {"FemaleVox1", {0, 30, 0, 0, 250, 6, 5, 20, 0, 1, 0, 0, 0}},
  {"FemaleVox2", {0, 40, 0, 0, 250, 6, 20, 20, 0, 1, 0, 0, 0}},
  {"KELVORhodes", {0, 40, 0, 0, 225, 15, 25, 30, 0, 1, 0, 0, 0}},
  {"AcGuitar", {0, 30, 0, 0, 100, 15, 20, 20, 0, 1, 0, 0, 0}},
  {"BassGuitar1", {0, 25, 0, 0, 100, 3, 15, 20, 0, 0, 0, 0, 0}},
  {"BassGuitar2", {0, 30, 0, 0, 100, 3, 25, 12, 0, 1, 0, 0, 0}},
};

constexpr int kStateBytes = static_cast<int>(kelvo_test::kParamStateBytes);

std::vector<double> Values(const KELVO& plug)
{
  std::vector<double> out;
  for (int i = 0; i < kNumParams; ++i)
    out.push_back(plug.GetParam(i)->Value());
  return out;
}

// A plug-in with KELVO's parameter kinds that records the calls a restore makes.
class RecordingPlug : public iplug::IPlugHeadless
{
public:
  struct Call
  {
    bool ui;
    int paramIdx;
    std::vector<double> valuesSeen;
  };

  RecordingPlug()
  : IPlugHeadless(iplug::InstanceInfo(),
                  iplug::Config(kNumParams, 1, "1-2 2-2", "Rec", "Rec", "Test", 0x10000, 1, 2, 0, false, false, false,
                                false, 0, false, 1, 1, 1, 1, 1, 1, false, ""))
  {
    for (int i = 0; i < kNumParams; ++i)
    {
      if (IsContinuous(i))
        GetParam(i)->InitDouble("p", 1.0, -100.0, 100.0, 0.1);
      else
        GetParam(i)->InitEnum("s", 0, 2, "", 0, "", "off", "on");
    }
  }

  void OnParamChange(int paramIdx) override { calls.push_back({false, paramIdx, Snapshot()}); }
  void OnParamChangeUI(int paramIdx, iplug::EParamSource) override { calls.push_back({true, paramIdx, Snapshot()}); }

  std::vector<double> Snapshot() const
  {
    std::vector<double> v;
    for (int i = 0; i < NParams(); ++i)
      v.push_back(GetParam(i)->Value());
    return v;
  }

  static bool IsContinuous(int i)
  {
    return i == kMix || i == kOutputTrim || i == kGenLowCut || i == kGenHiCut || i == kPitch || i == kDelay;
  }

  std::vector<Call> calls;
};
} // namespace

// The tables above are the ones a new parameter or preset must be added to.
TEST(Presets, TablesHaveAValueForEveryParameterAndARowForEveryPreset)
{
  EXPECT_EQ(kDefaults.size(), static_cast<size_t>(kNumParams));
  ASSERT_EQ(std::size(kPresets), static_cast<size_t>(kNumPresets));
  for (const PresetRow& row : kPresets)
    EXPECT_EQ(row.values.size(), static_cast<size_t>(kNumParams)) << row.name;
}

// Each slot must report its name, be marked initialised, and hold exactly the table row encoded as
// little-endian doubles, which is the same byte layout as the state chunk.
TEST(Presets, SlotsHoldTheTableByteForByte)
{
  auto plug = NewPlug();
  ASSERT_EQ(plug->NPresets(), kNumPresets);
  for (int slot = 0; slot < kNumPresets; ++slot)
  {
    SCOPED_TRACE(kPresets[slot].name);
    EXPECT_STREQ(plug->GetPresetName(slot), kPresets[slot].name);
    EXPECT_TRUE(plug->GetPresetInitialized(slot));
    EXPECT_EQ(Bytes(*plug->GetPresetChunk(slot)), LittleEndianDoubles(kPresets[slot].values));
  }
}

// Slots are recalled from the last down to the first.
TEST(Presets, RecallSetsEveryParameterWhateverItWasBefore)
{
  auto plug = NewPlug();
  for (int slot = kNumPresets - 1; slot >= 0; --slot)
  {
    SCOPED_TRACE(kPresets[slot].name);
    for (int i = 0; i < kNumParams; ++i) // move everything away first
      plug->GetParam(i)->SetNormalized(0.77);
    // RestorePreset must return true and overwrite every parameter. Each value was first pushed to
    // a normalised 0.77, so any parameter the preset leaves untouched would fail the comparison
    // below.
    ASSERT_TRUE(plug->RestorePreset(slot));
    EXPECT_EQ(Values(*plug), kPresets[slot].values);
    EXPECT_EQ(plug->GetCurrentPresetIdx(), slot);
  }
  // Recall by name finds the row's position: "MaleVox2" is row 6 of kPresets, so the current index
  // becomes 6.
  EXPECT_TRUE(plug->RestorePreset("MaleVox2"));
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 6);
}

// An index of -1, one of kNumPresets (one past the last slot), and an unknown name all return
// false and leave Mix at the 55 set before them.
TEST(Presets, RecallOutsideTheSlotsChangesNothing)
{
  auto plug = NewPlug();
  plug->GetParam(kMix)->Set(55);
  EXPECT_FALSE(plug->RestorePreset(-1));
  EXPECT_FALSE(plug->RestorePreset(kNumPresets));
  EXPECT_FALSE(plug->RestorePreset("NoSuchPreset"));
  EXPECT_EQ(plug->GetParam(kMix)->Value(), 55);
}

// RecordingPlug fills no slot, so slot 0 reports the name "empty" and is uninitialised. Recalling
// it fails, and no handler or UI reaction is recorded.
TEST(Presets, FreeSlotsAreNamedEmptyAndCannotBeRecalled)
{
  RecordingPlug plug;
  EXPECT_STREQ(plug.GetPresetName(0), "empty");
  EXPECT_FALSE(plug.GetPresetInitialized(0));
  EXPECT_FALSE(plug.RestorePreset(0));
  EXPECT_TRUE(plug.calls.empty());
}

// With default values the chunk is exactly one block of 8-byte values, one per parameter in index
// order, with no header or trailer.
TEST(StateChunk, DefaultsSerialiseToTheParameterBlock)
{
  auto plug = NewPlug();
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug->SerializeState(chunk));
  ASSERT_EQ(chunk.Size(), kStateBytes);
  EXPECT_EQ(Bytes(chunk), LittleEndianDoubles(kDefaults));
  // Bytes 8 to 16 are the second value, Mix at 30. Bytes 72 to 80 are the tenth, Spread at 1.
  // These spot checks pin the byte order without relying on LittleEndianDoubles: a double's most
  // significant bytes come last.
  const std::vector<uint8_t> mix30 = {0, 0, 0, 0, 0, 0, 0x3E, 0x40};
  EXPECT_EQ(std::vector<uint8_t>(chunk.GetData() + 8, chunk.GetData() + 16), mix30);
  const std::vector<uint8_t> one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::vector<uint8_t>(chunk.GetData() + 72, chunk.GetData() + 80), one); // Spread
}

// EXPECT_EQ rather than EXPECT_NEAR, because a value must survive the round trip bit for bit.
TEST(StateChunk, ContinuousValuesAreStoredExactly)
{
  auto plug = NewPlug();
  plug->GetParam(kDelay)->Set(12.34);
  iplug::IByteChunk chunk;
  plug->SerializeState(chunk);
  auto other = NewPlug();
  // For a complete chunk read from position 0, UnserializeState returns the position just after
  // the block, which is kStateBytes.
  EXPECT_EQ(other->UnserializeState(chunk, 0), kStateBytes);
  EXPECT_EQ(other->GetParam(kDelay)->Value(), 12.34);
  EXPECT_EQ(Values(*other), Values(*plug));
}

// One parameter, the value written for it into an otherwise default block, and the value it must
// hold after the restore.
struct RestoreCase
{
  const char* name;
  int paramIdx;
  double stored;
  double restored;
};

class RestoreValueTest : public ::testing::TestWithParam<RestoreCase>
{};

TEST_P(RestoreValueTest, IsRoundedAndLimited)
{
  const RestoreCase& c = GetParam();
  auto plug = NewPlug();
  std::vector<double> values = kDefaults;
  values[static_cast<size_t>(c.paramIdx)] = c.stored;
  EXPECT_EQ(plug->UnserializeState(BlockOf(values), 0), kStateBytes);
  EXPECT_EQ(plug->GetParam(c.paramIdx)->Value(), c.restored);
}

// The cases show the restore rules. A switch rounds at 0.5: 0.4 gives 0, 0.5 gives 1, 7 gives 1,
// -0.6 gives 0. A continuous value is clamped to its range: Mix 150 gives 100, Trim -60 gives -6.
// Delay 12.34 is not snapped to a step. NaN gives the parameter's default (Mix 30, Spread 1).
// Infinities give the ends of Pitch's range, 25 and 5.
INSTANTIATE_TEST_SUITE_P(
  Cases, RestoreValueTest,
  ::testing::Values(RestoreCase{"SwitchBelowHalf", kSolo, 0.4, 0}, RestoreCase{"SwitchAtHalf", kSolo, 0.5, 1},
                    RestoreCase{"SwitchNegative", kSolo, -0.6, 0}, RestoreCase{"SwitchSeven", kSolo, 7, 1},
                    RestoreCase{"SwitchTwoPointSeven", kSwapLR, 2.7, 1}, RestoreCase{"MixAboveRange", kMix, 150, 100},
                    RestoreCase{"DelayNotSnapped", kDelay, 12.34, 12.34},
                    RestoreCase{"TrimBelowRange", kOutputTrim, -60, -6},
                    RestoreCase{"MixNaNIsDefault", kMix, std::numeric_limits<double>::quiet_NaN(), 30},
                    RestoreCase{"SwitchNaNIsDefault", kSpread, std::numeric_limits<double>::quiet_NaN(), 1},
                    RestoreCase{"PitchPlusInf", kPitch, std::numeric_limits<double>::infinity(), 25},
                    RestoreCase{"PitchMinusInf", kPitch, -std::numeric_limits<double>::infinity(), 5}),
  [](const ::testing::TestParamInfo<RestoreCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(StateChunk, ShortChunkStopsAtTheFirstMissingValue)
{
  auto plug = NewPlug();
  // Delay and SwapLR are moved off their defaults so the test can show that values past the cut
  // keep their current setting rather than returning to defaults.
  plug->GetParam(kDelay)->Set(25);
  plug->GetParam(kSwapLR)->Set(1);
  const std::vector<double> stored = {1, 55, 1, -3, 300, 7.5, 20};
  iplug::IByteChunk full = BlockOf(stored);
  iplug::IByteChunk chunk;
  // 52 bytes are six 8-byte values (48 bytes) plus 4 bytes of the seventh.
  chunk.PutBytes(full.GetData(), 52); // six whole values and half of the seventh

  std::vector<double> expected = Values(*plug); // from the seventh value on, the values are kept
  std::copy(stored.begin(), stored.begin() + 6, expected.begin());
  expected[kPitch] = 5; // the half value reads as 0, limited to the range
  // A short chunk returns -1, yet the whole values before the cut have already been applied.
  EXPECT_EQ(plug->UnserializeState(chunk, 0), -1);
  EXPECT_EQ(Values(*plug), expected);
}

// Even a chunk with no bytes at all forces Bypass from 1 back to 0, while Mix keeps its 80.
TEST(StateChunk, EmptyChunkSetsBypassToProcessAndNothingElse)
{
  auto plug = NewPlug();
  plug->GetParam(kBypass)->Set(1);
  plug->GetParam(kMix)->Set(80);
  EXPECT_EQ(plug->UnserializeState(iplug::IByteChunk(), 0), -1);
  EXPECT_EQ(plug->GetParam(kBypass)->Value(), 0);
  EXPECT_EQ(plug->GetParam(kMix)->Value(), 80);
}

TEST(StateChunk, BytesAfterTheBlockAreIgnored)
{
  auto plug = NewPlug();
  std::vector<double> values = kDefaults;
  values[kMix] = 64;
  iplug::IByteChunk chunk = BlockOf(values);
  // Two 4-byte integers follow the block. The restore still returns kStateBytes and Mix is 64, so
  // reading stops after the last parameter value.
  const int32_t extra = 1;
  chunk.Put(&extra);
  chunk.Put(&extra);
  EXPECT_EQ(plug->UnserializeState(chunk, 0), kStateBytes);
  EXPECT_EQ(plug->GetParam(kMix)->Value(), 64);
}

TEST(StateChunk, RestoreAppliesAllValuesThenRunsHandlerAndReactionInOrder)
{
  // A full chunk, half a chunk and an empty chunk must each produce the same call pattern.
  for (int bytes : {kStateBytes, kStateBytes / 2, 0})
  {
    SCOPED_TRACE(bytes);
    RecordingPlug plug;
    std::vector<double> stored; // every switch on, the continuous values 11, 12, ...
    double next = 11;
    for (int i = 0; i < kNumParams; ++i)
      stored.push_back(RecordingPlug::IsContinuous(i) ? next++ : 1.0);
    iplug::IByteChunk full = BlockOf(stored);
    iplug::IByteChunk chunk;
    chunk.PutBytes(full.GetData(), bytes);
    plug.UnserializeState(chunk, 0);

    const std::vector<double> after = plug.Snapshot();
    // Exactly two calls per parameter, in index order: first OnParamChange (the handler), then
    // OnParamChangeUI (the reaction).
    ASSERT_EQ(plug.calls.size(), static_cast<size_t>(2 * kNumParams));
    for (int i = 0; i < kNumParams; ++i)
    {
      const auto& handler = plug.calls[static_cast<size_t>(2 * i)];
      const auto& reaction = plug.calls[static_cast<size_t>(2 * i + 1)];
      EXPECT_FALSE(handler.ui);
      EXPECT_EQ(handler.paramIdx, i);
      EXPECT_TRUE(reaction.ui);
      EXPECT_EQ(reaction.paramIdx, i);
      EXPECT_EQ(handler.valuesSeen, after); // every value was applied before the first call
    }
  }
}

TEST(StateChunk, PresetRecallAlsoUpdatesTheEditorAfterTheHandlers)
{
  RecordingPlug plug;
  // Fills slot 0 with a preset named "Only", so RestorePreset(0) has something to recall.
  plug.MakeDefaultPreset("Only", 1);
  ASSERT_TRUE(plug.RestorePreset(0));
  // One (handler, reaction) pair per parameter from the restore, then one editor update per parameter.
  ASSERT_EQ(plug.calls.size(), static_cast<size_t>(3 * kNumParams));
  for (int i = 0; i < kNumParams; ++i)
  {
    // The calls after the first 2 * kNumParams are all UI updates, one per parameter in index
    // order.
    EXPECT_TRUE(plug.calls[static_cast<size_t>(2 * kNumParams + i)].ui);
    EXPECT_EQ(plug.calls[static_cast<size_t>(2 * kNumParams + i)].paramIdx, i);
  }
}

// Put writes values low byte first. The int 0x01020304 starts with 0x04, and the double 1.0 ends
// with 0x3F at byte 11. Get returns the position after the value read.
TEST(ByteChunk, LittleEndianValuesAndShortReads)
{
  iplug::IByteChunk chunk;
  const int32_t i = 0x01020304;
  const double d = 1.0;
  chunk.Put(&i);
  chunk.Put(&d);
  ASSERT_EQ(chunk.Size(), 12);
  EXPECT_EQ(chunk.GetData()[0], 0x04);
  EXPECT_EQ(chunk.GetData()[3], 0x01);
  EXPECT_EQ(chunk.GetData()[11], 0x3F);
  int32_t i2 = 0;
  double d2 = 0;
  EXPECT_EQ(chunk.Get(&i2, 0), 4);
  EXPECT_EQ(chunk.Get(&d2, 4), 12);
  EXPECT_EQ(i2, i);
  EXPECT_EQ(d2, d);
  // Reading 8 bytes from position 8 of a 12-byte chunk fails with -1, as does any negative
  // position. Neither call writes past the chunk.
  EXPECT_EQ(chunk.Get(&d2, 8), -1);
  EXPECT_EQ(chunk.Get(&d2, -1), -1);
  WDL_String s;
  chunk.PutStr("abc");
  // The string starts at 12, just after the double, and GetStr returns the chunk's new end.
  EXPECT_EQ(chunk.GetStr(s, 12), chunk.Size());
  EXPECT_STREQ(s.Get(), "abc");
}

// A stored string has no terminator: reading it stops at its length even when other bytes follow it.
TEST(ByteChunk, StringsStopAtTheirStoredLength)
{
  struct Case
  {
    const char* stored;
    const char* expected;
  };
  // The empty string is included: its read must still replace the earlier "previous" contents.
  for (const Case& c : {Case{"abc", "abc"}, Case{"", ""}})
  {
    iplug::IByteChunk chunk;
    chunk.PutStr(c.stored);
    // end is the position just past the stored string, before the unterminated "xyz" that follows
    // it.
    const int end = chunk.Size();
    chunk.PutBytes("xyz", 3); // no terminator anywhere in the chunk
    WDL_String s;
    s.Set("previous");
    EXPECT_EQ(chunk.GetStr(s, 0), end) << c.stored;
    EXPECT_STREQ(s.Get(), c.expected);
  }
  // Built by hand as a 32-bit length of 5 followed by only 3 characters. A length that runs past
  // the data makes GetStr return -1.
  iplug::IByteChunk truncated;
  const int32_t len = 5;
  truncated.Put(&len);
  truncated.PutBytes("abc", 3);
  WDL_String s;
  EXPECT_EQ(truncated.GetStr(s, 0), -1);
}

// Capacity rounds up to whole multiples of 4096. Eight bytes take 4096, and a resize to 4097 takes
// 8192. Size stays the number of bytes actually used.
TEST(ByteChunk, GrowsInWholeStepsOf4096Bytes)
{
  iplug::IByteChunk chunk;
  const double d = 0;
  chunk.Put(&d);
  EXPECT_EQ(chunk.Size(), 8);
  EXPECT_EQ(chunk.Capacity(), 4096u);
  chunk.Resize(4097);
  EXPECT_EQ(chunk.Size(), 4097);
  EXPECT_EQ(chunk.Capacity(), 8192u);
}
