/*
 * Sets up the audio I/O side. The Config's channel-IO string is parsed into a list of bus
 * configurations, and one labelled channel record is made per channel of the widest input and
 * output configuration. Connection flags are atomics read and written with relaxed ordering.
 * PrepareProcessing sizes the scratch, silence and discard buffers and only ever grows them.
 * ProcessBlock by default passes input through to output.
 */
#include "IPlugProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

BEGIN_IPLUG_NAMESPACE

IPlugProcessor::IPlugProcessor(const Config& config, EAPI)
{
  mLatency = config.latency;
  // plugType 1 marks an instrument, the same test IPluginBase uses.
  mIsInstrument = config.plugType == 1;

  int totalNInChans = 0, totalNOutChans = 0, totalNInBuses = 0, totalNOutBuses = 0;
  // Totals are maxima across configurations, not sums: "1-1 2-2" gives 2 input and 2 output
  // channels.
  ParseChannelIOStr(config.channelIOStr, mIOConfigs, totalNInChans, totalNOutChans, totalNInBuses, totalNOutBuses);

  for (int route = kInput; route <= kOutput; ++route)
  {
    const int n = route == kInput ? totalNInChans : totalNOutChans;
    for (int i = 0; i < n; ++i)
    {
      mChannelData[route].emplace_back(std::make_unique<IChannelData>());
      // Each label is the route name followed by a one-based channel number.
      mChannelData[route].back()->mLabel.SetFormatted(MAX_CHAN_NAME_LEN, "%s %i", RouteStr(static_cast<ERoute>(route)),
                                                      i + 1);
    }
  }

  // Until a format says otherwise, every channel of the widest configuration is connected.
  SetChannelConnections(kInput, 0, MaxNChannels(kInput), true);
  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
  // Buffers are allocated before any format calls PrepareProcessing with the host's block size.
  PrepareProcessing(DEFAULT_BLOCK_SIZE);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  const int nIn = NChannelsConnected(kInput);
  // Passes the count of connected inputs but the full output channel count.
  PassThroughBuffers(inputs, nIn, outputs, MaxNChannels(kOutput), nFrames);
}

const IOConfig* IPlugProcessor::GetIOConfig(int idx) const
{
  if (idx < 0 || idx >= NIOConfigs())
    return nullptr;
  return &mIOConfigs[static_cast<size_t>(idx)];
}

int IPlugProcessor::MaxNBuses(ERoute direction) const
{
  int maxBuses = 0;
  for (const auto& config : mIOConfigs)
    maxBuses = std::max(maxBuses, config.NBuses(direction));
  return maxBuses;
}

bool IPlugProcessor::HasIOConfig(int nIn, int nOut) const
{
  for (const auto& config : mIOConfigs)
  {
    // Only the first bus on each side is compared.
    if (config.NChansOnBusSAFE(kInput, 0) == nIn && config.NChansOnBusSAFE(kOutput, 0) == nOut)
      return true;
  }
  return false;
}

bool IPlugProcessor::IsChannelConnected(ERoute direction, int chIdx) const
{
  // The index is bounds-checked before the channel list is indexed.
  return chIdx >= 0 && chIdx < MaxNChannels(direction) &&
         mChannelData[direction][static_cast<size_t>(chIdx)]->mConnected.load(std::memory_order_relaxed);
}

int IPlugProcessor::NChannelsConnected(ERoute direction) const
{
  int count = 0;
  for (const auto& pChannel : mChannelData[direction])
    count += pChannel->mConnected.load(std::memory_order_relaxed) ? 1 : 0;
  return count;
}

void IPlugProcessor::SetChannelConnections(ERoute direction, int chIdx, int n, bool connected)
{
  // The range is clipped to existing channels: chIdx -2 with n 4 touches only channels 0 and 1.
  const int end = std::min(chIdx + n, MaxNChannels(direction));
  for (int i = std::max(chIdx, 0); i < end; ++i)
    mChannelData[direction][static_cast<size_t>(i)]->mConnected.store(connected, std::memory_order_relaxed);
}

void IPlugProcessor::SetChannelLabel(ERoute direction, int idx, const char* formatStr, bool zeroBased)
{
  if (idx < 0 || idx >= MaxNChannels(direction))
    return;
  // formatStr receives one int. With zeroBased false, channel 0 is numbered 1.
  mChannelData[direction][static_cast<size_t>(idx)]->mLabel.SetFormatted(MAX_CHAN_NAME_LEN, formatStr,
                                                                         idx + (zeroBased ? 0 : 1));
}

const char* IPlugProcessor::GetChannelLabel(ERoute direction, int idx) const
{
  if (idx < 0 || idx >= MaxNChannels(direction))
    return "";
  return mChannelData[direction][static_cast<size_t>(idx)]->mLabel.Get();
}

int IPlugProcessor::ParseChannelIOStr(const char* IOStr, std::vector<IOConfig>& channelIOList, int& totalNInChans,
                                      int& totalNOutChans, int& totalNInBuses, int& totalNOutBuses)
{
  // Totals are reset even for a null string, which yields no configurations.
  totalNInChans = totalNOutChans = totalNInBuses = totalNOutBuses = 0;
  if (!IOStr)
    return 0;

  const char* p = IOStr;
  while (*p)
  {
    // Configurations are separated by spaces.
    while (*p == ' ')
      ++p;
    if (!*p)
      break;

    IOConfig config;
    ERoute route = kInput;
    while (*p && *p != ' ')
    {
      // A '-' switches to outputs for the rest of this configuration, and a '.' separates buses on
      // the same side.
      if (*p == '-')
      {
        route = kOutput;
        ++p;
        continue;
      }
      if (*p == '.')
      {
        ++p;
        continue;
      }
      char* end = nullptr;
      // Example: "2.2-2" adds two input buses of 2 channels each, then one output bus of 2.
      const long nChans = std::strtol(p, &end, 10);
      if (end == p)
      {
        ++p; // skip anything that is not a channel count
        continue;
      }
      config.AddBusInfo(route, static_cast<int>(nChans));
      p = end;
    }

    totalNInChans = std::max(totalNInChans, config.GetTotalNChannels(kInput));
    totalNOutChans = std::max(totalNOutChans, config.GetTotalNChannels(kOutput));
    totalNInBuses = std::max(totalNInBuses, config.NBuses(kInput));
    totalNOutBuses = std::max(totalNOutBuses, config.NBuses(kOutput));
    channelIOList.push_back(config);
  }
  // The list is appended to, not cleared, so the count includes any entries it held before.
  return static_cast<int>(channelIOList.size());
}

// Only records the size; buffers are sized separately by PrepareProcessing.
void IPlugProcessor::SetBlockSize(int blockSize) { mBlockSize = blockSize; }

void IPlugProcessor::PrepareProcessing(int maxBlockSize)
{
  if (maxBlockSize <= 0)
    maxBlockSize = DEFAULT_BLOCK_SIZE;
  // Sizes are capped at kMaxPreparedFrames. A request at or below the current size keeps the
  // existing buffers.
  maxBlockSize = std::min(maxBlockSize, kMaxPreparedFrames);
  if (maxBlockSize <= mScratchFrames)
    return;
  const size_t n = static_cast<size_t>(maxBlockSize);
  // Only the channels that ProcessBuffers can hand over need a buffer.
  for (int c = 0; c < std::min(MaxNChannels(kInput), kMaxScratchChannels); ++c)
    mScratchIn[c].assign(n, 0.0);
  for (int c = 0; c < std::min(MaxNChannels(kOutput), kMaxScratchChannels); ++c)
    mScratchOut[c].assign(n, 0.0);
  // The silence and discard buffers get the same zero-filled length.
  mSilence.assign(n, 0.0);
  mDiscard.assign(n, 0.0);
  // Recorded last, so a later request that is not larger returns early.
  mScratchFrames = maxBlockSize;
}

END_IPLUG_NAMESPACE
