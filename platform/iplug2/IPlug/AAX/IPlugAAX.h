// The AAX plug-in base: the framework's plug-in, processor and AAX data model in one object, which the host
// creates through the effect's creation procedure and releases by reference count.
//
// Threads: the host initialises and updates parameters on threads of its own (not the audio thread); updates run
// the change handler at once on that thread and are queued for the editor, whose idle timer applies them on the
// user-interface thread. The audio procedure runs on the audio thread and applies no parameter changes.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "AAX_CEffectGUI.h"
#include "IPlugAAX_Parameters.h"
#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"
#include "IPlugQueue.h"

class AAX_IViewContainer;

BEGIN_IPLUG_NAMESPACE

class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters
{
public:
  /** Frames that the 32-bit conversion buffers hold from initialisation on; longer host blocks are converted in
   *  pieces of this size, so the audio thread never allocates. */
  static constexpr int kMaxConversionFrames = 4096;
  /** Host updates that the editor queue holds between two idle calls; beyond that the editor is refreshed whole. */
  static constexpr int kEditorQueueSize = 512;

  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;

  /** The id text of a parameter: its index + 1 in decimal ("1", "2", ...). */
  const char* GetParamIDText(int paramIdx) const;
  /** The parameter index of an id text, or -1. */
  int GetParamIdxFromID(AAX_CParamID paramID) const;

  // Edits made in the editor, passed to the host's automation (user-interface thread).
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;

  /** Applies the host updates queued since the last call to the editor's controls and runs the editor reaction
   *  for each. Called by the editor's 20 ms timer; user-interface thread. */
  void OnIdle() override;

  /** Stores the latency and hands it to the host as the signal latency. */
  void SetLatency(int latency) override;

  /** Offers a click on a control bound to paramIdx to the host before the editor handles it (the host may take
   *  it for its own shortcuts). True when the host took it. User-interface thread. */
  bool OfferParamMouseDownToHost(int paramIdx, uint32_t aaxModifiers);
  /** The editor's offer of a click, with the surface's modifier keys. */
  bool OfferParamMouseDownToHost(int paramIdx, bool rightButton, bool shift, bool control, bool alt) override;
  /** Set by the editor object while the editor sits in a host window. */
  void SetViewContainer(AAX_IViewContainer* pViewContainer) { mViewContainer = pViewContainer; }

  // The host's side of the data model.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID paramID, double value, AAX_EUpdateSource source) override;
  AAX_Result GetParameterValueString(AAX_CParamID paramID, AAX_CString* pValueString, int32_t maxLength) const override;
  AAX_Result GetParameterValueFromString(AAX_CParamID paramID, double* pValue,
                                         const AAX_CString& valueString) const override;
  AAX_Result GetNumberOfChunks(int32_t* pNumChunks) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* pChunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* pSize) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* pChunk) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* pChunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* pChunk, AAX_CBoolean* pIsEqual) const override;

protected:
  /** Declares the parameters to the host, takes the channel layout and sample rate of the instance, prepares
   *  the conversion buffers and resets the plug-in. Host's thread. */
  AAX_Result EffectInit() override;
  void RenderAudio(AAX_SIPlugRenderInfo* pRenderInfo) override;

private:
  std::vector<std::string> mParamIDs;
  IPlugQueue<ParamTuple> mParamChangesForEditor{kEditorQueueSize};
  /** Set when the editor queue overflowed: the next idle call refreshes every parameter instead. */
  std::atomic<bool> mEditorNeedsFullUpdate{false};
  AAX_IViewContainer* mViewContainer = nullptr;
};

/** The framework's AAX editor object. The host creates it through the effect's second creation procedure and
 *  then connects it to its instance; from then on it knows the plug-in and opens its editor in the host's window. */
class AAX_CEffectGUI_IPLUG : public AAX_CEffectGUI
{
public:
  AAX_CEffectGUI_IPLUG() = default;

  /** The plug-in object of the connected instance; null until the host has connected the editor object. */
  IPlugAAX* GetPlug() const { return mPlug; }
  /** The editor's size in points at its current scale. */
  AAX_Result GetViewSize(AAX_Point* pViewSize) const override;
  /** The host's periodic call on its user-interface thread: applies the host's parameter updates to the editor
   *  (IPlugAAX::OnIdle), so they reach it even where no idle timer of the framework's runs. */
  AAX_Result TimerWakeup() override;

protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

private:
  IPlugAAX* mPlug = nullptr;
};

END_IPLUG_NAMESPACE
