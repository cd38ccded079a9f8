// KxBuildScope: the order in which dependent geometry builds, so that a graph of any depth (a chain of
// 100,000 transform curves, each on the one before) builds without the stack growing with it. Before an
// object builds at a time, the inputs it will ask for that hold no cache for that time are built first,
// deepest first, by an explicit walk; each build then finds its own inputs cached and asks them without
// descending further. What an object builds and what it caches are its own class's; only the order
// changes.
#pragma once

#include <unordered_set>

#include "core/KxExport.h"

class KxObject;
class KxNamedObject;

// Entered by a geometry getter around one build of its object at time t (GetCurve, GetPoint). The
// outermost scope of a thread starts a build pass; every object that the pass builds ahead is built at
// most once in it, however many builds nested in the pass reach it.
class KX_API KxBuildScope {
 public:
  // Builds object's inputs that are not cached at t (their inputs first), unless the builds already
  // running on this thread are nested too deeply: then Refused() is true and nothing is built.
  KxBuildScope(KxNamedObject& object, int t);
  KxBuildScope(const KxBuildScope&) = delete;
  KxBuildScope& operator=(const KxBuildScope&) = delete;
  ~KxBuildScope();

  // True when the getter must answer null without building: its build would nest deeper than the
  // stack is known to take. Only inputs that cannot be reached through reference slots, or builds
  // that cache nothing, nest at all.
  bool Refused() const { return m_refused; }

  // How deeply builds may nest on one thread.
  static constexpr int kMaxNesting = 400;

 private:
  struct Pass {
    std::unordered_set<const KxObject*> built;
  };

  // The first input (object reference) of object that holds no cache at t, or null.
  static KxNamedObject* StaleInput(KxNamedObject& object, int t, const Pass* pass);
  // Builds object's stale inputs, deepest first, without recursion.
  static void BuildInputs(KxNamedObject& object, int t, Pass& pass);

  static thread_local Pass* tPass;
  static thread_local int tNesting;

  bool m_refused = false;
  bool m_ownsPass = false;
};
