// Audio runs while other threads edit every parameter, recall presets and restore states, as hosts do.
// Built with ThreadSanitizer by `make tsan`, which fails on any report. The input is noise from the shared generator
// and the threads' random choices follow KELVO_TEST_SEED; the first block that is not finite is kept, and written
// with the input as WAV when the test fails.
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KELVO.h"
#include "SignalDump.h"
#include "TestSignals.h"

TEST(Concurrency, AudioStaysFiniteWhileOtherThreadsEditAndRestore)
{
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  for (int i = 0; i < kNumParams; ++i)
    plug->OnParamChange(i);
  plug->SetUpProcessing(48000, 512);

  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};
  std::atomic<long> blocks{0};
  // Two seconds of noise, played round and round.
  const size_t noiseLength = 96000;
  const std::vector<std::vector<double>> noise = {kelvo_test::Noise<double>(noiseLength, 1),
                                                  kelvo_test::Noise<double>(noiseLength, 4)};
  std::vector<std::vector<double>> firstBadBlock(2);

  std::thread audio([&] {
    std::mt19937 rng(kelvo_test::Seed(1));
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> inL(512), inR(512), outL(512), outR(512);
    double* in[2] = {inL.data(), inR.data()};
    double* out[2] = {outL.data(), outR.data()};
    size_t position = 0;
    while (!stop)
    {
      for (size_t i = 0; i < 512; ++i, position = (position + 1) % noiseLength)
      {
        inL[i] = noise[0][position];
        inR[i] = noise[1][position];
      }
      const int frames = 1 + static_cast<int>(rng() % 512);
      // Some changes arrive on the audio thread itself, as VST3 block changes do.
      const int p = static_cast<int>(rng() % kNumParams);
      plug->GetParam(p)->SetNormalized(dist(rng) * 0.5 + 0.5);
      plug->OnParamChange(p, iplug::kHost, 0);
      plug->ProcessBlock(in, out, frames);
      bool blockFinite = true;
      for (int i = 0; i < frames; ++i)
        if (!std::isfinite(outL[static_cast<size_t>(i)]) || !std::isfinite(outR[static_cast<size_t>(i)]))
          blockFinite = false;
      if (!blockFinite && finite)
      {
        firstBadBlock[0].assign(outL.begin(), outL.begin() + frames);
        firstBadBlock[1].assign(outR.begin(), outR.begin() + frames);
        finite = false;
      }
      ++blocks;
    }
  });

  std::thread editor([&] {
    std::mt19937 rng(kelvo_test::Seed(2));
    while (!stop)
    {
      const int p = static_cast<int>(rng() % kNumParams);
      plug->BeginInformHostOfParamChangeFromUI(p);
      plug->SendParameterValueFromUI(p, static_cast<double>(rng() % 1001) / 1000.0);
      plug->EndInformHostOfParamChangeFromUI(p);
    }
  });

  std::thread restorer([&] {
    std::mt19937 rng(kelvo_test::Seed(3));
    std::uniform_real_distribution<double> dist(-10.0, 3000.0);
    while (!stop)
    {
      if (rng() % 2)
        plug->RestorePreset(static_cast<int>(rng() % kNumPresets));
      else
      {
        iplug::IByteChunk chunk;
        for (int i = 0; i < kNumParams; ++i)
        {
          const double v = dist(rng);
          chunk.Put(&v);
        }
        plug->UnserializeState(chunk, 0);
        plug->OnRestoreState();
      }
    }
  });

  std::this_thread::sleep_for(std::chrono::seconds(2));
  stop = true;
  audio.join();
  editor.join();
  restorer.join();

  kelvo_test::SignalDump dump(48000);
  dump.Add("input", noise);
  dump.Add("first-output-block-not-finite", firstBadBlock);
  EXPECT_TRUE(finite);
  EXPECT_GT(blocks, 0);
}
