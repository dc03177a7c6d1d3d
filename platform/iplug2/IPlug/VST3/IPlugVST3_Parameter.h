// VST3 controller views of parameters: the plug-in's own (backed by its IParam, so the framework's
// atomic value is the single source of truth) and the program-change parameter.
#pragma once

#include "IPlugParameter.h"
#include "vstparameters.h"

BEGIN_IPLUG_NAMESPACE

/** One of the plug-in's parameters as the host sees it: identifier = index, title = name, units = label,
 *  no steps for continuous parameters, one step per state change for lists, automatable unless the
 *  parameter says otherwise. */
class IPlugVST3Parameter : public Steinberg::Vst::Parameter
{
public:
  IPlugVST3Parameter(IParam* pParam, Steinberg::Vst::ParamID id, Steinberg::Vst::UnitID unitID);

  bool setNormalized(Steinberg::Vst::ParamValue v) override;
  Steinberg::Vst::ParamValue getNormalized() const override;
  void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

private:
  IParam* mParam;
};

/** The program-change parameter: nPresets values, displayed by preset name; its plain value is the
 *  preset index round((nPresets - 1) x n), halves away from zero. */
class IPlugVST3PresetParameter : public Steinberg::Vst::Parameter
{
public:
  /** Gives the name of preset idx of owner, which outlives the parameter. */
  using NameFunc = const char* (*)(const void* owner, int idx);
  IPlugVST3PresetParameter(Steinberg::Vst::ParamID id, int nPresets, const void* owner, NameFunc nameFunc);

  void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
  bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
  Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
  Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

private:
  const void* mOwner;
  NameFunc mNameFunc;
};

END_IPLUG_NAMESPACE
