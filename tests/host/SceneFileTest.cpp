// Scene files end to end: a round trip of a small graph (shared targets, null slots, back-patched
// pointers, post-load callbacks in run order), a table of damaged files that must fail cleanly with
// nothing left alive, save failures, and an interrupted save that must leave the previous file intact.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/AtomicFile.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"
#include "host/Hold.h"
#include "host/Reference.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "host/SceneFileTesting.h"

namespace {

// The ids share a first part and differ in the second. The fixture's SetUp registers the node and
// null-factory classes. Nothing registers kNeverRegistered, so a record carrying it must fail the
// factory lookup.
constexpr HostClassId kNodeClass(0x7E570001, 0x1);
constexpr HostClassId kNullFactoryClass(0x7E570001, 0x2);
constexpr HostClassId kNeverRegistered(0x7E570001, 0x3);
// Registered by a single test, which drops it again at its end by registering a null factory,
// because the registry outlives the test.
constexpr HostClassId kSharedClass(0x7E570001, 0x4);

// Body chunks of a TestNode.
constexpr unsigned short kValueChunk = 100;     // int32 value
// The damage table finds this chunk by offset, as the second one in a saved body, so
// TestNode::Save must go on writing it straight after the 14-byte value chunk.
constexpr unsigned short kBackPtrChunk = 110;   // int32 reference id of a plain pointer
constexpr unsigned short kCallbackChunk = 120;  // int32 run order; int32 run order of a late callback or 0
constexpr unsigned short kFailChunk = 130;      // Load answers an error
constexpr unsigned short kThrowChunk = 140;     // Load throws
constexpr unsigned short kNestChunk = 1000;     // walked recursively, contents ignored
constexpr unsigned short kRefuseChunk = 150;    // the node takes no target into its slots

// Callbacks run from low order to high, so a test that needs a second callback still waiting when
// this one throws gives that one a higher order, such as 100.
constexpr int kThrowingOrder = 99;  // a callback of this order throws
// Refusal goes through ILoad::FailLoad, not an exception, so the two orders cover the two ways a
// callback can end a load.
constexpr int kRefusingOrder = 98;  // a callback of this order refuses the load

// Holds the tags of the callbacks that ran to their normal end, in run order. Those that throw or
// refuse leave before the push, so an empty log shows that none got through.
std::vector<std::string> gCallbackLog;
// The destructor of every TestNode appends here, also when a graph is released on purpose, so a
// test that checks the order has to clear it just before the load.
std::vector<int32_t> gDestroyed;  // values of destroyed nodes, in order
// Constructors count up and destructors down. Anything but zero after a load means a queued
// callback was neither run nor destroyed.
int gLiveCallbacks = 0;

// A scene object whose behaviour is set from outside: the public fields steer Save, and the chunks
// found in a body steer Load. Its slots are real references made through ReplaceReference, while
// backPtr is a plain pointer that holds nothing alive and is restored by id. The static s_live
// counter lets the tests see leaks and early deletions.
class TestNode : public ReferenceTarget {
 public:
  static int s_live;
  TestNode() { ++s_live; }
  ~TestNode() override {
    --s_live;
    // Value is written by Load, so a node destroyed before its value chunk was read logs the
    // default 0.
    gDestroyed.push_back(value);
  }

  int ReferenceSlotCount() override { return static_cast<int>(m_slots.size()); }
  // An index outside the slots answers null, the same as an empty slot. Callers that must tell the
  // two apart need ReferenceSlotCount.
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i >= 0 && i < ReferenceSlotCount() ? m_slots[static_cast<size_t>(i)] : nullptr;
  }
  // Slots grow on demand and never shrink. Assigning slot 2 of a node with one slot resizes to 3
  // and leaves slot 1 null, which is how BuildGraph gets its empty slot.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i < 0) return;
    if (static_cast<size_t>(i) >= m_slots.size()) m_slots.resize(static_cast<size_t>(i) + 1, nullptr);
    // A refusing node still grows its slot list but keeps null, without any error. The loader can
    // notice this only by looking at the slot after assigning it.
    m_slots[static_cast<size_t>(i)] = refusesTargets ? nullptr : target;
  }
  HostClassId ClassID() override { return kNodeClass; }
  uint32_t SuperClassID() override { return HostReferenceTargetSuperClass; }

  IOResult Save(ISave* s) override;
  IOResult Load(ILoad* l) override;

  std::string name;
  int32_t value = 0;
  // Because no link is counted for it, this pointer may close a loop, as C's does to the root,
  // where a reference would make a cycle.
  ReferenceTarget* backPtr = nullptr;  // not a reference: restored by a fix-up
  // Kept beside the pointer so that a callback can tell a pointer that was null when saved
  // (negative id) from one whose fix-up has not happened yet.
  int32_t backPtrId = -1;              // as loaded
  int callbackOrder = 0;               // 0: queue no callback
  int lateCallbackOrder = 0;           // 0: the callback queues nothing
  bool saveLeavesChunkOpen = false;
  ReferenceTarget* relinkOnSave = nullptr;  // Save re-points slot 0 here
  ReferenceTarget* nestedSaveRoot = nullptr;  // Save saves the graph below it first, into a buffer
  bool refusesTargets = false;
  // Written by the node's callback, and written again by its late callback if it has one, so the
  // last run decides.
  bool callbackSawRestoredGraph = false;

 private:
  std::vector<ReferenceTarget*> m_slots;
};
int TestNode::s_live = 0;

// Checks, at the time it runs, that its node is completely restored, and logs its tag. It is
// allocated with new and deletes itself when it runs normally or refuses. When it throws, or never
// gets its turn, it is left to the loader to destroy, and gLiveCallbacks shows whether that was
// done.
class TestCallback : public PostLoadCallback {
 public:
  TestCallback(TestNode* node, std::string tag, int order, int lateOrder)
      : m_node(node), m_tag(std::move(tag)), m_order(order), m_lateOrder(lateOrder) {
    ++gLiveCallbacks;
  }
  ~TestCallback() override { --gLiveCallbacks; }
  int RunOrder() override { return m_order; }
  void RunAfterLoad(ILoad* iload) override {
    // Leaves without deleting itself, so the object is still alive while the exception travels.
    // The tests expect no live callback afterwards, which makes the loader its owner on this path.
    if (m_order == kThrowingOrder) throw std::out_of_range("test");
    if (m_order == kRefusingOrder) {
      // The text must turn up in the error of the failed load; one of the tests searches for it.
      iload->FailLoad("refused by a test callback");
      delete this;
      return;
    }
    gCallbackLog.push_back(m_tag);
    // With a negative id no pointer was saved, so null is right. With an id of 0 or more the
    // fix-up must already have filled the pointer.
    bool restored = m_node->backPtrId < 0 || m_node->backPtr != nullptr;
    for (int i = 0; i < m_node->ReferenceSlotCount(); ++i) {
      ReferenceTarget* t = m_node->ReferenceSlotTarget(i);
      // A target sitting in a slot is not enough: the link must be registered too, otherwise the
      // target would not know its dependent. Empty slots are skipped.
      if (t && m_node->LinkCountTo(t) == 0) restored = false;
    }
    m_node->callbackSawRestoredGraph = restored;
    // Queues a new callback while the queue is being run. Its own late order is 0, so the chain
    // ends after one step. This has to come before the delete, since it reads members.
    if (m_lateOrder) iload->QueuePostLoadCallback(new TestCallback(m_node, m_tag + "-late", m_lateOrder, 0));
    delete this;
  }

 private:
  TestNode* m_node;
  std::string m_tag;
  int m_order;
  int m_lateOrder;
};

// Writes the four bytes as they lie in memory, and Load reads them back the same way. The result
// of the write is dropped, so a stream error has to be noticed by the saver itself.
void WriteInt(ISave* s, int32_t v) { s->WriteBytes(&v, sizeof(v), nullptr); }

// Writes the value chunk, the back pointer chunk and, if asked for, the callback chunk, in that
// fixed order. The round trip test reads the value as the first chunk and the damage table
// computes offsets from the order, so a new chunk belongs at the end. The misbehaviours the tests
// ask for follow after the regular data.
IOResult TestNode::Save(ISave* s) {
  s->StartChunk(kValueChunk);
  WriteInt(s, value);
  s->FinishChunk();
  s->StartChunk(kBackPtrChunk);
  // Writes an id, not an address. A null pointer has to give a negative id, which Load keeps in
  // backPtrId. A pointer to an object that is not being saved has no id, and the save must then
  // fail.
  WriteInt(s, s->ReferenceIdOf(backPtr));
  s->FinishChunk();
  if (callbackOrder) {
    s->StartChunk(kCallbackChunk);
    WriteInt(s, callbackOrder);
    WriteInt(s, lateCallbackOrder);
    s->FinishChunk();
  }
  // Save still answers success here, so the missing FinishChunk has to be detected by the caller.
  if (saveLeavesChunkOpen) s->StartChunk(7);
  // Changes a link after ids were given out but before the save is over. The slot must be written
  // with its new target, and a target without an id must fail the save.
  if (relinkOnSave) ReplaceReference(0, relinkOnSave);
  // Static, so it is shared by all nodes. The nested graph contains the very nodes that start
  // nested saves. Without the flag, saving X would save B, which would save X again without end.
  static bool savingNested = false;  // the nested graph's own objects save nothing more
  if (nestedSaveRoot && !savingNested) {
    savingNested = true;
    std::vector<uint8_t> nested;
    const bool saved = SceneFile::Save(nestedSaveRoot, nested);
    // Reset before the result is looked at, so a failed nested save does not switch off nesting
    // for the nodes saved later.
    savingNested = false;
    if (!saved) return IOResultError;
  }
  // The value -999 is the tests' switch for an error. It is answered after all chunks were written
  // and closed, so only the return value tells the saver.
  return value == -999 ? IOResultError : IOResultOk;
}

// Walks nested chunks to any depth the stream allows.
IOResult WalkNested(ILoad* l) {
  IOResult r;
  while ((r = l->EnterChunk()) == IOResultOk) {
    // Returns with the chunks still entered. The load is failing anyway, so nothing reads on from
    // this position.
    if (WalkNested(l) == IOResultError) return IOResultError;
    l->LeaveChunk();
  }
  return r == IOResultEnd ? IOResultOk : r;
}

// Handles chunks in whatever order they come and skips ids it does not know by leaving them
// unread. Read results are ignored on purpose, so that a chunk too short for its value has to be
// caught by the loader and not by this class.
IOResult TestNode::Load(ILoad* l) {
  IOResult r;
  while ((r = l->EnterChunk()) == IOResultOk) {
    int32_t a = 0, b = 0;
    switch (l->EnteredChunkId()) {
      case kValueChunk:
        l->ReadBytes(&value, 4, nullptr);
        break;
      case kBackPtrChunk:
        l->ReadBytes(&backPtrId, 4, nullptr);
        // Hands over the address of the member, to be filled once the target is known. C's body is
        // loaded before the root's although C points at the root, so the pointer cannot be set
        // here. The node must stay at this address until the fix-ups are done.
        l->RequestPointerFixup(backPtrId, reinterpret_cast<void**>(&backPtr));
        break;
      case kCallbackChunk:
        l->ReadBytes(&a, 4, nullptr);
        l->ReadBytes(&b, 4, nullptr);
        // The callback is tagged with the value read so far. A body whose callback chunk comes
        // without a value chunk before it gives the tag "0". Ownership passes to the load queue.
        l->QueuePostLoadCallback(new TestCallback(this, std::to_string(value), a, b));
        break;
      case kFailChunk:
        // Leaves with the chunk still entered and, in the damage table, with a callback already
        // queued, both of which the loader has to clean up.
        return IOResultError;
      case kThrowChunk:
        throw std::out_of_range("test");
      case kNestChunk:
        if (WalkNested(l) != IOResultOk) return IOResultError;
        break;
      case kRefuseChunk:
        // Acts only on slots assigned from here on, so the case built on it depends on slots being
        // linked after the body was loaded.
        refusesTargets = true;
        break;
    }
    l->LeaveChunk();
  }
  return r == IOResultEnd ? IOResultOk : r;
}

ReferenceTarget* MakeNode() { return new TestNode; }
// Registered like a working factory, so the class lookup succeeds and the fault shows only when
// the object is made.
ReferenceTarget* MakeNothing() { return nullptr; }

// A factory handing out one instance, made and held elsewhere, every time.
ReferenceTarget* gShared = nullptr;
// Makes nothing and counts nothing: the instance belongs to a holder in the test, which must set
// gShared before a load can use this factory.
ReferenceTarget* MakeShared() { return gShared; }

// Gives null both for a null pointer and for an object of another class, so callers can wrap a
// failed load in it directly.
TestNode* Node(ReferenceTarget* t) { return dynamic_cast<TestNode*>(t); }

// Provides the graph most tests start from, and checks after each test that nothing leaked. Graphs
// live under m_holder: dropping it releases the root, and with it every node that has no other
// dependent.
class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering again for every test is harmless, since the same pair of ids gets the same
    // factory. The entries are not removed in TearDown.
    ClassRegistry::Register(kNodeClass, HostReferenceTargetSuperClass, &MakeNode);
    ClassRegistry::Register(kNullFactoryClass, HostReferenceTargetSuperClass, &MakeNothing);
    gCallbackLog.clear();
  }
  void TearDown() override {
    // Must come before the counts are checked, because the test's own graph is still alive until
    // the holder goes.
    m_holder.reset();
    EXPECT_EQ(TestNode::s_live, 0);
    EXPECT_EQ(gLiveCallbacks, 0);
    // A load that leaves undo recording suspended would disturb whichever test runs next, so this
    // is checked after each test, failed loads included.
    EXPECT_FALSE(theHold.IsSuspended());
  }

  // Answers a node without any dependent. The caller has to put it under a holder or link it into
  // a held graph, or it leaks and TearDown reports it.
  TestNode* New(int32_t value) {
    auto* n = new TestNode;
    n->value = value;
    return n;
  }

  // root 10 slots [A 11, null, B 12, A]; A slots [C 13]; B slots [C]. C points back at the root and
  // A at B without references. Callbacks: root 5, A 5, B 3, C 5 queuing a late one at 4.
  TestNode* BuildGraph() {
    // Replacing the holder releases a graph built earlier in the same test, so pointers into that
    // graph must not be used after this line.
    m_holder = std::make_unique<ReferenceHolder>();
    TestNode* root = New(10);
    m_holder->Add(root);
    TestNode* a = New(11);
    TestNode* b = New(12);
    TestNode* c = New(13);
    root->ReplaceReference(0, a);
    // Slot 1 is never assigned. Going from one slot to three fills the gap with null, and the file
    // must carry that as -1.
    root->ReplaceReference(2, b);
    // A second reference to A from the same node. It must be saved as the same id, not as a second
    // object, and gives A two links from the root.
    root->ReplaceReference(3, a);
    a->ReplaceReference(0, c);
    b->ReplaceReference(0, c);
    c->backPtr = root;
    a->backPtr = b;
    root->callbackOrder = 5;
    a->callbackOrder = 5;
    b->callbackOrder = 3;
    c->callbackOrder = 5;
    c->lateCallbackOrder = 4;
    return root;
  }

  // Builds the standard graph, saves it and lets it go, so every node counted later comes from a
  // load. It uses EXPECT because ASSERT cannot be used in a function that returns a value. A
  // failed save therefore shows up as a failure here and as unusable bytes in the caller.
  std::vector<uint8_t> GoodFile() {
    TestNode* root = BuildGraph();
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
    m_holder.reset();
    EXPECT_EQ(TestNode::s_live, 0);
    return bytes;
  }

  std::unique_ptr<ReferenceHolder> m_holder;
};

// Offsets from the start of the file to the headers of one record and its three inner chunks, in
// file order. The data of each begins kChunkHeaderSize bytes later.
struct RecordLayout {
  size_t record, classChunk, body, slots;
};

// Offsets of the container's chunks in a well-formed file.
std::vector<RecordLayout> Layout(const std::vector<uint8_t>& bytes, size_t& header) {
  ChunkReader r(bytes);
  // Skips the 12 bytes before the first chunk: 8 of magic text and 4 of version.
  r.SetWindow(12, bytes.size());
  header = r.Position();
  r.EnterChunk();
  r.LeaveChunk();
  std::vector<RecordLayout> out;
  while (r.UpcomingChunkId() == kSceneObjectChunk) {
    RecordLayout l{};
    l.record = r.Position();
    r.EnterChunk();
    // Entering a chunk puts the position right behind its header, which here is the header of the
    // first inner chunk. Leaving one moves to the next sibling, so each position is taken before
    // its chunk is entered.
    l.classChunk = r.Position();
    r.EnterChunk();
    r.LeaveChunk();
    l.body = r.Position();
    r.EnterChunk();
    r.LeaveChunk();
    l.slots = r.Position();
    // Leaves the whole record from in front of the slots chunk, which is not entered because only
    // its offset is needed.
    r.LeaveChunk();
    out.push_back(l);
  }
  return out;
}

// Overwrites in place, low byte first: 0xDEAD becomes AD DE 00 00. The size of the file does not
// change, so offsets from Layout stay valid after a patch.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Used for chunk lengths, which take 8 bytes and begin 2 bytes into the chunk header, right after
// the id.
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Produces the bytes of an object body as the chunks that the callback writes, without the
// enclosing body chunk, which Compose adds.
std::vector<uint8_t> Body(const std::function<void(ChunkWriter&)>& write) {
  ChunkWriter w;
  write(w);
  return w.TakeBytes();
}

// The smallest body that loads into a recognisable node: one value chunk of 14 bytes, no back
// pointer and no callback.
std::vector<uint8_t> ValueBody(int32_t v) {
  return Body([v](ChunkWriter& w) {
    w.StartChunk(kValueChunk);
    w.WriteInt32(v);
    w.FinishChunk();
  });
}

TEST_F(SceneFileTest, RoundTripRestoresSharedTargetsNullSlotsFixupsAndCallbackOrder) {
  const std::vector<uint8_t> bytes = GoodFile();
  // Reference ids follow depth-first pre-order from the root: root, A, C, B.
  size_t header = 0;
  const std::vector<RecordLayout> layout = Layout(bytes, header);
  ASSERT_EQ(layout.size(), 4u);
  const int32_t expectedValues[] = {10, 11, 13, 12};
  for (size_t k = 0; k < 4; ++k) {
    ChunkReader r(bytes);
    // The window covers the body's contents only: from behind the body chunk's header up to the
    // slots chunk that follows it.
    r.SetWindow(layout[k].body + kChunkHeaderSize, layout[k].slots);
    ASSERT_EQ(r.EnterChunk(), IOResultOk);
    int32_t v = 0;
    r.ReadInt32(v);
    EXPECT_EQ(v, expectedValues[k]) << k;
  }

  std::string error;
  TestNode* root = Node(SceneFile::Load(bytes, &error));
  ASSERT_NE(root, nullptr) << error;
  m_holder = std::make_unique<ReferenceHolder>();
  m_holder->Add(root);
  // Four nodes, although the root's slots and those of A and B name targets five times. Shared
  // targets were made once.
  EXPECT_EQ(TestNode::s_live, 4);

  ASSERT_EQ(root->ReferenceSlotCount(), 4);
  TestNode* a = Node(root->ReferenceSlotTarget(0));
  TestNode* b = Node(root->ReferenceSlotTarget(2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(root->ReferenceSlotTarget(1), nullptr);
  EXPECT_EQ(root->ReferenceSlotTarget(3), a);
  TestNode* c = Node(a->ReferenceSlotTarget(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->ReferenceSlotTarget(0), c);
  EXPECT_EQ(root->value, 10);
  EXPECT_EQ(a->value, 11);
  EXPECT_EQ(b->value, 12);
  EXPECT_EQ(c->value, 13);
  // Real links: one per restored reference, and the root linked only by the caller's holder.
  EXPECT_EQ(root->LinkCountTo(a), 2);
  EXPECT_EQ(a->DependentCount(), 2);
  EXPECT_EQ(c->DependentCount(), 2);
  EXPECT_EQ(root->DependentCount(), 1);
  // Back-patched plain pointers.
  EXPECT_EQ(c->backPtr, root);
  EXPECT_EQ(a->backPtr, b);
  EXPECT_EQ(root->backPtr, nullptr);
  // Loaded in post-order C, A, B, root; run by order, queue order within one, late ones included.
  EXPECT_EQ(gCallbackLog, (std::vector<std::string>{"12", "13", "13-late", "11", "10"}));
  for (TestNode* n : {root, a, b, c}) EXPECT_TRUE(n->callbackSawRestoredGraph) << n->value;
}

TEST_F(SceneFileTest, LoadRecordsNothingInAnOpenHold) {
  const std::vector<uint8_t> bytes = GoodFile();
  // Opened after GoodFile, so building and releasing the source graph cannot add records of their
  // own to this hold.
  theHold.Begin();
  ReferenceTarget* root = SceneFile::Load(bytes);
  EXPECT_EQ(theHold.OpenRecordCount(), 0);
  // The load must not have closed the hold it found open, however it keeps its own changes out of
  // it.
  EXPECT_TRUE(theHold.Holding());
  // Closed before the fatal assertion below, so a failed load cannot leave the hold open for later
  // tests.
  theHold.Accept();
  ASSERT_NE(root, nullptr);
  m_holder = std::make_unique<ReferenceHolder>();
  m_holder->Add(root);
  theHold.Flush();
}

TEST_F(SceneFileTest, SavingTwiceGivesTheSameBytes) {
  TestNode* root = BuildGraph();
  std::vector<uint8_t> first, second;
  ASSERT_TRUE(SceneFile::Save(root, first));
  ASSERT_TRUE(SceneFile::Save(root, second));
  EXPECT_EQ(first, second);
  ASSERT_GE(first.size(), 12u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 8), "KXSCENE1");
  // Into the buffer of an earlier save, longer or shorter, whose old bytes must not show through.
  for (const size_t size : {first.size() / 2, first.size(), 3 * first.size()}) {
    // The filler 0xCD would show up at any place the saver leaves unwritten, and a buffer three
    // times as long shows whether the end is cut off properly.
    std::vector<uint8_t> reused(size, 0xCD);
    ASSERT_TRUE(SceneFile::Save(root, reused));
    EXPECT_EQ(reused, first) << size;
  }
}

TEST_F(SceneFileTest, ASlotChangedBySaveIsWrittenAsItStandsAfterwards) {
  // The root's Save re-points its slot 0 from A to C, both in the file (ids: root 0, A 1, C 2, B 3).
  TestNode* root = BuildGraph();
  // A's slot 0, which is C. A stays in the file, since the root's slot 3 still holds it.
  root->relinkOnSave = root->ReferenceSlotTarget(0)->ReferenceSlotTarget(0);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(bytes, objects));
  ASSERT_EQ(objects.size(), 4u);
  // Before the save the slots read {1, -1, 3, 1}; only slot 0 changes, to C's id 2. The numbering
  // stays that of the old links: numbered again from the new ones, C would get 1, B 2 and A 3.
  EXPECT_EQ(objects[0].slots, (std::vector<int32_t>{2, -1, 3, 1}));
  EXPECT_EQ(objects[1].slots, (std::vector<int32_t>{2}));
  EXPECT_EQ(objects[3].slots, (std::vector<int32_t>{2}));
}

TEST_F(SceneFileTest, ASaveMadeWhileAnObjectSavesChangesNothingOfTheFile) {
  TestNode* root = BuildGraph();
  std::vector<uint8_t> plain;
  // Taken before the extra references are added, as the reference to compare with.
  ASSERT_TRUE(SceneFile::Save(root, plain));
  // Every object first saves a graph of its own, which numbers the file's objects otherwise: X, B, C,
  // A, root there; root, A, C, B in the file.
  TestNode* a = Node(root->ReferenceSlotTarget(0));
  TestNode* b = Node(root->ReferenceSlotTarget(2));
  TestNode* c = Node(a->ReferenceSlotTarget(0));
  // X is held by the holder only and refers to the root, not the other way round, so it is no part
  // of the file being saved.
  TestNode* x = New(20);
  m_holder->Add(x);
  // This slot order makes the two numberings differ: B is 1 in X's graph and 3 in the file, the
  // root 4 and 0. Ids left over from a nested save would change the slots or back pointers written
  // afterwards.
  x->ReplaceReference(0, b);
  x->ReplaceReference(1, a);
  x->ReplaceReference(2, root);
  for (TestNode* node : {root, a, b, c}) node->nestedSaveRoot = x;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
  EXPECT_EQ(bytes, plain);
}

// Owns its bytes, so every case is independent of the good file it was made from.
struct DamageCase {
  std::string name;
  std::vector<uint8_t> bytes;
};

TEST_F(SceneFileTest, DamagedFilesFailWithATextAndLeaveNothingAlive) {
  const std::vector<uint8_t> good = GoodFile();
  size_t header = 0;
  // Records in file order are root, A, C, B, so layout[2] in the patches below is C and layout[3]
  // is B, the last record.
  const std::vector<RecordLayout> layout = Layout(good, header);
  ASSERT_EQ(layout.size(), 4u);
  std::vector<DamageCase> cases;

  // Cut at every length: every chunk boundary and every point inside a chunk.
  for (size_t n = 0; n < good.size(); ++n)
    cases.push_back(
        {"truncated to " + std::to_string(n), {good.begin(), good.begin() + static_cast<long>(n)}});

  // Applies a patch to a fresh copy of the good file, so each case carries exactly one fault.
  auto patched = [&](const std::string& name, const std::function<void(std::vector<uint8_t>&)>& patch) {
    std::vector<uint8_t> b = good;
    patch(b);
    cases.push_back({name, b});
  };
  patched("bad magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; });
  patched("bad version", [](std::vector<uint8_t>& b) { Put32(b, 8, 2); });
  patched("body length past its record", [&](std::vector<uint8_t>& b) {
    // A's record has only 18 bytes after the body (a slots chunk of 10 header bytes, a count and
    // one id), so a length 100 too long runs past the record's end.
    Put64(b, layout[1].body + 2, layout[1].slots - layout[1].body + 100);
  });
  // One mebibyte, far more than this small file holds behind its last record.
  patched("record length past the file",
          [&](std::vector<uint8_t>& b) { Put64(b, layout[3].record + 2, 1u << 20); });
  // Damages a length inside a body while the body chunk around it stays sound, so the check of the
  // container cannot catch it and the body's own reading has to.
  patched("value chunk past its body",
          [&](std::vector<uint8_t>& b) { Put64(b, layout[2].body + kChunkHeaderSize + 2, 1000); });
  // The class chunk's data begins at 10 with the two parts of the class id, 4 bytes each, and the
  // super class follows at 18. This changes the first part only.
  patched("unknown class id", [&](std::vector<uint8_t>& b) { Put32(b, layout[2].classChunk + 10, 0xDEAD); });
  patched("unknown super class", [&](std::vector<uint8_t>& b) { Put32(b, layout[2].classChunk + 18, 4); });
  // A slots chunk holds a count at 10 and then the ids, so 14 is the root's slot 0. Id 99 lies
  // beyond the four objects.
  patched("dangling slot id", [&](std::vector<uint8_t>& b) { Put32(b, layout[0].slots + 14, 99); });
  // As a signed number this is -2. Only -1 stands for an empty slot; other negative ids must be
  // refused, not taken as null.
  patched("slot id below -1", [&](std::vector<uint8_t>& b) { Put32(b, layout[0].slots + 14, 0xFFFFFFFE); });
  // The largest positive 32-bit count. It must be checked against the bytes that are there before
  // memory is reserved for it.
  patched("huge slot count", [&](std::vector<uint8_t>& b) { Put32(b, layout[0].slots + 10, 0x7FFFFFFF); });
  patched("negative slot count",
          [&](std::vector<uint8_t>& b) { Put32(b, layout[0].slots + 10, 0xFFFFFFFF); });
  patched("huge object count", [&](std::vector<uint8_t>& b) { Put32(b, header + 18, 0x7FFFFFFF); });
  // With a count of 3 the fourth record is left over, and with 5 in the next case the fifth is
  // missing. The count has to match in both directions.
  patched("object count one short", [&](std::vector<uint8_t>& b) { Put32(b, header + 18, 3); });
  patched("object count one more", [&](std::vector<uint8_t>& b) { Put32(b, header + 18, 5); });
  patched("zero objects", [&](std::vector<uint8_t>& b) { Put32(b, header + 18, 0); });
  // Ids run from 0, so with four objects 4 is the first value out of range.
  patched("root id out of range", [&](std::vector<uint8_t>& b) { Put32(b, header + 22, 4); });
  patched("header chunk id", [&](std::vector<uint8_t>& b) { b[header] = 9; });
  patched("record chunk id", [&](std::vector<uint8_t>& b) { b[layout[1].record] = 9; });
  patched("fix-up id out of range", [&](std::vector<uint8_t>& b) {
    // C's back pointer (its body's second chunk) names object 77.
    Put32(b, layout[2].body + kChunkHeaderSize + 14 + kChunkHeaderSize, 77);
  });
  {
    std::vector<uint8_t> b = good;
    b.push_back(0);
    cases.push_back({"trailing byte", b});
  }

  // Each object body cut inside one of its chunks, the container kept sound around it.
  std::vector<SceneFile::RawObject> objects;
  ASSERT_TRUE(SceneFile::Decompose(good, objects));
  // Shows that taking a file apart and putting it together changes no byte. Only then can a
  // failure in the cases below be put down to the cut and not to Compose.
  ASSERT_EQ(SceneFile::Compose(objects), good);
  for (size_t k = 0; k < objects.size(); ++k) {
    std::vector<size_t> boundaries;
    ChunkReader r(objects[k].body);
    while (r.EnterChunk() == IOResultOk) {
      // The start of each chunk: entering has moved the position past the header, so its size is
      // taken off again.
      boundaries.push_back(r.Position() - kChunkHeaderSize);
      r.LeaveChunk();
    }
    for (size_t n = 0; n < objects[k].body.size(); ++n) {
      // A body cut between two chunks is a sound shorter body and would load, so those lengths are
      // left out. The root's body has 46 bytes with chunks at 0, 14 and 28, which leaves 43 cuts.
      if (std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end()) continue;
      std::vector<SceneFile::RawObject> cut = objects;
      cut[k].body.resize(n);
      cases.push_back(
          {"body of object " + std::to_string(k) + " cut to " + std::to_string(n), SceneFile::Compose(cut)});
    }
  }

  // Hand-made containers.
  const std::vector<uint8_t> value = ValueBody(1);
  // A raw object lists class id, super class, body and slot ids. 16 is the super class the node
  // factory is registered under, and a slot of 1 names the second object, counting from 0.
  cases.push_back({"unregistered class",
                   SceneFile::Compose({{kNodeClass, 16, value, {1}}, {kNeverRegistered, 16, value, {}}})});
  cases.push_back({"factory gives null",
                   SceneFile::Compose({{kNodeClass, 16, value, {1}}, {kNullFactoryClass, 16, value, {}}})});
  // The shortest cycle. The empty slot in front makes sure that the slots after a -1 are checked
  // as well.
  cases.push_back({"a slot naming its own object", SceneFile::Compose({{kNodeClass, 16, value, {-1, 0}}})});
  // The root leads to 1, 1 to 2 and 2 back to 1, so the loop does not pass through the root.
  cases.push_back({"a reference cycle", SceneFile::Compose({{kNodeClass, 16, value, {1}},
                                                            {kNodeClass, 16, value, {2}},
                                                            {kNodeClass, 16, value, {1}}})});
  cases.push_back({"a slot its object refuses", SceneFile::Compose({{kNodeClass,
                                                                     16,
                                                                     Body([](ChunkWriter& w) {
                                                                       w.StartChunk(kRefuseChunk);
                                                                       w.FinishChunk();
                                                                     }),
                                                                     {1}},
                                                                    {kNodeClass, 16, value, {}}})});
  // Object 2 names object 1, but nothing names object 2. Having a slot of its own does not make it
  // part of the root's graph.
  cases.push_back({"object not reachable from the root", SceneFile::Compose({{kNodeClass, 16, value, {1}},
                                                                             {kNodeClass, 16, value, {}},
                                                                             {kNodeClass, 16, value, {1}}})});
  // The callback chunk comes before the failing one, so a callback is already queued when Load
  // answers the error. It must be destroyed without running.
  cases.push_back({"a load answers an error", SceneFile::Compose({{kNodeClass, 16, value, {1}},
                                                                  {kNodeClass,
                                                                   16,
                                                                   Body([](ChunkWriter& w) {
                                                                     w.StartChunk(kCallbackChunk);
                                                                     w.WriteInt32(5);
                                                                     w.WriteInt32(0);
                                                                     w.FinishChunk();
                                                                     w.StartChunk(kFailChunk);
                                                                     w.FinishChunk();
                                                                   }),
                                                                   {}}})});
  // Here the root throws, after the object in its slot has been loaded, so the clean-up covers a
  // finished object, a half-loaded one and a queued callback.
  cases.push_back({"a load throws", SceneFile::Compose({{kNodeClass,
                                                         16,
                                                         Body([](ChunkWriter& w) {
                                                           w.StartChunk(kCallbackChunk);
                                                           w.WriteInt32(5);
                                                           w.WriteInt32(0);
                                                           w.FinishChunk();
                                                           w.StartChunk(kThrowChunk);
                                                           w.FinishChunk();
                                                         }),
                                                         {1}},
                                                        {kNodeClass, 16, value, {}}})});
  cases.push_back({"a callback refuses the load", SceneFile::Compose({{kNodeClass,
                                                                       16,
                                                                       Body([](ChunkWriter& w) {
                                                                         w.StartChunk(kCallbackChunk);
                                                                         w.WriteInt32(kRefusingOrder);
                                                                         w.WriteInt32(0);
                                                                         w.FinishChunk();
                                                                       }),
                                                                       {1}},
                                                                      {kNodeClass,
                                                                       16,
                                                                       Body([](ChunkWriter& w) {
                                                                         w.StartChunk(kCallbackChunk);
                                                                         // Order 108 comes after the refusing 98, so this
                                                                         // callback is still in the queue when the load is
                                                                         // refused, and the loader has to destroy it.
                                                                         w.WriteInt32(kRefusingOrder + 10);
                                                                         w.WriteInt32(0);
                                                                         w.FinishChunk();
                                                                       }),
                                                                       {}}})});
  cases.push_back({"a callback throws", SceneFile::Compose({{kNodeClass,
                                                             16,
                                                             Body([](ChunkWriter& w) {
                                                               w.StartChunk(kCallbackChunk);
                                                               w.WriteInt32(kThrowingOrder);
                                                               w.WriteInt32(0);
                                                               w.FinishChunk();
                                                             }),
                                                             {1}},
                                                            {kNodeClass,
                                                             16,
                                                             Body([](ChunkWriter& w) {
                                                               w.StartChunk(kCallbackChunk);
                                                               // Order 100 waits behind the throwing 99. Both
                                                               // callbacks are then left to the loader: this one
                                                               // never ran, and the other threw before deleting
                                                               // itself.
                                                               w.WriteInt32(kThrowingOrder + 1);
                                                               w.WriteInt32(0);
                                                               w.FinishChunk();
                                                             }),
                                                             {}}})});
  cases.push_back({"nesting too deep", SceneFile::Compose({{kNodeClass,
                                                            16,
                                                            Body([](ChunkWriter& w) {
                                                              // Seventy levels are more than the limit allows,
                                                              // whatever the container adds around them.
                                                              // NestingUpToTheLimitLoads covers the exact border
                                                              // from the other side.
                                                              for (int i = 0; i < 70; ++i)
                                                                w.StartChunk(kNestChunk);
                                                              for (int i = 0; i < 70; ++i) w.FinishChunk();
                                                            }),
                                                            {}}})});
  cases.push_back({"a read past the end the loader ignores", SceneFile::Compose({{kNodeClass,
                                                                                  16,
                                                                                  Body([](ChunkWriter& w) {
                                                                                    w.StartChunk(kValueChunk);
                                                                                    // Two bytes where Load reads four and ignores the
                                                                                    // result. The loader has to notice the overrun
                                                                                    // itself and fail, or a node with a half-read value
                                                                                    // would pass as loaded.
                                                                                    w.WriteUInt16(1);
                                                                                    w.FinishChunk();
                                                                                  }),
                                                                                  {}}})});

  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ReferenceTarget* root = SceneFile::Load(c.bytes, &error);
    EXPECT_EQ(root, nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(TestNode::s_live, 0);
    EXPECT_EQ(gLiveCallbacks, 0);
    EXPECT_FALSE(theHold.IsSuspended());
    // Only reached when a damaged file loads by mistake. The holder then releases the graph, so
    // the live counts of the cases after it are not spoiled.
    if (root) {
      ReferenceHolder h;
      h.Add(root);
    }
  }

  // The hand-made layout itself is sound: the same objects with correct data load.
  std::string error;
  // Guards the hand-made cases: if Compose or the ids used in them were wrong, they would all fail
  // for that reason and prove nothing.
  ReferenceTarget* root = SceneFile::Load(
      SceneFile::Compose({{kNodeClass, 16, value, {1, -1}}, {kNodeClass, 16, ValueBody(2), {}}}), &error);
  ASSERT_NE(root, nullptr) << error;
  m_holder = std::make_unique<ReferenceHolder>();
  m_holder->Add(root);
  EXPECT_EQ(Node(root->ReferenceSlotTarget(0))->value, 2);
  EXPECT_EQ(root->ReferenceSlotTarget(1), nullptr);
}

// Objects are made as the records leading to them are read, so a container fault may lie past objects
// already loaded, or past one that fails: the load answers the container's fault all the same (the first,
// in the order a check of the whole container finds them) and nothing it made lives on.
TEST_F(SceneFileTest, AContainerFaultPastLoadedObjectsIsTheLoadsAnswer) {
  const std::vector<uint8_t> value = ValueBody(1);
  // An object that fails as soon as it is loaded. Placed before a container fault, it shows which
  // of the two errors the load answers with.
  const std::vector<uint8_t> failing = Body([](ChunkWriter& w) {
    w.StartChunk(kFailChunk);
    w.FinishChunk();
  });
  auto withTrailingByte = [](std::vector<uint8_t> b) {
    b.push_back(0);
    return b;
  };
  auto withRecordDamaged = [](std::vector<uint8_t> b, size_t k) {
    size_t header = 0;
    // Changes the first byte of the record's id, so the reader meets an unknown chunk where record
    // k should start, while all lengths stay sound.
    b[Layout(b, header)[k].record] = 9;  // its chunk id
    return b;
  };
  // Unlike DamageCase this also holds a part of the expected message, because here the choice
  // between two possible errors is what is tested.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"data after the last record",
       withTrailingByte(SceneFile::Compose({{kNodeClass, 16, value, {1}}, {kNodeClass, 16, value, {}}})),
       "unexpected data after the last object record"},
      {"a damaged record the walk does not need",
       withRecordDamaged(
           SceneFile::Compose(
               {{kNodeClass, 16, value, {1}}, {kNodeClass, 16, value, {}}, {kNodeClass, 16, value, {}}}),
           2),
       "object record 2 is missing or damaged"},
      {"a failing object before a damaged record",
       withRecordDamaged(
           SceneFile::Compose(
               {{kNodeClass, 16, value, {1, 2}}, {kNodeClass, 16, failing, {}}, {kNodeClass, 16, value, {}}}),
           2),
       "object record 2 is missing or damaged"},
      {"a failing object before an unknown class",
       SceneFile::Compose({{kNodeClass, 16, value, {1, 2}},
                           {kNodeClass, 16, failing, {}},
                           {kNeverRegistered, 16, value, {}}}),
       "object 2 of class"},
      {"an unknown class no slot leads to",
       SceneFile::Compose(
           {{kNodeClass, 16, value, {1}}, {kNodeClass, 16, value, {}}, {kNeverRegistered, 16, value, {}}}),
       "is of an unknown class"},
      {"a failing object before a reference cycle",
       SceneFile::Compose({{kNodeClass, 16, value, {1, 2}},
                           {kNodeClass, 16, failing, {}},
                           {kNodeClass, 16, value, {3}},
                           {kNodeClass, 16, value, {2}}}),
       "a reference cycle"},
      {"an object no slot leads to",
       SceneFile::Compose(
           {{kNodeClass, 16, value, {1}}, {kNodeClass, 16, value, {}}, {kNodeClass, 16, value, {}}}),
       "object 2 cannot be reached from the root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ReferenceTarget* root = SceneFile::Load(c.bytes, &error);
    EXPECT_EQ(root, nullptr);
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
    // The failing object's own error must not be reported, not even next to the container's fault.
    EXPECT_EQ(error.find("failed to load"), std::string::npos) << error;
    EXPECT_EQ(TestNode::s_live, 0);
    EXPECT_FALSE(theHold.IsSuspended());
    if (root) {
      ReferenceHolder h;
      h.Add(root);
    }
  }
}

TEST_F(SceneFileTest, FailedLoadUnlinksEverythingThenDestroysInReverseFileOrder) {
  // Fails at the fix-ups, after every object was loaded and linked.
  const std::vector<uint8_t> badFixup = Body([](ChunkWriter& w) {
    w.StartChunk(kValueChunk);
    w.WriteInt32(3);
    w.FinishChunk();
    w.StartChunk(kBackPtrChunk);
    // There are three objects, so 77 cannot be resolved. Fix-ups are resolved after loading, which
    // makes this a late failure with all links in place.
    w.WriteInt32(77);
    w.FinishChunk();
  });
  const std::vector<uint8_t> bytes = SceneFile::Compose({{kNodeClass, 16, ValueBody(1), {1, 2}},
                                                         {kNodeClass, 16, ValueBody(2), {2}},
                                                         {kNodeClass, 16, badFixup, {}}});
  // GoodFile and earlier tests also leave values in this list.
  gDestroyed.clear();
  std::string error;
  EXPECT_EQ(SceneFile::Load(bytes, &error), nullptr);
  EXPECT_NE(error.find("77"), std::string::npos) << error;
  // The values number the records in file order, so 3, 2, 1 is the reverse. A root destroyed first
  // would show as a leading 1.
  EXPECT_EQ(gDestroyed, (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(SceneFileTest, AFactoryGivingOneObjectForTwoRecordsFailsTheLoadAndLeavesTheObjectToItsHolder) {
  // A local holder, so the shared node is released when the test body ends, before TearDown counts
  // the live nodes.
  ReferenceHolder holder;
  auto* shared = New(7);
  holder.Add(shared);
  gShared = shared;
  ClassRegistry::Register(kSharedClass, 16, &MakeShared);
  struct Case {
    const char* name;
    std::vector<SceneFile::RawObject> objects;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"named once", {{kNodeClass, 16, ValueBody(1), {1}}, {kSharedClass, 16, ValueBody(2), {}}}, true},
      {"named twice",
       {{kNodeClass, 16, ValueBody(1), {1, 2}},
        {kSharedClass, 16, ValueBody(2), {}},
        {kSharedClass, 16, ValueBody(3), {}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ReferenceTarget* root = SceneFile::Load(SceneFile::Compose(c.objects), &error);
    EXPECT_EQ(root != nullptr, c.loads) << error;
    if (!c.loads) {
      EXPECT_NE(error.find("returned an object twice"), std::string::npos) << error;
    }
    if (root != nullptr) {
      // Releases the loaded root at the end of the block. The shared node loses the root's link
      // with it, which the count below depends on.
      ReferenceHolder loaded;
      loaded.Add(root);
    }
    // Whatever the load did, the holder's object lives on with the holder its only dependent.
    EXPECT_EQ(holder.Get(0), shared);
    // A link left behind by the failed load would make this 2, and a deletion would have removed
    // the node from under its holder.
    EXPECT_EQ(shared->DependentCount(), 1);
  }
  // The registry is shared by all tests, and once gShared is cleared this factory could only give
  // null.
  ClassRegistry::Register(kSharedClass, 16, nullptr);
  gShared = nullptr;
}

TEST_F(SceneFileTest, ACallbackThatRefusesTheLoadStopsTheCallbacksAndGivesItsReason) {
  auto callbackBody = [](int order) {
    return Body([order](ChunkWriter& w) {
      w.StartChunk(kCallbackChunk);
      w.WriteInt32(order);
      w.WriteInt32(0);
      w.FinishChunk();
    });
  };
  const std::vector<uint8_t> bytes =
      SceneFile::Compose({{kNodeClass, 16, callbackBody(kRefusingOrder), {1}},
                          {kNodeClass, 16, callbackBody(kRefusingOrder + 10), {}}});
  gCallbackLog.clear();
  std::string error;
  EXPECT_EQ(SceneFile::Load(bytes, &error), nullptr);
  EXPECT_NE(error.find("refused by a test callback"), std::string::npos) << error;
  EXPECT_TRUE(gCallbackLog.empty());  // the later callback never ran
  EXPECT_EQ(TestNode::s_live, 0);
  EXPECT_EQ(gLiveCallbacks, 0);
}

TEST_F(SceneFileTest, NestingUpToTheLimitLoads) {
  // Object bodies sit two levels down, so 62 levels inside a body reach the limit exactly.
  const std::vector<uint8_t> bytes = SceneFile::Compose({{kNodeClass,
                                                          16,
                                                          Body([](ChunkWriter& w) {
                                                            for (int i = 0; i < kMaxChunkDepth - 2; ++i)
                                                              w.StartChunk(kNestChunk);
                                                            for (int i = 0; i < kMaxChunkDepth - 2; ++i)
                                                              w.FinishChunk();
                                                          }),
                                                          {}}});
  std::string error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  ASSERT_NE(root, nullptr) << error;
  m_holder = std::make_unique<ReferenceHolder>();
  m_holder->Add(root);
}

// The damage function gets the root of a freshly built graph and changes it so that a save must
// fail.
struct SaveFailureCase {
  const char* name;
  std::function<void(TestNode* root)> damage;
};

TEST_F(SceneFileTest, SaveFailsOnBadObjects) {
  const SaveFailureCase cases[] = {
      {"plain pointer outside the graph",
       [this](TestNode* root) {
         TestNode* stray = New(50);
         // The holder keeps the stray alive and frees it with the graph, yet it cannot be reached
         // from the root and so gets no id.
         m_holder->Add(stray);
         root->backPtr = stray;
       }},
      {"save leaves a chunk open",
       [](TestNode* root) { Node(root->ReferenceSlotTarget(2))->saveLeavesChunkOpen = true; }},
      {"save answers an error", [](TestNode* root) { Node(root->ReferenceSlotTarget(0))->value = -999; }},
      {"save links an object outside the graph",
       [this](TestNode* root) {
         TestNode* stray = New(51);
         m_holder->Add(stray);
         // B links the stray only while it is being saved, after the objects of the file were
         // collected. The new slot target has no id, and writing it as null would lose a reference
         // without notice.
         Node(root->ReferenceSlotTarget(2))->relinkOnSave = stray;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestNode* root = BuildGraph();
    c.damage(root);
    // Filled beforehand, so the check for an empty buffer shows that a failed save clears it and
    // does not leave old or partial bytes.
    std::vector<uint8_t> bytes{1, 2, 3};
    std::string error;
    EXPECT_FALSE(SceneFile::Save(root, bytes, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(bytes.empty());
    m_holder.reset();
    EXPECT_EQ(TestNode::s_live, 0);
  }
  std::vector<uint8_t> bytes;
  // A null root fails as well, here without an error string to write to.
  EXPECT_FALSE(SceneFile::Save(nullptr, bytes));
}

// Adds a private temporary folder per test, with m_path as the usual file to save to. The folder's
// listing is part of the checks, since a temporary file left by a save would appear there.
class SceneFileOnDisk : public SceneFileTest {
 public:  // the case tables reach the folder through the fixture
  void SetUp() override {
    SceneFileTest::SetUp();
    // A writable array, because mkdtemp replaces the six X characters in place with the name it
    // chose.
    char pattern[] = "/tmp/kx_scene_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    m_path = m_dir + "/scene.kxs";
  }
  void TearDown() override {
    // FTW_DEPTH visits the contents before their folder, so each remove meets an empty folder.
    // FTW_PHYS keeps it from following symbolic links out of the tree.
    nftw(
        m_dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
    SceneFileTest::TearDown();
  }
  // The names in dir (the test's folder by default), sorted.
  std::vector<std::string> Files(const std::string& dir = std::string()) const {
    std::vector<std::string> out;
    if (DIR* d = opendir((dir.empty() ? m_dir : dir).c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
      }
      closedir(d);
    }
    // readdir gives names in no fixed order, and the tests compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
  }
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  static std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  // The value of the root of the scene at path, or -1 when it does not load.
  int32_t LoadedRootValue(const std::string& path) {
    std::string error;
    TestNode* root = Node(SceneFile::LoadFile(path, &error));
    if (!root) return -1;
    ReferenceHolder holder;
    holder.Add(root);
    // Loading the scene runs its callbacks, which fill the log. It is cleared so that these
    // entries do not mix with those a test looks at.
    gCallbackLog.clear();
    // The value is copied out before the local holder goes and takes the loaded graph with it.
    return root->value;
  }
  std::vector<uint8_t> Read() const {
    std::ifstream in(m_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string m_dir, m_path;
};

TEST_F(SceneFileOnDisk, InterruptedSaveLeavesThePreviousFileIntact) {
  TestNode* root = BuildGraph();
  std::string error;
  ASSERT_TRUE(SceneFile::SaveFile(root, m_path, {}, &error)) << error;
  const std::vector<uint8_t> previous = Read();
  ASSERT_FALSE(previous.empty());
  // Makes the new scene differ from the saved one, otherwise an overwritten file could not be told
  // from an untouched one.
  root->value = 77;

  // Three points of a save: while the data is written, when it is flushed to disk, and when it
  // takes the old file's name. At each the old file must still be complete under its name.
  for (AtomicFileFault fault : {AtomicFileFault::MidWrite, AtomicFileFault::Sync, AtomicFileFault::Rename}) {
    InjectSceneSaveFaultForTesting(fault);
    error.clear();
    EXPECT_FALSE(SceneFile::SaveFile(root, m_path, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(), previous);
    EXPECT_EQ(Files(), std::vector<std::string>{"scene.kxs"});  // no temporary file left
  }

  // The fault is one-shot: the next save replaces the file, and it loads back.
  ASSERT_TRUE(SceneFile::SaveFile(root, m_path, {}, &error)) << error;
  EXPECT_NE(Read(), previous);
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.kxs"});
  m_holder.reset();
  gCallbackLog.clear();
  TestNode* loaded = Node(SceneFile::LoadFile(m_path, &error));
  ASSERT_NE(loaded, nullptr) << error;
  m_holder = std::make_unique<ReferenceHolder>();
  m_holder->Add(loaded);
  EXPECT_EQ(loaded->value, 77);
  // One for each of the four nodes, plus the late one queued by C.
  EXPECT_EQ(gCallbackLog.size(), 5u);
}

// A save over a file that is there already: what the file system holds afterwards.
struct ResaveCase {
  const char* name;
  // Makes the files the save meets; answers the path to save to.
  std::function<std::string(SceneFileOnDisk& t)> prepare;
  std::function<void(SceneFileOnDisk& t, const std::string& path)> check;
};

TEST_F(SceneFileOnDisk, ResavingKeepsWhatTheFileWas) {
  const ResaveCase cases[] = {
      {"its permissions",
       [](SceneFileOnDisk& t) {
         t.WriteFile(t.m_path, "old");
         chmod(t.m_path.c_str(), 0600);
         return t.m_path;
       },
       [](SceneFileOnDisk& t, const std::string& path) {
         struct stat st {};
         ASSERT_EQ(stat(path.c_str(), &st), 0);
         // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file
         // type that st_mode also carries.
         EXPECT_EQ(st.st_mode & 07777, 0600u);
         EXPECT_EQ(t.Files(), std::vector<std::string>{"scene.kxs"});
       }},
      {"a symbolic link, whose target gets the scene",
       [](SceneFileOnDisk& t) {
         mkdir((t.m_dir + "/other").c_str(), 0700);
         t.WriteFile(t.m_dir + "/other/real.kxs", "old");
         // A relative link, which counts from the folder of the link and not from the working
         // directory. The saver has to resolve it that way to find the real file.
         symlink("other/real.kxs", t.m_path.c_str());
         return t.m_path;
       },
       [](SceneFileOnDisk& t, const std::string& path) {
         struct stat st {};
         // lstat looks at the link itself. With stat, a link replaced by a regular file would go
         // unnoticed.
         ASSERT_EQ(lstat(path.c_str(), &st), 0);
         EXPECT_TRUE(S_ISLNK(st.st_mode));
         EXPECT_EQ(t.LoadedRootValue(t.m_dir + "/other/real.kxs"), 77);
         EXPECT_EQ(t.Files(t.m_dir + "/other"), std::vector<std::string>{"real.kxs"});
       }},
      {"its other hard links, which keep the old contents",
       [](SceneFileOnDisk& t) {
         t.WriteFile(t.m_path, "old");
         // Both names share one file at this point. Writing in place would change both; putting a
         // new file under the saved name leaves the other with the old contents.
         link(t.m_path.c_str(), (t.m_dir + "/second-name").c_str());
         return t.m_path;
       },
       [](SceneFileOnDisk& t, const std::string&) {
         const std::vector<uint8_t> old{'o', 'l', 'd'};
         EXPECT_EQ(t.ReadFile(t.m_dir + "/second-name"), old);
         EXPECT_EQ(t.Files(), (std::vector<std::string>{"scene.kxs", "second-name"}));
       }},
      {"a name of 255 bytes, the longest a folder takes",
       [](SceneFileOnDisk& t) {
         // 251 characters plus the 4 of ".kxs" make 255. A temporary name made by adding to this
         // one would be too long to create.
         const std::string path = t.m_dir + "/" + std::string(251, 'n') + ".kxs";
         t.WriteFile(path, "old");
         return path;
       },
       [](SceneFileOnDisk& t, const std::string&) { EXPECT_EQ(t.Files().size(), 1u); }},
      {"the folder, but not the temporary files killed saves left an hour ago",
       [](SceneFileOnDisk& t) {
         const std::string stale = t.m_dir + "/" + kAtomicTempPrefix + "abcd1234";
         t.WriteFile(stale, "half a scene");
         // Access and modification time, both 7200 seconds back, which is past the hour after
         // which a leftover counts as abandoned.
         const struct timespec twoHoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
         utimensat(AT_FDCWD, stale.c_str(), twoHoursAgo, 0);
         t.WriteFile(t.m_dir + "/" + kAtomicTempPrefix + "efgh5678", "a save still running");
         // Has the prefix but not the form of the other two names, whose prefix is followed by
         // eight characters. It must stay.
         t.WriteFile(t.m_dir + "/" + kAtomicTempPrefix + "user-file", "not ours");
         return t.m_path;
       },
       [](SceneFileOnDisk& t, const std::string&) {
         EXPECT_EQ(t.Files(),
                   (std::vector<std::string>{std::string(kAtomicTempPrefix) + "efgh5678",
                                             std::string(kAtomicTempPrefix) + "user-file", "scene.kxs"}));
       }},
  };
  TestNode* root = BuildGraph();
  root->value = 77;
  for (const ResaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.prepare(*this);
    std::string error;
    ASSERT_TRUE(SceneFile::SaveFile(root, path, {}, &error)) << error;
    EXPECT_EQ(LoadedRootValue(path), 77);
    // A failed ASSERT inside a check leaves only that lambda, so the clean-up below still runs and
    // the next case starts in an empty folder.
    c.check(*this, path);
    nftw(
        m_dir.c_str(),
        [](const char* p, const struct stat*, int, FTW* f) { return f->level > 0 ? remove(p) : 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
}

TEST_F(SceneFileOnDisk, ASaveKilledHalfWayLeavesThePreviousFileAndNoTemporaryFile) {
  TestNode* root = BuildGraph();
  ASSERT_TRUE(SceneFile::SaveFile(root, m_path));
  const std::vector<uint8_t> previous = Read();
  root->value = 77;
  // The save runs in a child because the fault ends the whole process. The child works on its own
  // copy of the graph and of the injected fault, but on the same folder, which the parent then
  // examines.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InjectSceneSaveFaultForTesting(AtomicFileFault::Kill);
    SceneFile::SaveFile(root, m_path);
    // _exit skips the exit handlers and the rest of the test run in the child. Its status 0 would
    // fail the check for 86, so a fault that did not strike is noticed.
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 86);
  EXPECT_EQ(Read(), previous);
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.kxs"});
}

// A path the loader is given that is no scene: it answers at once, with a text, reading nothing.
struct NotASceneCase {
  const char* name;
  std::function<std::string(SceneFileOnDisk& t)> prepare;  // answers the path to load
  const char* text;                                        // part of the error
};

TEST_F(SceneFileOnDisk, LoadingWhatIsNoSceneFailsWithoutBlockingOrReadingIt) {
  const NotASceneCase cases[] = {
      {"a FIFO no one writes to",
       [](SceneFileOnDisk& t) {
         const std::string path = t.m_dir + "/fifo";
         // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a
         // loader that opens it in the plain way would hang the test.
         mkfifo(path.c_str(), 0600);
         return path;
       },
       "not a regular file"},
      {"a folder", [](SceneFileOnDisk& t) { return t.m_dir; }, "not a regular file"},
      {"a missing file", [](SceneFileOnDisk& t) { return t.m_dir + "/missing.kxs"; }, "cannot open"},
      {"a 2 TiB file of another kind, checked by its preamble before anything else is read",
       [](SceneFileOnDisk& t) {
         const std::string path = t.m_dir + "/huge.bin";
         t.WriteFile(path, "PK\x03\x04 an archive");
         // Extends the file without writing data, so it takes hardly any disk space. The cast
         // comes before the shift because 2 << 40 does not fit an int.
         truncate(path.c_str(), off_t{2} << 40);
         return path;
       },
       "not a scene file"},
      {"a file shorter than the preamble",
       [](SceneFileOnDisk& t) {
         const std::string path = t.m_dir + "/short";
         // Matches the beginning of the magic text but ends after 4 of the 12 bytes, so comparing
         // only the bytes present would wrongly accept it.
         t.WriteFile(path, "KXSC");
         return path;
       },
       "not a scene file"},
  };
  for (const NotASceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.prepare(*this);
    std::string error;
    EXPECT_EQ(SceneFile::LoadFile(path, &error), nullptr);
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
  }
}

TEST_F(SceneFileTest, ACodePageThatCannotBeConvertedIsRefusedAtSave) {
  TestNode* root = BuildGraph();
  for (unsigned page : {0u, 99999u}) {
    std::vector<uint8_t> bytes{1};
    std::string error;
    // The options are given as target version, then code page, as the values read back at the end
    // of this test show. Only the page changes here, so the refusal must come from it.
    EXPECT_FALSE(SceneFile::Save(root, bytes, {14899, page}, &error)) << page;
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(error.find("code page"), std::string::npos) << error;
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(SceneFile::Save(root, bytes, {14899, 932}));
  std::vector<SceneFile::RawObject> objects;
  SceneFile::Options options;
  // Reads the options back from the file, which shows that both are stored and not replaced by
  // defaults.
  ASSERT_TRUE(SceneFile::Decompose(bytes, objects, &options));
  EXPECT_EQ(options.narrowCodePage, 932u);
  EXPECT_EQ(options.targetVersion, 14899u);
  EXPECT_EQ(objects.size(), 4u);
}

TEST_F(SceneFileOnDisk, SaveIntoAMissingFolderAndLoadOfAMissingFileFail) {
  TestNode* root = BuildGraph();
  std::string error;
  EXPECT_FALSE(SceneFile::SaveFile(root, m_dir + "/no/such/folder.kxs", {}, &error));
  EXPECT_FALSE(error.empty());
  // Cleared before each further call, since a text left from the previous one would satisfy the
  // check.
  error.clear();
  EXPECT_EQ(SceneFile::LoadFile(m_dir + "/missing.kxs", &error), nullptr);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(SceneFile::LoadFile(m_dir, &error), nullptr);  // a folder
  EXPECT_FALSE(error.empty());
}

// Uses an id of its own, so it neither depends on nor disturbs the registrations of the fixture. A
// lookup must match both the class id and the super class: 16 finds the factory, 17 does not.
TEST(ClassRegistry, FindsByClassAndSuperClassAndForgetsOnNullFactory) {
  const HostClassId id(0x7E570002, 9);
  EXPECT_EQ(ClassRegistry::Find(id, 16), nullptr);
  ClassRegistry::Register(id, 16, &MakeNode);
  EXPECT_EQ(ClassRegistry::Find(id, 16), &MakeNode);
  EXPECT_EQ(ClassRegistry::Find(id, 17), nullptr);
  EXPECT_EQ(ClassRegistry::Instance().Find(id, 16), &MakeNode);
  // Removes the entry and also leaves the shared registry as the test found it.
  ClassRegistry::Register(id, 16, nullptr);
  EXPECT_EQ(ClassRegistry::Find(id, 16), nullptr);
}

}  // namespace
