/*
 * Holds the plug-in's identity, copied from a Config, and a fixed set of preset slots created
 * empty at construction. A preset is a state chunk. MakeDefaultPreset stores the overridable full
 * state, while MakePresetFromNamedParams writes one double per parameter. RestorePreset hands a
 * chunk to UnserializeState and then notifies. The default state is the parameter values as
 * doubles in index order, which UnserializeParams reads back.
 */
#include "IPlugPluginBase.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

BEGIN_IPLUG_NAMESPACE

IPluginBase::IPluginBase(int nParams, int nPresets) : EDITOR_DELEGATE_CLASS(nParams)
{
  // The slot count is fixed here; the Make functions fill free slots and never add any.
  for (int i = 0; i < nPresets; ++i)
    mPresets.emplace_back(std::make_unique<IPreset>());
}

IPluginBase::~IPluginBase() = default;

void IPluginBase::SetIdentity(const Config& config, EAPI plugAPI)
{
  mAPI = plugAPI;
  mPluginName.Set(config.pluginName);
  mProductName.Set(config.productName);
  mMfrName.Set(config.mfrName);
  mBundleID.Set(config.bundleID);
  mUniqueID = config.uniqueID;
  mMfrID = config.mfrID;
  mVersion = config.vendorVersion;
  mPlugType = config.plugType;
  mStateChunks = config.plugDoesChunks;
  mHasUI = config.plugHasUI;
  mHostResize = config.plugHostResize;
  SetEditorSize(config.plugWidth, config.plugHeight);
  SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
}

int IPluginBase::GetPluginVersion(bool decimal) const
{
  if (!decimal)
    return mVersion;
  // Major sits in the top 16 bits: 0x00010203 is 1.2.3, which is 10203 in decimal form.
  const int major = (mVersion >> 16) & 0xFFFF;
  const int minor = (mVersion >> 8) & 0xFF;
  const int revision = mVersion & 0xFF;
  return 10000 * major + 100 * minor + revision;
}

void IPluginBase::GetPluginVersionStr(WDL_String& str) const
{
  const int major = (mVersion >> 16) & 0xFFFF;
  const int minor = (mVersion >> 8) & 0xFF;
  const int revision = mVersion & 0xFF;
  // The text is capped at MAX_PARAM_NAME_LEN characters.
  str.SetFormatted(MAX_PARAM_NAME_LEN, "v%d.%d.%d", major, minor, revision);
}

const char* IPluginBase::GetPresetName(int idx) const
{
  // Unknown indices give an empty string rather than failing.
  if (idx < 0 || idx >= NPresets())
    return "";
  return mPresets[static_cast<size_t>(idx)]->mName;
}

bool IPluginBase::GetPresetInitialized(int idx) const
{
  return idx >= 0 && idx < NPresets() && mPresets[static_cast<size_t>(idx)]->mInitialized;
}

const IByteChunk* IPluginBase::GetPresetChunk(int idx) const
{
  // Null for an unknown index; a free slot still yields its chunk.
  if (idx < 0 || idx >= NPresets())
    return nullptr;
  return &mPresets[static_cast<size_t>(idx)]->mChunk;
}

IPreset* IPluginBase::GetNextUninitializedPreset()
{
  // Slots fill in index order; the result is null when every slot is used.
  for (auto& pPreset : mPresets)
  {
    if (!pPreset->mInitialized)
      return pPreset.get();
  }
  return nullptr;
}

void IPluginBase::MakeDefaultPreset(const char* name, int nPresets)
{
  for (int i = 0; i < nPresets; ++i)
  {
    IPreset* pPreset = GetNextUninitializedPreset();
    // Stops early when slots run out, so fewer than nPresets may be filled.
    if (!pPreset)
      return;
    pPreset->mInitialized = true;
    CopyCString(pPreset->mName, CStringHasContents(name) ? name : "Empty", MAX_PRESET_NAME_LEN);
    pPreset->mChunk.Clear();
    // Stores the overridable full state, not only the parameter block.
    SerializeState(pPreset->mChunk);
  }
}

void IPluginBase::MakePresetFromNamedParams(const char* name, int nParamsNamed, ...)
{
  IPreset* pPreset = GetNextUninitializedPreset();
  if (!pPreset)
    return;

  pPreset->mInitialized = true;
  CopyCString(pPreset->mName, name, MAX_PRESET_NAME_LEN);

  const int n = NParams();
  // PARAM_UNINIT marks parameters the caller did not name.
  std::vector<double> values(static_cast<size_t>(n), PARAM_UNINIT);

  va_list args;
  va_start(args, nParamsNamed);
  for (int i = 0; i < nParamsNamed; ++i)
  {
    const int paramIdx = va_arg(args, int);
    // Past an unknown index the kind of the next value is unknown, so reading stops there.
    if (paramIdx < 0 || paramIdx >= n)
      break;
    const bool isDouble = GetParam(paramIdx)->Type() == IParam::kTypeDouble;
    // Variadic ints and doubles are read differently, so the parameter's type decides how the next
    // argument is read. An int passed for a double parameter misreads every later argument.
    values[static_cast<size_t>(paramIdx)] = isDouble ? va_arg(args, double) : static_cast<double>(va_arg(args, int));
  }
  va_end(args);

  pPreset->mChunk.Clear();
  for (int i = 0; i < n; ++i)
  {
    double v = values[static_cast<size_t>(i)];
    // An unnamed parameter takes its current value.
    if (v == PARAM_UNINIT)
      v = GetParam(i)->Value();
    // Writes the same layout SerializeParams produces, without any extra state an override of
    // SerializeState would add.
    pPreset->mChunk.Put(&v);
  }
}

bool IPluginBase::RestorePreset(int idx)
{
  if (idx < 0 || idx >= NPresets())
    return false;
  IPreset* pPreset = mPresets[static_cast<size_t>(idx)].get();
  if (!pPreset->mInitialized)
    return false;
  // A result of 0 or less counts as failure. Values applied before a short read stay applied.
  if (UnserializeState(pPreset->mChunk, 0) <= 0)
    return false;
  // The current index and the notifications change only on success.
  mCurrentPresetIdx = idx;
  OnPresetsModified();
  OnRestoreState();
  return true;
}

bool IPluginBase::RestorePreset(const char* name)
{
  if (!CStringHasContents(name))
    return false;
  // Picks the first used slot whose name matches exactly, case included.
  for (int i = 0; i < NPresets(); ++i)
  {
    if (mPresets[static_cast<size_t>(i)]->mInitialized &&
        std::strcmp(mPresets[static_cast<size_t>(i)]->mName, name) == 0)
      return RestorePreset(i);
  }
  return false;
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i)
  {
    const double v = GetParam(i)->Value();
    chunk.Put(&v);
  }
  // The result reflects the whole chunk, so bytes already in it make this true even with no
  // parameters.
  return chunk.Size() > 0;
}

// Reads one double per parameter. A parameter whose eight bytes are missing takes 0 (constrained like any
// value) and ends the reading; the parameters after it keep their values. Each value is constrained
// (NaN to the default, stepped parameters rounded, then limited to the range) and stored atomically.
// Then the change handler and the editor reaction run for every parameter, in index order.
int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  for (int i = 0; i < NParams(); ++i)
  {
    double v = 0.0;
    // Get returns the next position, or a negative value when the eight bytes are missing.
    pos = chunk.Get(&v, pos);
    if (pos < 0)
      v = 0.0;
    GetParam(i)->Set(v);
    if (pos < 0)
      break;
  }
  OnParamReset(kPresetRecall);
  return pos;
}

END_IPLUG_NAMESPACE
