// KxModelTeardown: the chain of models being destroyed, innermost first.
#include "core/KxModelTeardown.h"

namespace {

const KxModelTeardown* g_innermost = nullptr;

}  // namespace

KxModelTeardown::KxModelTeardown(const KxModel* model) : m_model(model), m_outer(g_innermost) {
  g_innermost = this;
}

// Markers must end in the reverse order of their construction, since the outer one simply becomes
// innermost again.
KxModelTeardown::~KxModelTeardown() { g_innermost = m_outer; }

bool KxModelTeardown::IsRunning(const KxModel* model) {
  if (model == nullptr) return false;
  // Outer models count too, so the whole chain is walked.
  for (const KxModelTeardown* t = g_innermost; t != nullptr; t = t->m_outer)
    if (t->m_model == model) return true;
  return false;
}
