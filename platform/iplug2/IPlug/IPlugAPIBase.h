// The base that every format layer builds on: parameter edits from the editor reach the plug-in and
// the host through here.
#pragma once

#include "IPlugPluginBase.h"

BEGIN_IPLUG_NAMESPACE

class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(const Config& config, EAPI plugAPI);
  ~IPlugAPIBase() override;

  /** An edit from the editor: stores the value, informs the host, then runs the change handler.
   *  User-interface thread. */
  void SetParameterValue(int paramIdx, double normalizedValue);

  // Format layers tell the host about edits made on the plug-in's side.
  virtual void BeginInformHostOfParamChange(int /*paramIdx*/) {}
  virtual void InformHostOfParamChange(int /*paramIdx*/, double /*normalizedValue*/) {}
  virtual void EndInformHostOfParamChange(int /*paramIdx*/) {}
  /** Tells the host that the plug-in's settings changed as a whole (e.g. after a preset recall). */
  virtual void InformHostOfPresetChange() {}

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { BeginInformHostOfParamChange(paramIdx); }
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { EndInformHostOfParamChange(paramIdx); }

  /** Work that the framework does on its 20 ms idle timer (user-interface thread). */
  virtual void OnIdle() {}
  void OnIdleFromUI() override { OnIdle(); }
};

END_IPLUG_NAMESPACE
