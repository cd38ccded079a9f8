// KxBuildScope: inputs built deepest first through an explicit walk, and the nesting bound of builds.
#include "core/KxBuildScope.h"

#include <utility>
#include <vector>

#include "core/KxNamedObject.h"

thread_local KxBuildScope::Pass* KxBuildScope::tPass = nullptr;
thread_local int KxBuildScope::tNesting = 0;

KxBuildScope::KxBuildScope(KxNamedObject& object, int t) {
  if (tNesting >= kMaxNesting) {
    m_refused = true;
    return;
  }
  ++tNesting;
  // Most builds find every input cached: no pass, no allocation.
  if (StaleInput(object, t, tPass) == nullptr) return;
  if (tPass == nullptr) {
    tPass = new Pass();
    m_ownsPass = true;
  }
  BuildInputs(object, t, *tPass);
}

KxBuildScope::~KxBuildScope() {
  if (m_refused) return;
  --tNesting;
  if (m_ownsPass) {
    delete tPass;
    tPass = nullptr;
  }
}

KxNamedObject* KxBuildScope::StaleInput(KxNamedObject& object, int t, const Pass* pass) {
  for (int i = 0; i < object.ReferenceSlotCount(); ++i) {
    ReferenceTarget* r = object.ReferenceSlotTarget(i);
    if (r == nullptr || object.IsControllerRef(i)) continue;
    auto* input = dynamic_cast<KxNamedObject*>(r);
    if (input == nullptr || input == &object || input->HoldsCacheAt(t)) continue;
    if (pass != nullptr && pass->built.count(input) != 0) continue;
    return input;
  }
  return nullptr;
}

void KxBuildScope::BuildInputs(KxNamedObject& object, int t, Pass& pass) {
  // Post-order: an object is built once every stale input of it is. The object itself is left to its
  // getter, and counts as built so that a cycle (a damaged file) never builds it from below.
  pass.built.insert(&object);
  std::vector<std::pair<KxNamedObject*, int>> stack{{&object, 0}};
  while (!stack.empty()) {
    KxNamedObject* top = stack.back().first;
    int& slot = stack.back().second;
    KxNamedObject* next = nullptr;
    while (next == nullptr && slot < top->ReferenceSlotCount()) {
      const int i = slot++;
      ReferenceTarget* r = top->ReferenceSlotTarget(i);
      if (r == nullptr || top->IsControllerRef(i)) continue;
      auto* input = dynamic_cast<KxNamedObject*>(r);
      if (input == nullptr || input->HoldsCacheAt(t)) continue;
      if (pass.built.insert(input).second) next = input;
    }
    if (next != nullptr) {
      stack.emplace_back(next, 0);
      continue;
    }
    stack.pop_back();
    if (top != &object) top->UpdateGeometryCache(t);
  }
}
