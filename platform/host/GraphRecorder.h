// RecordingGraphManager: a graph-view manager that draws nothing and records every call, for clients
// and tests that check how objects present themselves in the graph view.
#pragma once

#include <memory>
#include <vector>

#include "host/GraphView.h"
#include "host/HostExport.h"

class KX_HOST_API RecordingGraphManager : public IGraphObjectManager {
 public:
  enum CallKind { EnterCall, AddCall, LinkCall, LeaveCall };
  struct Call {
    CallKind kind;
    Animatable* anim = nullptr;   // Enter, Add
    Animatable* owner = nullptr;  // Add
    int id = 0;                   // Add: child index; Enter: level tag
    unsigned long flags = 0;      // Add
    GraphNode* parent = nullptr;  // Link
    GraphNode* child = nullptr;   // Link
    int linkKind = 0;             // Link
  };

  RecordingGraphManager() = default;
  RecordingGraphManager(const RecordingGraphManager&) = delete;
  RecordingGraphManager& operator=(const RecordingGraphManager&) = delete;
  ~RecordingGraphManager() override;

  void EnterGraphLevel(Animatable* anim, uint32_t id) override;
  // One node per object. The first add answers GraphStatusProceed, a repeated add (an object reached
  // twice, or a cycle) GraphStatusSkip, and so does any add of an object passed to Skip.
  SvGraphNodeReference AddGraphNode(Animatable* anim, Animatable* owner, int id,
                                    unsigned long flags) override;
  bool LinkGraphNodes(GraphNode* parent, GraphNode* child, int kind) override;
  void LeaveGraphLevel() override;

  // Answers GraphStatusSkip for anim from now on.
  void Skip(Animatable* anim) { m_skipped.push_back(anim); }
  const std::vector<Call>& Calls() const { return m_calls; }
  // The node made for anim, or null.
  GraphNode* NodeOf(const Animatable* anim) const;
  // The object whose node this is, or null.
  Animatable* AnimOf(const GraphNode* node) const;
  // Current nesting of Enter/Leave (0 when balanced).
  int Level() const { return m_level; }

 private:
  struct Entry {
    Animatable* anim;
    std::unique_ptr<GraphNode> node;
  };
  std::vector<Entry> m_nodes;
  std::vector<Animatable*> m_skipped;
  std::vector<Call> m_calls;
  int m_level = 0;
};
