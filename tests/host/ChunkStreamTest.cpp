// The chunk writer and reader on their own: layout and back-patched lengths, level-bounded entering,
// skipping, bounded reads of damaged data, the depth limit, reference ids, fix-ups and callbacks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/ChunkStream.h"
#include "host/Reference.h"

namespace {

// Little-endian decoding of the eight length bytes, which lie behind the two-byte id. Bytes 48, 0,
// 0 and so on from headerOffset + 2 give 48. Indexing is unchecked, so b must hold at least
// headerOffset + 10 bytes.
uint64_t LengthAt(const std::vector<uint8_t>& b, size_t headerOffset) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[headerOffset + 2 + i]) << (8 * i);
  return v;
}

// 100 { 200 { int32 7 }; 300 { 400 { int32 8 } } }  201 { int32 9 }
std::vector<uint8_t> SampleTree() {
  ChunkWriter w;
  w.StartChunk(100);
  w.StartChunk(200);
  w.WriteInt32(7);
  w.FinishChunk();
  w.StartChunk(300);
  w.StartChunk(400);
  w.WriteInt32(8);
  // FinishChunk closes the innermost open chunk: these three end 400, 300 and 100 in turn. With
  // one fewer, 201 would become a child of 100 instead of its sibling.
  w.FinishChunk();
  w.FinishChunk();
  w.FinishChunk();
  w.StartChunk(201);
  w.WriteInt32(9);
  w.FinishChunk();
  EXPECT_FALSE(w.HasError());
  EXPECT_EQ(w.ChunkDepth(), 0);
  // The peak stays after all chunks are closed: 100, 300 and 400 were open together, while 200 and
  // 201 reach only depths 2 and 1.
  EXPECT_EQ(w.MaxDepth(), 3);
  return w.TakeBytes();
}

TEST(ChunkStream, WriterBackPatchesLengthsIncludingHeader) {
  const std::vector<uint8_t> b = SampleTree();
  // A header takes 10 bytes, 2 for the id and 8 for the length, and each int32 takes 4. The sum is
  // 62: the header of 100, then 14 for 200, 24 for 300 with 400 inside, and 14 for 201.
  ASSERT_EQ(b.size(), 10u + (10 + 4) + (10 + 10 + 4) + (10 + 4));
  EXPECT_EQ(b[0] | (b[1] << 8), 100);
  // A length counts its own header, so offset plus length is where the next sibling starts. 100
  // starts at 0 with length 48, and 201 starts at 48. Inside, 200 is at 10, 300 at 10 + 14 = 24,
  // and 400 at 34, right behind the header of 300.
  EXPECT_EQ(LengthAt(b, 0), 10u + 14 + 24);
  EXPECT_EQ(LengthAt(b, 10), 14u);
  EXPECT_EQ(LengthAt(b, 24), 24u);
  EXPECT_EQ(LengthAt(b, 34), 14u);
  EXPECT_EQ(LengthAt(b, 48), 14u);
  EXPECT_EQ(b[58], 9);  // little-endian int32 of the last chunk
}

TEST(ChunkStream, AWriterOnAReusedBufferWritesWhatAFreshOneWrites) {
  // Chunks of many sizes, past 64 kB in all, so the room grows both inside and beyond the capacity.
  auto write = [](ChunkWriter& w) {
    for (int k = 0; k < 300; ++k) {
      w.StartChunk(static_cast<unsigned short>(k));
      // Sizes climb by 7 and wrap at 1000: k = 142 gives 994, k = 143 gives 1. For k = 0 the
      // payload is empty, so WriteBytes must accept a zero count with a pointer that may be null.
      const std::vector<uint8_t> payload(static_cast<size_t>(k) * 7 % 1000, static_cast<uint8_t>(k));
      w.WriteBytes(payload.data(), static_cast<unsigned long>(payload.size()), nullptr);
      w.WriteInt32(k);
      w.FinishChunk();
    }
  };
  ChunkWriter fresh;
  write(fresh);
  const std::vector<uint8_t> expected = fresh.TakeBytes();
  // Keeps the test meaningful: if the sizes above were lowered, the output could fit in a small
  // first allocation and growth would go untested.
  ASSERT_GT(expected.size(), size_t{64} << 10);
  // Sizes 0 and 100 make the writer grow early, half the output makes it grow midway, and eight
  // times the output holds everything without growing.
  for (const size_t capacity : {size_t{0}, size_t{100}, expected.size() / 2, expected.size() * 8}) {
    std::vector<uint8_t> buffer(capacity, 0xAB);  // old contents, which must not show through
    ChunkWriter reused;
    reused.UseBuffer(std::move(buffer));
    write(reused);
    // TakeBytes must cut the buffer to what was written. With the largest buffer, about seven
    // eighths of the old bytes would otherwise trail the output and the sizes would differ.
    EXPECT_EQ(reused.TakeBytes(), expected) << capacity;
  }
}

TEST(ChunkStream, EnterLoopEndsAtEndOfEnclosingChunkNotAtParentsSibling) {
  const std::vector<uint8_t> b = SampleTree();
  ChunkReader r(b);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), 100);
  std::vector<unsigned short> seen;
  IOResult res;
  // The loop depends on EnterChunk telling the end of the open chunk from the end of the stream.
  // After 300 the position is 48, the end of 100, and although the header of 201 lies right there
  // the answer is IOResultEnd.
  while ((res = r.EnterChunk()) == IOResultOk) {
    seen.push_back(r.EnteredChunkId());
    EXPECT_EQ(r.LeaveChunk(), IOResultOk);
  }
  EXPECT_EQ(res, IOResultEnd);
  // 400 is missing from the list because leaving 300 skips whatever it still holds.
  EXPECT_EQ(seen, (std::vector<unsigned short>{200, 300}));
  // Peeking is bounded by the open chunk as well: 0 means that nothing can be entered here,
  // although 201 comes next in the stream.
  EXPECT_EQ(r.UpcomingChunkId(), 0);
  EXPECT_EQ(r.BytesLeftInChunk(), 0u);
  ASSERT_EQ(r.LeaveChunk(), IOResultOk);
  EXPECT_EQ(r.UpcomingChunkId(), 201);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt32(v), IOResultOk);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(r.LeaveChunk(), IOResultOk);
  // At the base the end of the data plays the part of the chunk end. It is a normal end, so the
  // error count below stays at zero.
  EXPECT_EQ(r.EnterChunk(), IOResultEnd);
  EXPECT_EQ(r.ErrorCount(), 0);
}

TEST(ChunkStream, LeaveChunkSkipsUnreadSubChunks) {
  const std::vector<uint8_t> b = SampleTree();
  ChunkReader r(b);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);  // 100
  // Leaving goes to the end of the open chunk by its length, not by what was read. Here the
  // position jumps from 20 to 24, the header of 300.
  ASSERT_EQ(r.EnterChunk(), IOResultOk);  // 200, left unread
  ASSERT_EQ(r.LeaveChunk(), IOResultOk);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);  // 300
  ASSERT_EQ(r.EnterChunk(), IOResultOk);  // 400, its int32 unread
  EXPECT_EQ(r.Depth(), 3);
  ASSERT_EQ(r.LeaveChunk(), IOResultOk);
  ASSERT_EQ(r.LeaveChunk(), IOResultOk);
  ASSERT_EQ(r.LeaveChunk(), IOResultOk);  // back at the base, past all of 100
  EXPECT_EQ(r.Depth(), 0);
  EXPECT_EQ(r.UpcomingChunkId(), 201);
  // Leaving 100 right after entering skips its whole sub-tree too.
  ChunkReader r2(b);
  ASSERT_EQ(r2.EnterChunk(), IOResultOk);
  ASSERT_EQ(r2.LeaveChunk(), IOResultOk);
  EXPECT_EQ(r2.UpcomingChunkId(), 201);
  // A surplus LeaveChunk must fail without taking the depth below zero, or later depth checks
  // would be off by one.
  EXPECT_EQ(r2.LeaveChunk(), IOResultError);  // nothing open at the base
  EXPECT_EQ(r2.Depth(), 0);
}

TEST(ChunkStream, ReadPastChunkEndZeroFillsAndFails) {
  ChunkWriter w;
  w.StartChunk(1);
  w.WriteUInt16(0xBEEF);
  w.FinishChunk();
  w.StartChunk(2);
  w.WriteInt32(0x11223344);
  w.FinishChunk();
  const std::vector<uint8_t> b = w.TakeBytes();
  ChunkReader r(b);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  uint8_t buf[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  // Preset to a value no read here can give, so that the check shows the count is stored on a
  // failed read too.
  unsigned long got = 99;
  // Six bytes are asked for and two are left in chunk 1. Those two arrive in stream order, EF then
  // BE, the other four are zeroed, and the call still fails, so a caller who ignores the result
  // gets defined bytes.
  EXPECT_EQ(r.ReadBytes(buf, sizeof(buf), &got), IOResultError);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(buf[0], 0xEF);
  EXPECT_EQ(buf[1], 0xBE);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(buf[i], 0) << i;  // never the sibling's bytes
  EXPECT_EQ(r.ErrorCount(), 1);
  EXPECT_FALSE(r.FirstError().empty());
  // A failed read does not block the reader: the chunk can be left and its sibling read normally,
  // while the error count keeps the record.
  ASSERT_EQ(r.LeaveChunk(), IOResultOk);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt32(v), IOResultOk);
  EXPECT_EQ(v, 0x11223344);
}

// Every count up to past the longest short run: the bytes come exactly, the position moves by the
// count, and nothing past the count is written.
TEST(ChunkStream, ReadsOfEveryShortCountCopyExactlyTheirBytes) {
  std::vector<uint8_t> body(100);
  // Multiplying by the odd 7 gives 100 different byte values, so a copy that starts at the wrong
  // offset is noticed.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + 1);
  ChunkWriter w;
  w.StartChunk(1);
  w.WriteBytes(body.data(), body.size(), nullptr);
  w.FinishChunk();
  const std::vector<uint8_t> b = w.TakeBytes();
  // A new reader for each count makes every read start at the same place. One byte plus at most 80
  // stays inside the 100-byte chunk, so no read is cut short.
  for (unsigned long count = 0; count <= 80; ++count) {
    ChunkReader r(b);
    ASSERT_EQ(r.EnterChunk(), IOResultOk);
    uint8_t first = 0;
    ASSERT_EQ(r.ReadBytes(&first, 1, nullptr), IOResultOk);  // later reads start off alignment
    // Sixteen guard bytes follow the requested ones. 0xAA does not occur in body, so a block copy
    // that overruns the count changes a guard.
    std::vector<uint8_t> buf(count + 16, 0xAA);
    unsigned long got = 999;
    ASSERT_EQ(r.ReadBytes(buf.data(), count, &got), IOResultOk) << count;
    EXPECT_EQ(got, count);
    // The position counts from the start of the stream, not of the chunk. With a 10-byte header,
    // count 5 gives 10 + 1 + 5 = 16.
    EXPECT_EQ(r.Position(), kChunkHeaderSize + 1 + count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(buf[i], body[1 + i]) << count << " at " << i;
    for (size_t i = count; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xAA) << count << " at " << i;
    EXPECT_EQ(r.ErrorCount(), 0);
  }
}

// One damaged child header inside an intact chunk 9. The outer length stays right, so leaving 9
// must still reach chunk 10 whatever the child claims.
struct DamagedHeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  IOResult innerEnter;  // result of entering inside chunk 9
};

// The body is a plain function pointer, so only lambdas without captures fit. FinishChunk patches
// the length of 9 from what the body wrote, which confines the damage to the inner header.
std::vector<uint8_t> Parent9With(void (*body)(ChunkWriter&)) {
  ChunkWriter w;
  w.StartChunk(9);
  body(w);
  w.FinishChunk();
  w.StartChunk(10);  // the parent's sibling, which must never be entered from inside 9
  w.WriteInt32(1);
  w.FinishChunk();
  return w.TakeBytes();
}

TEST(ChunkStream, DamagedHeadersAreRefusedWithoutEntering) {
  // Inside 9 the position is 10. A length of 40 passes the parent's end at 20, 9 is less than a
  // header, and 4 bytes cannot hold one. The huge length shows why a length must be compared with
  // the bytes left: 10 + (2^64 - 1) wraps to 9, which would look in range.
  const DamagedHeaderCase cases[] = {
      {"length past the parent", Parent9With([](ChunkWriter& w) { w.WriteChunkHeader(5, 40); }),
       IOResultError},
      {"length below the header size", Parent9With([](ChunkWriter& w) { w.WriteChunkHeader(5, 9); }),
       IOResultError},
      {"header cut short", Parent9With([](ChunkWriter& w) { w.WriteUInt32(5); }), IOResultError},
      {"huge length", Parent9With([](ChunkWriter& w) { w.WriteChunkHeader(5, ~0ull); }), IOResultError},
      {"empty parent", Parent9With([](ChunkWriter&) {}), IOResultEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkReader r(c.bytes);
    ASSERT_EQ(r.EnterChunk(), IOResultOk);
    const uint64_t pos = r.Position();
    // Peeking at a damaged header answers 0 and counts no error. The count of 1 checked below
    // therefore comes from EnterChunk alone.
    EXPECT_EQ(r.UpcomingChunkId(), 0);
    EXPECT_EQ(r.EnterChunk(), c.innerEnter);
    EXPECT_EQ(r.Depth(), 1);
    // A refused enter changes neither depth nor position, so LeaveChunk below closes 9 itself and
    // not a half-entered child.
    EXPECT_EQ(r.Position(), pos);
    EXPECT_EQ(r.ErrorCount(), c.innerEnter == IOResultError ? 1 : 0);
    ASSERT_EQ(r.LeaveChunk(), IOResultOk);
    EXPECT_EQ(r.UpcomingChunkId(), 10);
  }
}

TEST(ChunkStream, NestingDeeperThanLimitIsRefused) {
  ChunkWriter w;
  // The loop bound is inclusive, so the chunks nest one level deeper than the reader allows and
  // just the innermost is refused.
  for (int i = 0; i <= kMaxChunkDepth; ++i) w.StartChunk(static_cast<unsigned short>(i + 1));
  for (int i = 0; i <= kMaxChunkDepth; ++i) w.FinishChunk();
  const std::vector<uint8_t> b = w.TakeBytes();
  ChunkReader r(b);
  for (int i = 0; i < kMaxChunkDepth; ++i) ASSERT_EQ(r.EnterChunk(), IOResultOk) << i;
  EXPECT_EQ(r.Depth(), kMaxChunkDepth);
  EXPECT_EQ(r.EnterChunk(), IOResultError);
  EXPECT_EQ(r.Depth(), kMaxChunkDepth);
  // A window counts its own depth allowance.
  ChunkReader r2(b);
  // The window starts behind the first header, so the second chunk is its top level. The second
  // argument is an end, not a length: counted from the start as a length, b.size() would pass the
  // end of the data.
  ASSERT_TRUE(r2.SetWindow(kChunkHeaderSize, b.size(), 2));
  // The chunk around the window was not entered through it, so it cannot be left from inside.
  ASSERT_EQ(r2.LeaveChunk(), IOResultError);
  ASSERT_EQ(r2.EnterChunk(), IOResultOk);
  ASSERT_EQ(r2.EnterChunk(), IOResultOk);
  EXPECT_EQ(r2.EnterChunk(), IOResultError);
  EXPECT_FALSE(r2.SetWindow(0, b.size() + 1));
}

TEST(ChunkStream, WriterMisuseIsRecorded) {
  ChunkWriter w;
  w.FinishChunk();
  EXPECT_TRUE(w.HasError());
  ChunkWriter w2;
  // A null source fails only together with a count above zero. The error is both returned and kept
  // in the writer, so code that checks once at the end still learns of it.
  EXPECT_EQ(w2.WriteBytes(nullptr, 4, nullptr), IOResultError);
  EXPECT_TRUE(w2.HasError());
}

struct Dummy {
  int x;
};

TEST(ChunkStream, ReferenceIdsRoundTripThroughFixups) {
  // Any addresses do as objects: the streams never dereference them.
  Dummy a{}, b{}, c{};
  auto* pa = reinterpret_cast<ReferenceTarget*>(&a);
  auto* pb = reinterpret_cast<ReferenceTarget*>(&b);
  auto* pc = reinterpret_cast<ReferenceTarget*>(&c);
  ChunkWriter w;
  // Claims id 0 for pa beforehand, so new objects get ids from 1. The loop writes 0, 1, -1, 1, 2:
  // null has no id of its own, and a repeated object keeps its first one.
  w.SetReferenceId(pa, 0);
  w.StartChunk(1);
  for (ReferenceTarget* p : {pa, pb, static_cast<ReferenceTarget*>(nullptr), pb, pc})
    w.WriteInt32(w.ReferenceIdOf(p));
  w.FinishChunk();
  EXPECT_FALSE(w.HasError());
  // The index in the table is the id. Null takes no place in it, since -1 is handled without the
  // table.
  const std::vector<ReferenceTarget*> table = w.ReferenceTable();
  EXPECT_EQ(table, (std::vector<ReferenceTarget*>{pa, pb, pc}));

  const std::vector<uint8_t> bytes = w.TakeBytes();
  ChunkReader r(bytes);
  r.SetReferenceTable(table);
  // The slots start non-null so that the null expected in slots[2] proves a store for id -1 rather
  // than an untouched slot.
  void* slots[5] = {&a, &a, &a, &a, &a};
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  for (void*& s : slots) {
    int32_t id = 0;
    ASSERT_EQ(r.ReadInt32(id), IOResultOk);
    r.RequestPointerFixup(id, &s);
  }
  EXPECT_EQ(slots[1], &a);  // nothing stored before the fix-ups run
  EXPECT_EQ(r.PendingFixups().size(), 5u);
  ASSERT_TRUE(r.RunPointerFixups());
  EXPECT_EQ(slots[0], pa);
  EXPECT_EQ(slots[1], pb);
  EXPECT_EQ(slots[2], nullptr);
  EXPECT_EQ(slots[3], pb);
  EXPECT_EQ(slots[4], pc);
  // After the fix-ups ran, a request is served at once.
  void* late = nullptr;
  r.RequestPointerFixup(2, &late);
  EXPECT_EQ(late, pc);
}

// Numbered objects keep a hint of their number inside themselves, which any writer numbering them
// overwrites: a writer's ids must not depend on the hints being its own.
TEST(ChunkStream, NumberedObjectsKeepTheirIdsWhateverOtherWritersNumberedThem) {
  ReferenceTarget a, b, c, outside;
  ChunkWriter earlier;  // leaves hints that name other objects in a later writer's list
  // Leaves the hints c = 0, b = 1, a = 2. The next writer numbers a, b, c, so the hints of a and c
  // are wrong for it and that of b fits by chance.
  for (ReferenceTarget* p : {&c, &b, &a}) earlier.NumberReferenceTarget(p);

  ChunkWriter w;
  // The pair is the id and whether the object was new. A hint counts only if the writer's own list
  // holds this object at that place, and here the list is still empty.
  EXPECT_EQ(w.NumberReferenceTarget(&a), std::make_pair(0, true));
  EXPECT_EQ(w.NumberReferenceTarget(&b), std::make_pair(1, true));
  EXPECT_EQ(w.NumberReferenceTarget(&a), std::make_pair(0, false));
  EXPECT_EQ(w.NumberReferenceTarget(&c), std::make_pair(2, true));
  EXPECT_EQ(w.NumberReferenceTarget(nullptr), std::make_pair(-1, false));
  EXPECT_EQ(w.NumberedTargets(), (std::vector<ReferenceTarget*>{&a, &b, &c}));

  // Another writer numbers the same objects in another order meanwhile (a save while one saves).
  ChunkWriter nested;
  // This overwrites the hints that w relies on: a now carries 1, which is b in the list of w. The
  // lookups below must notice that and still answer 0.
  for (ReferenceTarget* p : {&c, &a}) nested.NumberReferenceTarget(p);
  EXPECT_EQ(nested.ReferenceIdOf(&c), 0);
  EXPECT_EQ(nested.ReferenceIdOf(&a), 1);

  // Without strict mode, a lookup that missed because of a stale hint would hand out a new id.
  // Strict mode turns such a miss into a visible error.
  w.SetStrictReferences(true);
  const std::vector<std::pair<ReferenceTarget*, int>> expected = {{&a, 0}, {&b, 1}, {&c, 2}, {nullptr, -1}};
  for (const auto& [p, id] : expected) {
    EXPECT_EQ(w.ReferenceIdOf(p), id);
    EXPECT_EQ(w.KnownReferenceId(p), id);
  }
  EXPECT_FALSE(w.HasError());
  // KnownReferenceId only asks, so an unknown object is no error. ReferenceIdOf is used for
  // writing, where strict mode must record one.
  EXPECT_EQ(w.KnownReferenceId(&outside), -1);
  EXPECT_FALSE(w.HasError());
  EXPECT_EQ(w.ReferenceIdOf(&outside), -1);
  EXPECT_TRUE(w.HasError());

  // Ids given out afterwards come above the numbers; a set id takes a number over.
  ChunkWriter open;
  open.NumberReferenceTarget(&a);
  open.NumberReferenceTarget(&b);
  EXPECT_EQ(open.ReferenceIdOf(&c), 2);
  open.SetReferenceId(&a, 5);
  EXPECT_EQ(open.ReferenceIdOf(&a), 5);
  EXPECT_EQ(open.ReferenceIdOf(&b), 1);
  // Moving a from 0 to 5 leaves place 0 empty, and 3 and 4 were not given out. The table fills
  // such gaps with null so that the index remains the id.
  EXPECT_EQ(open.ReferenceTable(), (std::vector<ReferenceTarget*>{nullptr, &b, &c, nullptr, nullptr, &a}));
  // Numbering is for a writer that holds no other ids.
  EXPECT_EQ(open.NumberReferenceTarget(&outside), std::make_pair(-1, false));
}

TEST(ChunkStream, StrictWriterRefusesUnknownObjectsAndFixupOutOfRangeFails) {
  Dummy a{};
  ChunkWriter w;
  w.SetStrictReferences(true);
  EXPECT_EQ(w.ReferenceIdOf(reinterpret_cast<ReferenceTarget*>(&a)), -1);
  EXPECT_TRUE(w.HasError());

  // Fix-ups do not read the stream, so no bytes are needed. With no reference table set, id 3 is
  // out of range.
  const std::vector<uint8_t> none;
  ChunkReader r(none);
  void* first = &a;
  void* second = &a;
  r.RequestPointerFixup(3, &first);
  r.RequestPointerFixup(-1, &second);
  std::string error;
  EXPECT_FALSE(r.RunPointerFixups(&error));
  // The failing request still clears its slot, so no old pointer remains. The run then stops: had
  // the second request run, id -1 would have set its slot to null.
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, &a);  // dropped unrun
  EXPECT_FALSE(error.empty());
}

// Owns itself once queued: RunAfterLoad deletes it, and otherwise the reader does. The alive
// counter goes up and down with the instances, so zero at the end means no leak. The log and the
// counter must outlive the object.
class LoggingCallback : public PostLoadCallback {
 public:
  LoggingCallback(std::vector<std::string>& log, std::string name, int order, int* alive,
                  LoggingCallback* queueWhenRun = nullptr)
      : m_log(log), m_name(std::move(name)), m_order(order), m_alive(alive), m_next(queueWhenRun) {
    ++*m_alive;
  }
  ~LoggingCallback() override {
    --*m_alive;
    delete m_next;  // only when never handed over
  }
  void RunAfterLoad(ILoad* iload) override {
    m_log.push_back(m_name);
    // Passes ownership of the next callback to the loader. The pointer must be cleared before the
    // delete below, or the destructor would free an object that is still queued.
    if (m_next) iload->QueuePostLoadCallback(m_next);
    m_next = nullptr;
    delete this;
  }
  int RunOrder() override { return m_order; }

 private:
  std::vector<std::string>& m_log;
  std::string m_name;
  int m_order;
  int* m_alive;
  LoggingCallback* m_next;
};

TEST(ChunkStream, CallbacksRunByOrderThenQueueOrderIncludingLateOnes) {
  std::vector<std::string> log;
  int alive = 0;
  {
    const std::vector<uint8_t> none;
    ChunkReader r(none);
    r.QueuePostLoadCallback(new LoggingCallback(log, "a5", 5, &alive));
    r.QueuePostLoadCallback(new LoggingCallback(
        log, "b1", 1, &alive,
        new LoggingCallback(log, "late3", 3, &alive, new LoggingCallback(log, "late5", 5, &alive))));
    r.QueuePostLoadCallback(new LoggingCallback(log, "c5", 5, &alive));
    r.QueuePostLoadCallback(new LoggingCallback(log, "d4", 4, &alive));
    // The two late callbacks hang from b1 and are not queued yet, so they do not count.
    EXPECT_EQ(r.PendingCallbackCount(), 4);
    r.RunPostLoadCallbacks();
    EXPECT_EQ(r.PendingCallbackCount(), 0);
  }
  // b1 queues late3, whose order 3 puts it before the waiting d4. late3 then queues late5, which
  // ties with a5 and c5 but came later, so it runs last. The next callback must be picked anew
  // after each run.
  EXPECT_EQ(log, (std::vector<std::string>{"b1", "late3", "d4", "a5", "c5", "late5"}));
  EXPECT_EQ(alive, 0);
}

TEST(ChunkStream, CallbacksThatNeverRanAreDeletedWithTheReader) {
  std::vector<std::string> log;
  int alive = 0;
  {
    const std::vector<uint8_t> none;
    ChunkReader r(none);
    r.QueuePostLoadCallback(new LoggingCallback(log, "x", 5, &alive));
    r.QueuePostLoadCallback(new LoggingCallback(log, "y", 2, &alive));
    EXPECT_EQ(alive, 2);
  }
  // The count is checked after the inner scope, since the reader's destructor does the deleting.
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(log.empty());
}

// Requests a fix-up into its own storage, as a callback gathering the targets of a load does.
class FixupOwningCallback : public PostLoadCallback {
 public:
  // Hands out the address of its own member, so the object must stay in place, and the request
  // must be dropped if the object dies before the fix-ups run.
  explicit FixupOwningCallback(ILoad* iload) { iload->RequestPointerFixup(0, &m_target); }
  void RunAfterLoad(ILoad*) override { delete this; }
  int RunOrder() override { return 0; }

 private:
  void* m_target = nullptr;
};

TEST(ChunkStream, DiscardedCallbacksTakeTheirUnrunFixupsWithThem) {
  Dummy a{};
  const std::vector<uint8_t> none;
  ChunkReader r(none);
  // With a valid target for id 0, a request left behind would really store into the deleted
  // callback instead of failing on the range.
  r.SetReferenceTable({reinterpret_cast<ReferenceTarget*>(&a)});
  r.QueuePostLoadCallback(new FixupOwningCallback(&r));
  EXPECT_EQ(r.PendingFixups().size(), 1u);
  r.DiscardPostLoadCallbacks();
  EXPECT_TRUE(r.PendingFixups().empty());
  EXPECT_TRUE(r.RunPointerFixups());  // stores into no freed callback
}

}  // namespace
