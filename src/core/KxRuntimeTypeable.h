// KxRuntimeTypeable: the library's own run-time typing by Kx::Types codes, independent of the
// language's type information and of host class ids. Every model object has it as its second base
// (after KxReferenceable), every facade as its only base. Also the helpers that give a class its
// Type/IsA/IsKindOf/Cast members in one line.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"

class KX_API KxRuntimeTypeable {
 public:
  static constexpr Kx::Types kTypeCode = Kx::KxRuntimeTypeableType;

  virtual ~KxRuntimeTypeable() = default;
  // 1 exactly when code is this object's own class code.
  virtual int IsA(Kx::Types code) const { return code == kTypeCode ? 1 : 0; }
  // 1 when code is the own class code or that of an ancestor (0 answers 1 for every object).
  virtual int IsKindOf(Kx::Types code) const { return code == kTypeCode ? 1 : 0; }
  // The own class code.
  virtual Kx::Types Type() const { return kTypeCode; }

  // p itself (every typeable is kind 0); null for null.
  static KxRuntimeTypeable* Cast(const KxRuntimeTypeable* p) { return const_cast<KxRuntimeTypeable*>(p); }

 protected:
  KxRuntimeTypeable() = default;
  KxRuntimeTypeable(const KxRuntimeTypeable&) = default;
  KxRuntimeTypeable& operator=(const KxRuntimeTypeable&) = default;
};

// The object of class T whose typeable part p is, when p is of kind T::kTypeCode; else null. The cast
// adjusts the pointer back to the start of T when the typeable part is not T's first base.
template <class T>
T* KxTypeableCast(const KxRuntimeTypeable* p) {
  if (p == nullptr || !p->IsKindOf(T::kTypeCode)) return nullptr;
  return static_cast<T*>(const_cast<KxRuntimeTypeable*>(p));
}

// Declares, inside class Class (direct base Base on the typeable side, code code), the typing
// members: kTypeCode, Type, IsA, IsKindOf (own code or Base's answer) and static Cast. Leaves the
// class body in public access.
#define KX_RUNTIME_TYPE(Class, Base, code)                                                           \
 public:                                                                                             \
  static constexpr Kx::Types kTypeCode = code;                                                       \
  Kx::Types Type() const override { return kTypeCode; }                                              \
  int IsA(Kx::Types c) const override { return c == kTypeCode ? 1 : 0; }                             \
  int IsKindOf(Kx::Types c) const override { return (c == kTypeCode || Base::IsKindOf(c)) ? 1 : 0; } \
  static Class* Cast(const KxRuntimeTypeable* p) { return KxTypeableCast<Class>(p); }

// As KX_RUNTIME_TYPE, for a class that answers IsKindOf itself (one that does not answer for one of
// its ancestors): it declares everything but IsKindOf.
#define KX_RUNTIME_TYPE_OWN_KIND(Class, code)                            \
 public:                                                                 \
  static constexpr Kx::Types kTypeCode = code;                           \
  Kx::Types Type() const override { return kTypeCode; }                  \
  int IsA(Kx::Types c) const override { return c == kTypeCode ? 1 : 0; } \
  static Class* Cast(const KxRuntimeTypeable* p) { return KxTypeableCast<Class>(p); }
