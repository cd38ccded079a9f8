// What the fit-point curves and the surface fit-point curves share about their ordered lists of
// points: the editable-point set, the closing rule and the new orders the point edits give a list.
// Each curve keeps its own way of holding its points (references or listed ids), of making new ones and
// of recording the edit around the new order.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "core/KxExport.h"
#include "core/KxObjectIdSet.h"
#include "host/Tab.h"

class KxReferenceable;
class ReferenceTarget;

// The editable points of a fit-point curve or surface: the listed points of one kind (those a client
// may move), in list order, each once. Built on demand; the owner marks it stale at every change of its
// list or of its points.
class KX_API KxEditablePointSet {
 public:
  // The set of points of kind, empty and stale.
  explicit KxEditablePointSet(Kx::Types kind);

  bool IsCurrent() const { return m_current; }
  void MarkStale() { m_current = false; }
  // Rebuilds the set from the list ids: those whose object (lookup(id); null for none) is of the kind
  // itself, not of a kind derived from it.
  template <class Lookup>
  void Rebuild(const Tab<ReferenceTarget*>& ids, Lookup lookup) {
    RebuildInOrder(
        ids.Count(), [&ids](int k) { return ids[k]; }, lookup);
  }
  // The same over count ids taken in the order idAt(k) gives them for k from 0 (a grid's own walk).
  template <class IdAt, class Lookup>
  void RebuildInOrder(int count, IdAt idAt, Lookup lookup) {
    m_set.Clear();
    for (int k = 0; k < count; ++k) {
      ReferenceTarget* id = idAt(k);
      const auto* point = lookup(id);
      if (point != nullptr && point->Type() == m_kind) m_set.Add(id);
    }
    m_current = true;
  }

  // The set as last built.
  int Count() const { return m_set.Count(); }
  // Its id k; null outside [0, Count()).
  ReferenceTarget* Id(int k) const;

 private:
  Kx::Types m_kind;
  bool m_current = false;
  KxObjectIdSet m_set;
};

// Sets a fit-point curve's closed flag from flag (any non-zero flag closes): the flag already set,
// Success with nothing recorded; closing a curve of fewer than three points, Failure with nothing
// changed; otherwise curve's undo record, closed := the flag, geometry invalidation, Success.
KX_API Kx::Status KxSetFitPointsClosed(KxReferenceable& curve, int32_t& closed, int flag, int pointCount);

// The new orders of the point edits, made from a list's ids as they stand (n places).

// The places from start on, in their cyclic order (start outside [0, n) counts as 0), after first when
// it is given (not null).
KX_API Tab<ReferenceTarget*> KxFitPointsFrom(const Tab<ReferenceTarget*>& ids, int start,
                                             ReferenceTarget* first = nullptr);
// The places with id inserted before place at, clamped into [0, n].
KX_API Tab<ReferenceTarget*> KxFitPointsWith(const Tab<ReferenceTarget*>& ids, int at, ReferenceTarget* id);
// The places without place index (0 <= index < n).
KX_API Tab<ReferenceTarget*> KxFitPointsWithout(const Tab<ReferenceTarget*>& ids, int index);
// The places in reverse order.
KX_API Tab<ReferenceTarget*> KxFitPointsReversed(const Tab<ReferenceTarget*>& ids);
