// The thread contract of the VST3 bundle: a state or set-up call made from inside process() ends the process with a
// report, in every build that compiles the checks (debug and sanitizer builds).
#include <gtest/gtest.h>

#include "Vst3TestSupport.h"

namespace kelvo::test {
namespace {

// Parameter changes whose host breaks the contract: asked for the count inside process(), it calls the component.
class ReentrantChanges : public ParameterChanges
{
public:
  explicit ReentrantChanges(Steinberg::Vst::IComponent* component) : mComponent(component) {}
  Steinberg::int32 PLUGIN_API getParameterCount() override
  {
    mComponent->setActive(true);
    return ParameterChanges::getParameterCount();
  }

private:
  Steinberg::Vst::IComponent* mComponent;
};

TEST(ThreadContract, SetUpCallFromInsideProcessIsReported)
{
#if defined(KELVO_THREAD_ASSERTS)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  auto driver = MakeRunningDriver(*module);
  ASSERT_TRUE(driver);
  Vst3Plugin* plug = driver->Plugin();
  ReentrantChanges changes(plug->Component());
  std::vector<float> left(64, 0.f), right(64, 0.f), outLeft(64), outRight(64);
  float* in[2] = {left.data(), right.data()};
  float* out[2] = {outLeft.data(), outRight.data()};
  EXPECT_DEATH(plug->Process(in, 2, out, 2, 64, &changes), "setActive called from the audio callback");
#else
  GTEST_SKIP() << "built without the thread-contract checks (KELVO_THREAD_ASSERTS)";
#endif
}

} // namespace
} // namespace kelvo::test
