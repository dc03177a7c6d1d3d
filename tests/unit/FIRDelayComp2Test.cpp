// The dry-path delay: exact delay, clearing, resizing and the shared position.
#include <gtest/gtest.h>

#include "FIRDelayComp2.h"

// With length 4 each call returns the frame written four calls earlier. Inputs 1 to 8 come out at
// calls 5 to 12, and calls 1 to 4 return the buffer's initial silence. The right channel carries
// the negated value, which shows the two channels are kept apart.
TEST(FIRDelayComp2, DelaysByExactlyItsLength)
{
  FIRDelayComp2 d;
  d.SetUpDelay(4);
  float yL, yR;
  for (int n = 1; n <= 12; ++n)
  {
    d.Process2(static_cast<float>(n), static_cast<float>(-n), yL, yR);
    const float expected = n <= 4 ? 0.f : static_cast<float>(n - 4);
    EXPECT_EQ(yL, expected) << n;
    EXPECT_EQ(yR, -expected) << n;
  }
}

TEST(FIRDelayComp2, FirstFrameOutAfter1024IsTheFirstIn)
{
  FIRDelayComp2 d;
  d.SetUpDelay(1024);
  // The outputs start at 1, so the zero checks show that zeros were written out, not that the
  // outputs were left alone.
  float yL = 1, yR = 1;
  d.Process2(0.5f, -0.5f, yL, yR);
  for (int n = 2; n <= 1024; ++n)
  {
    d.Process2(0.f, 0.f, yL, yR);
    ASSERT_EQ(yL, 0.f);
  }
  // The 1025th call is the first to return the first frame, which is a delay of exactly 1024
  // frames.
  d.Process2(0.f, 0.f, yL, yR);
  EXPECT_EQ(yL, 0.5f);
  EXPECT_EQ(yR, -0.5f);
}

TEST(FIRDelayComp2, SetUpSilencesHistoryAtAnyLength)
{
  // Length 8 keeps the size, 3 shrinks it and 20 grows it. Five frames into a length-8 buffer
  // leave the position mid-buffer, so the index check tests the reset.
  for (int newLength : {8, 3, 20})
  {
    FIRDelayComp2 d;
    d.SetUpDelay(8);
    float yL, yR;
    for (int i = 0; i < 5; ++i)
      d.Process2(1.f, 1.f, yL, yR);
    d.SetUpDelay(newLength);
    EXPECT_EQ(d.GetLength(), newLength);
    EXPECT_EQ(d.GetIndex(), 0);
    EXPECT_EQ(d.GetBufferSize(), static_cast<size_t>(newLength));
    for (int i = 0; i < newLength; ++i)
    {
      d.Process2(2.f, 2.f, yL, yR);
      EXPECT_EQ(yL, 0.f);
      EXPECT_EQ(yR, 0.f);
    }
    // After newLength silent outputs, the first frame of twos comes out.
    d.Process2(0.f, 0.f, yL, yR);
    EXPECT_EQ(yL, 2.f);
  }
}

TEST(FIRDelayComp2, ClearInMidStreamKeepsTheLength)
{
  FIRDelayComp2 d;
  d.SetUpDelay(5);
  float yL, yR;
  for (int i = 0; i < 7; ++i)
    d.Process2(1.f, 1.f, yL, yR);
  // Seven frames into length 5 wrap the position to 2. Clearing returns it to 0 but keeps the
  // length.
  d.ClearAudioBuffers();
  EXPECT_EQ(d.GetLength(), 5);
  EXPECT_EQ(d.GetIndex(), 0);
  for (int i = 0; i < 5; ++i)
  {
    d.Process2(3.f, 3.f, yL, yR);
    EXPECT_EQ(yL, 0.f);
  }
}

TEST(FIRDelayComp2, Process1LeavesTheSecondChannelButMovesThePosition)
{
  FIRDelayComp2 d;
  d.SetUpDelay(3);
  float yL, yR;
  d.Process2(1.f, 10.f, yL, yR); // position 0 holds (1, 10)
  d.Process2(2.f, 20.f, yL, yR);
  d.Process2(3.f, 30.f, yL, yR);
  float y;
  d.Process1(4.f, y); // position 0: left replaced, right still 10
  EXPECT_EQ(y, 1.f);
  // Process1 moved the position to 1. These three calls read positions 1, 2 and then 0, where the
  // left 4 and the untouched right 10 remain.
  d.Process2(0.f, 0.f, yL, yR);
  d.Process2(0.f, 0.f, yL, yR);
  d.Process2(0.f, 0.f, yL, yR); // back at position 0
  EXPECT_EQ(yL, 4.f);
  EXPECT_EQ(yR, 10.f);
}

TEST(FIRDelayComp2, UsableFromConstructionAndLengthAtLeastOne)
{
  FIRDelayComp2 d;
  // The default length is 10, over a silent buffer.
  EXPECT_EQ(d.GetLength(), 10);
  float yL, yR;
  d.Process2(1.f, 1.f, yL, yR);
  EXPECT_EQ(yL, 0.f);
  // A length of 0 is raised to 1, so each call returns the previous call's frame.
  d.SetUpDelay(0);
  EXPECT_EQ(d.GetLength(), 1);
  d.Process2(5.f, 5.f, yL, yR);
  d.Process2(6.f, 6.f, yL, yR);
  EXPECT_EQ(yL, 5.f);
}
