// The graph-view manager interface: the host's schematic view walks the animation graph by asking each
// Animatable to add its node and link its children. Nothing here draws; a manager records or displays.
#pragma once

#include <cstdint>

#include "host/HostExport.h"

class Animatable;

// A node of the graph view. Managers derive their own node type from it.
class KX_HOST_API GraphNode {
 public:
  virtual ~GraphNode() = default;
};

// Status of an added node: Proceed walks the object's children, Skip does not.
enum { GraphStatusProceed = 0, GraphStatusSkip = 1 };

// What AddGraphNode and SvTraverseAnimGraph answer: the node made (may be null) and its status.
struct KX_HOST_API SvGraphNodeReference {
  GraphNode* node = nullptr;
  int stat = GraphStatusSkip;
};

class KX_HOST_API IGraphObjectManager {
 public:
  virtual ~IGraphObjectManager() = default;
  // Opens a level of the walk for anim; id is a level tag chosen by the caller.
  virtual void EnterGraphLevel(Animatable* anim, uint32_t id) = 0;
  // Adds (or finds) the node of anim, a child of owner under index id.
  virtual SvGraphNodeReference AddGraphNode(Animatable* anim, Animatable* owner, int id,
                                            unsigned long flags) = 0;
  // Links child under parent; kind 1 is a reference link. False when nothing was linked.
  virtual bool LinkGraphNodes(GraphNode* parent, GraphNode* child, int kind) = 0;
  // Closes the level opened last.
  virtual void LeaveGraphLevel() = 0;
};
