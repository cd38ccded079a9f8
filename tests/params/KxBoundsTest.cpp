// KxBounds: the limits the constructor forces, the clamp of every kind, and the three bounds chunks.
#include <gtest/gtest.h>

#include <cmath>

#include "host/ChunkStream.h"
#include "params/KxBounds.h"

namespace {

// Limits enter KxBounds through the constructor or SetBounds and are checked by reading them back,
// clamping values against them, or saving and loading them. Limits and clamped values are compared
// exactly, with no tolerance, so expected values must be the very doubles the class yields. The
// first test sends the same arguments through both entry points of one object: a Positive kind
// built with (-5, 10) reads (0, 10), but after SetBounds it reads (-5, 10).
TEST(KxBoundsTest, ConstructorForcesTheZeroLimitOfSignKindsAndSetBoundsDoesNot) {
  struct Case {
    KxBoundsType kind;
    double low, high;
  } cases[] = {
      {KxBoundsPositive, 0, 10},    {KxBoundsNonNegative, 0, 10}, {KxBoundsNegative, -5, 0},
      {KxBoundsNonPositive, -5, 0}, {KxBoundsClosed, -5, 10},     {KxBoundsNonZero, -5, 10},
  };
  for (const Case& c : cases) {
    KxBounds b(c.kind, -5, 10);
    KxBoundsType kind;
    double low, high;
    b.GetBounds(kind, low, high);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(low, c.low) << c.kind;
    EXPECT_EQ(high, c.high) << c.kind;

    b.SetBounds(c.kind, -5, 10);
    b.GetBounds(kind, low, high);
    EXPECT_EQ(low, -5) << c.kind;
    EXPECT_EQ(high, 10) << c.kind;
  }
  KxBounds none;
  EXPECT_EQ(none.Kind(), KxBoundsNone);
  EXPECT_EQ(none.Low(), -1e30);
  EXPECT_EQ(none.High(), 1e30);
}

TEST(KxBoundsTest, ClampFollowsTheTableOfEveryKind) {
  struct Case {
    KxBoundsType kind;
    double in, out;
  } cases[] = {
      {KxBoundsNone, -7, -7},
      {KxBoundsOpen, 0, 1e-30},
      {KxBoundsOpen, -3, 1e-30},
      {KxBoundsOpen, 1, 1.0 - 1e-30},
      {KxBoundsOpen, 0.5, 0.5},
      {KxBoundsOpenClosed, 0, 1e-30},
      {KxBoundsOpenClosed, 1, 1},
      {KxBoundsOpenClosed, 2, 1},
      {KxBoundsClosedOpen, 0, 0},
      {KxBoundsClosedOpen, -1, 0},
      {KxBoundsClosedOpen, 1, 1.0 - 1e-30},
      {KxBoundsClosed, -0.5, 0},
      {KxBoundsClosed, 1.5, 1},
      {KxBoundsClosed, 0.3, 0.3},
      {KxBoundsPositive, 0, 1e-30},
      {KxBoundsPositive, -4, 1e-30},
      {KxBoundsPositive, 4, 4},
      {KxBoundsNegative, 0, -1e-30},
      {KxBoundsNegative, 3, -1e-30},
      {KxBoundsNegative, -3, -3},
      {KxBoundsNonNegative, -2, 1e-30},
      {KxBoundsNonNegative, 0, 0},
      {KxBoundsNonPositive, 2, -1e-30},
      {KxBoundsNonPositive, 0, 0},
      {KxBoundsNonZero, 0, 1e-30},
      {KxBoundsNonZero, -3, -3},
      {static_cast<KxBoundsType>(10), 99, 99},
      {static_cast<KxBoundsType>(-1), -99, -99},
  };
  for (const Case& c : cases) {
    KxBounds b;
    // SetBounds stores 0 and 1 unaltered for each kind, which the constructor would not: Negative
    // would become (0, 0). A NonNegative -2 comes out as 1e-30, not 0, though 0 itself passes
    // unchanged.
    b.SetBounds(c.kind, 0, 1);
    EXPECT_EQ(b.Clamp(c.in), c.out) << "kind " << c.kind << " value " << c.in;
  }
  // The sign kinds ignore the limits.
  KxBounds positive;
  positive.SetBounds(KxBoundsPositive, 5, 6);
  EXPECT_EQ(positive.Clamp(2), 2);
}

TEST(KxBoundsTest, ChunksRoundTripAndAShortChunkFails) {
  KxBounds saved(KxBoundsOpenClosed, -2.5, 7.25);
  ChunkWriter writer;
  ASSERT_EQ(saved.Save(&writer), IOResultOk);
  ChunkReader reader(writer.Bytes());
  KxBounds loaded;
  int chunks = 0;
  while (reader.EnterChunk() == IOResultOk) {
    // Reset for each chunk, so a true left by the previous one cannot hide a chunk that LoadChunk
    // did not recognise.
    bool consumed = false;
    EXPECT_EQ(loaded.LoadChunk(&reader, reader.EnteredChunkId(), &consumed), IOResultOk);
    EXPECT_TRUE(consumed);
    reader.LeaveChunk();
    ++chunks;
  }
  EXPECT_EQ(chunks, 3);
  // The loaded object began as kind None with limits of -1e30 and 1e30, so its defaults cannot
  // produce this match.
  EXPECT_EQ(loaded, saved);

  ChunkWriter damaged;
  // Four bytes stand where the low limit needs eight, so the read fails and the earlier low limit
  // of 1 must survive.
  damaged.StartChunk(kKxBoundsLowChunk);
  damaged.WriteInt32(7);  // a double cut short
  damaged.FinishChunk();
  damaged.StartChunk(1234);
  damaged.FinishChunk();
  ChunkReader damagedReader(damaged.Bytes());
  KxBounds kept(KxBoundsClosed, 1, 2);
  ASSERT_EQ(damagedReader.EnterChunk(), IOResultOk);
  bool consumed = false;
  EXPECT_EQ(kept.LoadChunk(&damagedReader, damagedReader.EnteredChunkId(), &consumed), IOResultError);
  EXPECT_EQ(kept.Low(), 1);
  // The chunk is left even after the failed read, so that the next EnterChunk reaches the
  // following chunk.
  damagedReader.LeaveChunk();
  ASSERT_EQ(damagedReader.EnterChunk(), IOResultOk);
  // An unknown id is no error: the result is Ok, and consumed stays false to tell the caller the
  // chunk was not taken.
  EXPECT_EQ(kept.LoadChunk(&damagedReader, damagedReader.EnteredChunkId(), &consumed), IOResultOk);
  EXPECT_FALSE(consumed);
}

}  // namespace
