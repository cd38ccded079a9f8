// WnExternalObject: the client's object that stands for another model placed in this one. The client
// derives from it and keeps the other KxModel and the placement; an external-model link
// (KxExternalModel) references it in its slot 0 and asks it for three things only: the model it holds
// at a time, the placement matrix at a time, and the validity interval of what it last answered.
//
// The link hears of changes through the host's references: the client's object is expected to
// reference the model it holds, so that every change of that model travels on to the link and its
// proxies.
#pragma once

#include "core/KxExport.h"
#include "host/Interval.h"
#include "host/Matrix3.h"
#include "host/Reference.h"

class KxModel;

class KX_API WnExternalObject : public ReferenceTarget {
 public:
  WnExternalObject() = default;
  ~WnExternalObject() override;

  // The model held at t; null when the object holds none. May update the held validity.
  virtual KxModel* GetModel(int t) = 0;
  // The placement of the held model at t (host row-vector matrix), owned by the object; null when it
  // has none (the link then places by the identity).
  virtual Matrix3* GetMatrix(int t) = 0;

  // The validity of what the object holds, read after its model was asked for at a time.
  const Interval& Validity() const { return m_validity; }

 protected:
  Interval m_validity = InfiniteTimeInterval;
};
