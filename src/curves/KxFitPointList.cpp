// The fit-point curves' shared list rules: the editable-point set's look-up, the closing rule and the
// new orders of the point edits.
#include "curves/KxFitPointList.h"

#include "core/KxReferenceable.h"

namespace {

// Editable-point sets index themselves from this size on, so rebuilding one stays linear.
constexpr int kEditableHashThreshold = 32;

}  // namespace

KxEditablePointSet::KxEditablePointSet(Kx::Types kind) : m_kind(kind), m_set(kEditableHashThreshold) {}

ReferenceTarget* KxEditablePointSet::Id(int k) const {
  return k >= 0 && k < m_set.Count() ? m_set.GetIdByIndex(k) : nullptr;
}

Kx::Status KxSetFitPointsClosed(KxReferenceable& curve, int32_t& closed, int flag, int pointCount) {
  const int32_t wanted = flag != 0 ? 1 : 0;
  if (wanted == (closed != 0 ? 1 : 0)) return Kx::Success;
  if (wanted == 1 && pointCount < 3) return Kx::Failure;
  curve.HoldForUndo(0, 0);
  closed = wanted;
  curve.InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

Tab<ReferenceTarget*> KxFitPointsFrom(const Tab<ReferenceTarget*>& ids, int start, ReferenceTarget* first) {
  const int n = ids.Count();
  if (start < 0 || start >= n) start = 0;
  Tab<ReferenceTarget*> order;
  if (first != nullptr) order.Append(1, &first);
  for (int j = 0; j < n; ++j) order.Append(1, &ids[(start + j) % n]);
  return order;
}

Tab<ReferenceTarget*> KxFitPointsWith(const Tab<ReferenceTarget*>& ids, int at, ReferenceTarget* id) {
  const int n = ids.Count();
  Tab<ReferenceTarget*> order(ids);
  order.Insert(at < 0 ? 0 : (at > n ? n : at), 1, &id);
  return order;
}

Tab<ReferenceTarget*> KxFitPointsWithout(const Tab<ReferenceTarget*>& ids, int index) {
  Tab<ReferenceTarget*> order(ids);
  order.Delete(index, 1);
  return order;
}

Tab<ReferenceTarget*> KxFitPointsReversed(const Tab<ReferenceTarget*>& ids) {
  Tab<ReferenceTarget*> order;
  for (int j = ids.Count() - 1; j >= 0; --j) order.Append(1, &ids[j]);
  return order;
}
