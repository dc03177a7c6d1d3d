// iplug::IPlugVST3: the plug-in base of the VST3 build. One object is the VST3 component, audio processor
// and edit controller (a single-component effect); it joins the framework's plug-in and processor to the
// VST3 interfaces.
//
// Threads: the host's main thread calls initialize, setState/getState, setParamNormalized and the set-up
// calls (setupProcessing, setActive, setProcessing), never while process runs for the set-up calls; the
// audio thread calls process. Parameter values are the framework's atomics, so the controller's view and
// the processor's never disagree.
#pragma once

#include "IPlugAPIBase.h"
#include "IPlugVST3_ControllerBase.h"
#include "IPlugVST3_ProcessorBase.h"
#include "vstsinglecomponenteffect.h"

BEGIN_IPLUG_NAMESPACE

class IPlugVST3View;

class IPlugVST3 : public IPlugAPIBase,
                  public IPlugVST3ProcessorBase,
                  public IPlugVST3ControllerBase,
                  public Steinberg::Vst::SingleComponentEffect
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // IPlugAPIBase: edits made on the plug-in's side are reported to the host's component handler.
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  /** After a preset recall: every parameter value may have changed. */
  void InformHostOfPresetChange() override;

  /** Stores the latency and, when the host has connected a component handler, asks it to restart the
   *  component with the latency-changed flag so that it reads getLatencySamples again. */
  void SetLatency(int samples) override;

  // IPluginBase
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  /** The component state, also the controller's: the parameter block, then the host bypass flag (int32). */
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  // IEditController
  /** The component state is this object's own; nothing to mirror. */
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  /** "editor": the editor's view, in builds with the editor (null otherwise, and for any other name). */
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IUnitInfo: the root unit holds the program list "Factory Presets".
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 listIndex,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                               Steinberg::Vst::String128 name) override;

#if defined(IPLUG_EDITOR)
  /** The editor's corner handle changed its size on screen: the attached view asks the host to follow, with the
   *  size in pixels at the host's content scale. */
  bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize) override;
  /** A right-click on a control bound to a parameter: where the host's component handler offers
   *  IComponentHandler3, the host's context menu for that parameter pops up at (x, y) in the view's pixels
   *  and true is returned. User-interface thread. */
  bool PopupHostContextMenuForParam(int paramIdx, int x, int y) override;
  /** The view that has the editor open, set by the view while it is attached. User-interface thread. */
  void SetAttachedView(IPlugVST3View* pView) { mAttachedView = pView; }

private:
  IPlugVST3View* mAttachedView = nullptr;
#endif
};

END_IPLUG_NAMESPACE
