// State through host streams as hosts really hand them over: streams that move a few bytes per call and
// cannot seek, states that are cut short or damaged, and a seeded fuzz run over all of that.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "KELVOState.h"
#include "Vst3TestSupport.h"

using namespace Steinberg;
using namespace kelvo::test;

namespace {
constexpr Vst::ParamID kHostBypass = 65536;
constexpr size_t kStateSize = kelvo_test::kVst3StateBytes;
constexpr size_t kFlagAt = kelvo_test::kParamStateBytes; // the host bypass flag after the parameters

/** A stream over bytes that reads and writes at most 1 to 3 bytes per call (as a pipe or a compressed
 *  archive may) and, when asked, refuses seek and tell. A read at the end delivers no bytes. */
class TrickleStream : public kelvo::host::HostObject<IBStream>
{
public:
  TrickleStream(std::vector<uint8_t> bytes, uint32_t seed, bool canSeek)
  : mData(std::move(bytes)), mRng(seed), mCanSeek(canSeek)
  {}
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    const int32 n = std::min<int32>({numBytes, Step(), static_cast<int32>(mData.size() - mPos)});
    if (n > 0)
      std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
    mPos += static_cast<size_t>(std::max(n, 0));
    if (numBytesRead)
      *numBytesRead = std::max(n, 0);
    ++mCalls;
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    const int32 n = std::min(numBytes, Step());
    const auto* p = static_cast<const uint8_t*>(buffer);
    mData.insert(mData.end(), p, p + n);
    if (numBytesWritten)
      *numBytesWritten = n;
    ++mCalls;
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
  {
    if (!mCanSeek || mode != kIBSeekSet || pos < 0 || pos > static_cast<int64>(mData.size()))
      return kResultFalse;
    mPos = static_cast<size_t>(pos);
    if (result)
      *result = pos;
    return kResultOk;
  }
  tresult PLUGIN_API tell(int64* pos) override
  {
    if (!mCanSeek || !pos)
      return kResultFalse;
    *pos = static_cast<int64>(mPos);
    return kResultOk;
  }

  const std::vector<uint8_t>& Data() const { return mData; }
  size_t Position() const { return mPos; }
  int Calls() const { return mCalls; }

private:
  int32 Step() { return 1 + static_cast<int32>(mRng() % 3); }

  std::vector<uint8_t> mData;
  size_t mPos = 0;
  std::mt19937 mRng;
  bool mCanSeek;
  int mCalls = 0;
};

/** A stream whose writes fail after a number of bytes. */
class FullStream : public kelvo::host::HostObject<IBStream>
{
public:
  explicit FullStream(int32 room) : mRoom(room) {}
  tresult PLUGIN_API read(void*, int32, int32*) override { return kResultFalse; }
  tresult PLUGIN_API write(void*, int32 numBytes, int32* numBytesWritten) override
  {
    const int32 n = std::min(numBytes, mRoom);
    mRoom -= n;
    if (numBytesWritten)
      *numBytesWritten = n;
    return n > 0 ? kResultOk : kResultFalse;
  }
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
  tresult PLUGIN_API tell(int64*) override { return kResultFalse; }

private:
  int32 mRoom;
};

double ReadDouble(const std::vector<uint8_t>& bytes, size_t pos)
{
  uint64_t bits = 0;
  for (int b = 7; b >= 0; --b)
    bits = (bits << 8) | bytes[pos + static_cast<size_t>(b)];
  double v;
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

void WriteDouble(std::vector<uint8_t>& bytes, size_t pos, double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  for (int b = 0; b < 8; ++b)
    bytes[pos + static_cast<size_t>(b)] = static_cast<uint8_t>(bits >> (8 * b));
}

class Vst3StateStream : public ::testing::Test
{
protected:
  void SetUp() override
  {
    module = LoadBundle();
    ASSERT_TRUE(module);
  }

  /** 32 frames of noise on both inputs. */
  static kelvo_test::Signals<float> Noise32()
  {
    return {kelvo_test::Noise<float>(32, 1, 0.5f), kelvo_test::Noise<float>(32, 2, 0.5f)};
  }

  /** A state with Mix 60, Pitch 24, Delay 28 and the host bypass on. */
  std::vector<uint8_t> SavedState()
  {
    auto source = MakeRunningDriver(*module);
    if (!source)
      return {};
    source->SetParam(static_cast<int>(kMix), 60.);
    source->SetParam(static_cast<int>(kPitch), 24.);
    source->SetParam(static_cast<int>(kDelay), 28.);
    source->SetHostBypass(true);
    kelvo_test::Render<float>(*source, Noise32(), {32});
    return source->Plugin()->GetState();
  }

  /** Every normalised value the controller reports. */
  static std::vector<double> Snapshot(const Vst3Plugin& plug)
  {
    std::vector<double> values;
    for (const auto& p : plug.Params())
      values.push_back(plug.GetNormalized(p.info.id));
    return values;
  }

  std::unique_ptr<Vst3Module> module;
};
} // namespace

// Reads and writes of 1 to 3 bytes, with and without a stream that can seek: the state arrives whole,
// nothing is read past it, and saving through such a stream writes the same bytes as a memory stream.
TEST_F(Vst3StateStream, StreamsThatMoveAFewBytesPerCall)
{
  const auto saved = SavedState();
  ASSERT_EQ(kStateSize, saved.size());
  for (const bool canSeek : {true, false})
  {
    SCOPED_TRACE(canSeek ? "seekable" : "seek and tell fail");
    auto bytes = saved;
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF}); // what the host stored after this state
    TrickleStream in(bytes, 7, canSeek);
    auto target = MakeInstance(*module);
    ASSERT_EQ(kResultOk, target->Component()->setState(&in));
    EXPECT_GT(in.Calls(), 30) << "the stream really delivered a few bytes at a time";
    EXPECT_EQ(kStateSize, in.Position()) << "the bytes after the state are left to the host";
    EXPECT_NEAR(60., Plain(*target, kMix), 1e-9);
    EXPECT_NEAR(24., Plain(*target, kPitch), 1e-9);
    EXPECT_NEAR(28., Plain(*target, kDelay), 1e-9);
    EXPECT_EQ(1., target->GetNormalized(kHostBypass));

    TrickleStream out({}, 11, canSeek);
    ASSERT_EQ(kResultOk, target->Component()->getState(&out));
    EXPECT_EQ(saved, out.Data());
  }
}

// A stream that takes fewer bytes than the state is a failed save, not a short one.
TEST_F(Vst3StateStream, SaveIntoAStreamThatFillsUpFails)
{
  auto plug = MakeInstance(*module);
  for (const int32 room : {0, 1, 50, static_cast<int32>(kStateSize) - 1})
  {
    FullStream stream(room);
    EXPECT_NE(kResultOk, plug->Component()->getState(&stream)) << room << " bytes of room";
  }
  FullStream enough(static_cast<int32>(kStateSize));
  EXPECT_EQ(kResultOk, plug->Component()->getState(&enough));
}

// A state that cannot be read whole is refused and changes nothing: not the values, not the host bypass,
// not what the next save writes.
TEST_F(Vst3StateStream, RefusedStateChangesNothing)
{
  const auto saved = SavedState();
  for (const size_t length : {size_t(0), size_t(7), kFlagAt / 2, kFlagAt, kStateSize - 1})
  {
    SCOPED_TRACE(length);
    auto driver = MakeRunningDriver(*module);
    ASSERT_TRUE(driver);
    Vst3Plugin* target = driver->Plugin();
    driver->SetParam(static_cast<int>(kMix), 10.);
    driver->SetParam(static_cast<int>(kPitch), 12.);
    kelvo_test::Render<float>(*driver, Noise32(), {32});
    const auto before = Snapshot(*target);
    const auto stateBefore = target->GetState();

    TrickleStream in(std::vector<uint8_t>(saved.begin(), saved.begin() + static_cast<long>(length)), 3, false);
    EXPECT_NE(kResultOk, target->Component()->setState(&in));
    EXPECT_EQ(before, Snapshot(*target));
    EXPECT_EQ(stateBefore, target->GetState());
  }
}

// Seeded fuzz of the restore: random bytes, every cut of a valid state, every single bit flipped, and
// non-finite or huge values in every slot, each read through a trickling stream that cannot seek, with
// blocks of varying size processed after each. After every case the instance saves a well-formed state
// (finite values that read back to the same bytes) and its output stays finite.
TEST_F(Vst3StateStream, FuzzedStatesAlwaysLeaveAWellFormedStateAndFiniteOutput)
{
  const auto valid = SavedState();
  ASSERT_EQ(kStateSize, valid.size());

  std::vector<std::vector<uint8_t>> cases;
  std::mt19937 rng(20261214);
  for (int i = 0; i < 200; ++i)
  {
    std::vector<uint8_t> bytes(rng() % 160);
    for (auto& b : bytes)
      b = static_cast<uint8_t>(rng());
    cases.push_back(bytes);
  }
  for (size_t cut = 0; cut <= kStateSize; ++cut)
    cases.emplace_back(valid.begin(), valid.begin() + static_cast<long>(cut));
  for (size_t bit = 0; bit < kStateSize * 8; ++bit)
  {
    auto bytes = valid;
    bytes[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    cases.push_back(bytes);
  }
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(),  -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),   -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::max(),        -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), -0.0};
  for (int slot = 0; slot < kNumParams; ++slot)
    for (const double v : specials)
    {
      auto bytes = valid;
      WriteDouble(bytes, static_cast<size_t>(slot) * 8, v);
      cases.push_back(bytes);
    }

  auto driver = MakeRunningDriver(*module, 48000., 1024);
  ASSERT_TRUE(driver);
  Vst3Plugin* plug = driver->Plugin();
  const int blockSizes[] = {1, 17, 64, 256, 1024};
  std::vector<std::vector<float>> in(2, std::vector<float>(1024));
  std::vector<std::vector<float>> out(2, std::vector<float>(1024));
  float* inPtrs[2] = {in[0].data(), in[1].data()};
  float* outPtrs[2] = {out[0].data(), out[1].data()};

  for (size_t c = 0; c < cases.size(); ++c)
  {
    SCOPED_TRACE("case " + std::to_string(c));
    const auto before = plug->GetState();
    TrickleStream stream(cases[c], static_cast<uint32_t>(c), false);
    const bool accepted = plug->Component()->setState(&stream) == kResultOk;
    EXPECT_EQ(cases[c].size() >= kStateSize, accepted) << "only a state cut short is refused";

    bool ok = false;
    const auto after = plug->GetState(&ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(kStateSize, after.size());
    if (!accepted)
    {
      EXPECT_EQ(before, after);
    }
    for (int slot = 0; slot < kNumParams; ++slot)
      ASSERT_TRUE(std::isfinite(ReadDouble(after, static_cast<size_t>(slot) * 8))) << "slot " << slot;
    const int32 flag = static_cast<int32>(after[kFlagAt] | (after[kFlagAt + 1] << 8) | (after[kFlagAt + 2] << 16) |
                                          (after[kFlagAt + 3] << 24));
    ASSERT_TRUE(flag == 0 || flag == 1);
    ASSERT_TRUE(plug->SetState(after));
    ASSERT_EQ(after, plug->GetState()) << "a saved state reads back to the same bytes";
    for (const auto& p : plug->Params())
    {
      const double n = plug->GetNormalized(p.info.id);
      ASSERT_TRUE(n >= 0. && n <= 1.) << p.title << " reports " << n;
    }

    const int frames = blockSizes[c % std::size(blockSizes)];
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < frames; ++i)
        in[static_cast<size_t>(ch)][static_cast<size_t>(i)] =
          0.5f * std::sin(0.05f * static_cast<float>(c * 1024 + static_cast<size_t>(i)) + static_cast<float>(ch));
    ASSERT_TRUE(plug->Process(inPtrs, 2, outPtrs, 2, frames));
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < frames; ++i)
        ASSERT_TRUE(std::isfinite(out[static_cast<size_t>(ch)][static_cast<size_t>(i)]))
          << "channel " << ch << " frame " << i;
  }
}
