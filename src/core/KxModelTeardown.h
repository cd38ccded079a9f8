// KxModelTeardown: marks a model while its destructor kills its objects. Links between objects that are
// not host references (owner sets) may then name objects already freed, so code that follows such
// links asks IsRunning first and tells nobody. The library runs on one thread; models being destroyed
// nest at most as deep as a destructor destroys another model.
#pragma once

#include "core/KxExport.h"

class KxModel;

class KX_API KxModelTeardown {
 public:
  explicit KxModelTeardown(const KxModel* model);
  ~KxModelTeardown();
  KxModelTeardown(const KxModelTeardown&) = delete;
  KxModelTeardown& operator=(const KxModelTeardown&) = delete;

  // Whether model is being destroyed; false for null.
  static bool IsRunning(const KxModel* model);

 private:
  const KxModel* m_model;
  const KxModelTeardown* m_outer;
};
