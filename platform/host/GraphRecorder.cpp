// RecordingGraphManager: the call log and the node per object.
#include "host/GraphRecorder.h"

#include <algorithm>

// Logs each graph call in m_calls, in call order, and keeps one heap-allocated GraphNode per
// object in m_nodes. AddGraphNode creates the nodes, LinkGraphNodes only logs the link, and two
// linear searches map object to node and back. Enter and leave must pair up for m_level to return
// to its starting value.
RecordingGraphManager::~RecordingGraphManager() = default;

void RecordingGraphManager::EnterGraphLevel(Animatable* anim, uint32_t id) {
  Call call{EnterCall};
  call.anim = anim;
  call.id = static_cast<int>(id);
  m_calls.push_back(call);
  ++m_level;
}

SvGraphNodeReference RecordingGraphManager::AddGraphNode(Animatable* anim, Animatable* owner, int id,
                                                         unsigned long flags) {
  Call call{AddCall};
  call.anim = anim;
  call.owner = owner;
  call.id = id;
  call.flags = flags;
  m_calls.push_back(call);

  SvGraphNodeReference result;
  const bool skipped = std::find(m_skipped.begin(), m_skipped.end(), anim) != m_skipped.end();
  // Adding the same object twice logs two calls but makes one node, and the second answer is skip.
  if (GraphNode* known = NodeOf(anim)) {
    result.node = known;
    result.stat = GraphStatusSkip;
    return result;
  }
  // A skipped object still gets a node, so links can name it. The unique_ptr keeps node addresses
  // stable when m_nodes grows.
  m_nodes.push_back(Entry{anim, std::make_unique<GraphNode>()});
  result.node = m_nodes.back().node.get();
  result.stat = skipped ? GraphStatusSkip : GraphStatusProceed;
  return result;
}

bool RecordingGraphManager::LinkGraphNodes(GraphNode* parent, GraphNode* child, int kind) {
  Call call{LinkCall};
  call.parent = parent;
  call.child = child;
  call.linkKind = kind;
  m_calls.push_back(call);
  return parent != nullptr && child != nullptr;
}

void RecordingGraphManager::LeaveGraphLevel() {
  m_calls.push_back(Call{LeaveCall});
  --m_level;
}

GraphNode* RecordingGraphManager::NodeOf(const Animatable* anim) const {
  for (const Entry& e : m_nodes)
    if (e.anim == anim) return e.node.get();
  return nullptr;
}

Animatable* RecordingGraphManager::AnimOf(const GraphNode* node) const {
  for (const Entry& e : m_nodes)
    if (e.node.get() == node) return e.anim;
  return nullptr;
}
