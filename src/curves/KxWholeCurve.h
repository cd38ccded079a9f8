// KxWholeCurve<Family, Trimmed>: what the whole class of every curve family shares: it can be trimmed.
// A whole class holds its family's inputs and data and builds the geometry; it derives from
// KxWholeCurve<its family class, its family's trimmed class> and inherits the family class's
// constructors through it.
//
// A family is three classes: the abstract family class on KxCurve (a constructor taking the model and
// a registration code, a loading and a copy constructor, the family's facade from UIObject, and the
// family's own operations), the whole class on KxWholeCurve, and the trimmed class on KxTrimmedCurve,
// which hands every family operation on to its input.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"

template <class Family, class Trimmed>
class KX_API KxWholeCurve : public Family {
 public:
  using Family::Family;

  // Makes a trimmed curve of the family on this curve, cut by generator and named like this curve,
  // puts it in this curve's place through the model and returns it. Null, nothing changed, without a
  // model, for a curve the model does not list, or without a generator.
  KxCurve* SetCurveTrimPointGenerator(ReferenceTarget* generator) override {
    if (!KxTrimmedCurveCore::CanTrim(*this, generator)) return nullptr;
    return this->TrimWith(new Trimmed(this->Model(), this), generator);
  }
};
