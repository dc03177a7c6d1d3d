// The format-independent plug-in base: identity, preset slots and the state chunk of parameter values.
#pragma once

#include <memory>
#include <vector>

#include "IPlugDelegate_select.h"
#include "IPlugStructs.h"

BEGIN_IPLUG_NAMESPACE

class IPluginBase : public EDITOR_DELEGATE_CLASS
{
public:
  IPluginBase(int nParams, int nPresets);
  ~IPluginBase() override;

  const char* GetPluginName() const { return mPluginName.Get(); }
  const char* GetProductName() const { return mProductName.Get(); }
  const char* GetMfrName() const { return mMfrName.Get(); }
  const char* GetBundleID() const { return mBundleID.Get(); }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  /** The version as 0xMMMMmmrr, or as decimal digits MMMMmmrr when decimal is true. */
  int GetPluginVersion(bool decimal) const;
  /** The version as text, "v%d.%d.%d". */
  void GetPluginVersionStr(WDL_String& str) const;
  int GetHostVersion(bool) const { return 0; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool IsInstrument() const { return mPlugType == 1; }
  bool HasUI() const { return mHasUI; }
  bool GetHostResizeEnabled() const { return mHostResize; }
  EAPI GetAPI() const { return mAPI; }

  // Presets.
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  const char* GetPresetName(int idx) const;
  bool GetPresetInitialized(int idx) const;
  const IByteChunk* GetPresetChunk(int idx) const;
  /** Applies a used preset slot: its parameter block, then the editor update. False for a free or unknown slot. */
  bool RestorePreset(int idx);
  bool RestorePreset(const char* name);
  /** Fills nPresets free slots with the current state under the given name. */
  void MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
  /** Fills the next free slot: nParamsNamed pairs of (int index, value) follow, each value passed as a
   *  double for a continuous parameter and as an int otherwise; unnamed parameters keep their value. */
  void MakePresetFromNamedParams(const char* name, int nParamsNamed, ...);

  // State.
  /** Appends every parameter value as a little-endian double, in index order. True when the chunk is not empty. */
  bool SerializeParams(IByteChunk& chunk) const;
  /** Applies a parameter block from startPos, then runs the change handlers (see the .cpp). Returns the
   *  position after the last value read, or -1 when the chunk ran short. */
  int UnserializeParams(const IByteChunk& chunk, int startPos);
  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

  virtual void OnPresetsModified() {}

protected:
  void SetIdentity(const Config& config, EAPI plugAPI);
  IPreset* GetNextUninitializedPreset();

  EAPI mAPI = kAPIHeadless;
  WDL_String mPluginName;
  WDL_String mProductName;
  WDL_String mMfrName;
  WDL_String mBundleID;
  int mUniqueID = 0;
  int mMfrID = 0;
  int mVersion = 0;
  int mPlugType = 0;
  bool mStateChunks = false;
  bool mHasUI = false;
  bool mHostResize = false;
  int mCurrentPresetIdx = 0;
  std::vector<std::unique_ptr<IPreset>> mPresets;
};

END_IPLUG_NAMESPACE
