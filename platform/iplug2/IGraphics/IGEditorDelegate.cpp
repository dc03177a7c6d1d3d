/*
 * Connects a graphics surface to the editor delegate and routes parameter updates to it by thread.
 * OpenWindow builds the surface through the make-graphics function, restores the size and scale of
 * the last one, and drops it again if no window opens. CloseWindow saves that size and scale
 * before deleting the surface. Updates on the thread that last called OpenWindow reach the bound
 * controls at once. Updates from any other thread only set one bit per parameter in an array of
 * atomic 64-bit words, and ProcessParamChangesForUI drains that array on the user-interface
 * thread.
 */
#include "IGEditorDelegate.h"

#include "IGraphics.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace {
// One bit per parameter: parameter 130 lives in word 2, bit 2.
constexpr int kBitsPerWord = 64;
}

// The word count rounds up, so 130 parameters need (130+63)/64 = 3 words; zero or negative counts
// give 0 words, yet at least one element is still allocated.
IGEditorDelegate::IGEditorDelegate(int nParams)
: IEditorDelegate(nParams), mNPendingWords((std::max(nParams, 0) + kBitsPerWord - 1) / kBitsPerWord),
  mPendingForUI(new std::atomic<uint64_t>[static_cast<size_t>(std::max(mNPendingWords, 1))])
{
  // Every word is zeroed explicitly, because default construction of an atomic does not guarantee
  // a zero value before C++20.
  for (int w = 0; w < mNPendingWords; ++w)
    mPendingForUI[static_cast<size_t>(w)].store(0, std::memory_order_relaxed);
}

IGEditorDelegate::~IGEditorDelegate() = default;

void* IGEditorDelegate::OpenWindow(void* pParent)
{
  // The release store pairs with the acquire load in IsUIThread, so later calls can tell this
  // thread apart.
  mUIThread.store(std::this_thread::get_id(), std::memory_order_release);
  if (!mGraphics)
  {
    // The parent is visible through GetOpeningParentWindow only while the make-graphics function
    // runs.
    mOpeningParent = pParent;
    mGraphics.reset(CreateGraphics());
    mOpeningParent = nullptr;
    if (mGraphics)
      mGraphics->SetHostScreenScale(mHostScreenScale);
    // Only a surface closed earlier leaves a positive size and scale, so the first opening keeps
    // the size the make-graphics function chose.
    if (mGraphics && mLastWidth > 0 && mLastHeight > 0 && mLastScale > 0.f)
      mGraphics->Resize(mLastWidth, mLastHeight, mLastScale);
  }
  // A surface whose window is already open is not opened a second time; the caller gets null.
  if (!mGraphics || mGraphics->WindowIsOpen())
    return nullptr;
  void* pView = mGraphics->OpenWindow(pParent);
  // With a non-null parent and no platform view, IGraphics::OpenWindow leaves the window closed.
  if (!mGraphics->WindowIsOpen())
  {
    // Nothing opened: the next opening starts afresh, with the size and scale kept so far.
    mLastWidth = mGraphics->Width();
    mLastHeight = mGraphics->Height();
    mLastScale = mGraphics->GetDrawScale();
    mGraphics.reset();
  }
  return pView;
}

void IGEditorDelegate::CloseWindow()
{
  if (mGraphics)
  {
    // Saved before the close so the next OpenWindow can resize the new surface to it.
    mLastWidth = mGraphics->Width();
    mLastHeight = mGraphics->Height();
    mLastScale = mGraphics->GetDrawScale();
    mGraphics->CloseWindow();
    mGraphics.reset();
  }
  // Runs even when no surface existed.
  OnUIClose();
}

void IGEditorDelegate::SetHostScreenScale(float scale)
{
  // Kept so that a surface created later receives it before its layout.
  mHostScreenScale = scale;
  if (mGraphics)
    mGraphics->SetHostScreenScale(scale);
}

IGraphics* IGEditorDelegate::CreateGraphics() { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }

void IGEditorDelegate::LayoutUI(IGraphics* pGraphics)
{
  if (mLayoutFunc)
    mLayoutFunc(pGraphics);
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  // Rejecting out-of-range indices here also keeps MarkForUI inside the allocated words.
  if (paramIdx < 0 || paramIdx >= NParams())
    return;
  if (!IsUIThread())
  {
    // Only the bit is set; the value is read again when the mask is drained, so several updates
    // before a drain collapse into one.
    MarkForUI(paramIdx);
    return;
  }
  if (mGraphics)
  {
    const double normalizedValue = normalized ? value : GetParam(paramIdx)->ToNormalized(value);
    mGraphics->ForControlWithParam(paramIdx, [normalizedValue, paramIdx](IControl& control) {
      // LinkedToParam gives the control's own value index for this parameter; ForControlWithParam
      // calls this only where that index is not kNoValIdx.
      control.SetValueFromDelegate(normalizedValue, control.LinkedToParam(paramIdx));
    });
  }
  IEditorDelegate::SendParameterValueFromDelegate(paramIdx, value, normalized);
}

void IGEditorDelegate::OnParamReset(EParamSource source)
{
  // The thread is checked once for the whole loop.
  const bool onUIThread = IsUIThread();
  for (int i = 0; i < NParams(); ++i)
  {
    OnParamChange(i, source);
    if (onUIThread)
      OnParamChangeUI(i, source);
    else
      MarkForUI(i);
  }
}

void IGEditorDelegate::SendCurrentParamValuesToUI()
{
  // Everything is brought up to date now, so what other threads marked before is done with.
  for (int w = 0; w < mNPendingWords; ++w)
    mPendingForUI[static_cast<size_t>(w)].store(0, std::memory_order_relaxed);
  for (int i = 0; i < NParams(); ++i)
    SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
}

void IGEditorDelegate::ProcessParamChangesForUI()
{
  if (!IsUIThread())
    return;
  for (int w = 0; w < mNPendingWords; ++w)
  {
    // The exchange takes the word and clears it in one step, so a bit another thread sets
    // afterwards waits for the next drain.
    uint64_t bits = mPendingForUI[static_cast<size_t>(w)].exchange(0, std::memory_order_acq_rel);
    while (bits)
    {
      // The loop condition keeps bits non-zero, which __builtin_ctzll requires.
      const int bit = __builtin_ctzll(bits);
      // This clears the lowest set bit, so 0b1010 becomes 0b1000.
      bits &= bits - 1;
      const int paramIdx = w * kBitsPerWord + bit;
      // Skips bits that lie past the last parameter.
      if (paramIdx < NParams())
        SendParameterValueFromDelegate(paramIdx, GetParam(paramIdx)->GetNormalized(), true);
    }
  }
}

void IGEditorDelegate::MarkForUI(int paramIdx)
{
  // Parameter 70 sets word 1, bit 6; fetch_or keeps the bits that other threads set at the same
  // time.
  mPendingForUI[static_cast<size_t>(paramIdx / kBitsPerWord)].fetch_or(uint64_t{1} << (paramIdx % kBitsPerWord),
                                                                       std::memory_order_acq_rel);
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
