// Run-time typing through small test-only classes shaped like the library's hierarchy: the typeable
// part as a second base (so Cast must adjust the pointer), curve families with whole and trimmed
// classes, and a vertex kind that does not answer for one of its ancestors. Also class ids, the
// factory and the flag word.
#include <gtest/gtest.h>

#include <vector>

#include "core/Kx.h"
#include "core/KxBitFlags.h"
#include "core/KxClassIds.h"
#include "core/KxRuntimeTypeable.h"

namespace {

// Stands in for the referenceable first base, so the typeable part does not start the object.
struct FirstBase {
  // A virtual destructor gives this base its own table pointer, so it takes up the start of the
  // object and is not folded into the typeable base.
  virtual ~FirstBase() = default;
  // Distinct values, so that a read through a wrongly adjusted pointer is likely to show.
  long payload[3] = {1, 2, 3};
};

// The order of the bases matters: with the typeable part second, a pointer to it differs from a
// pointer to the object. Swapping them would make the cast test below meaningless.
class TestObject : public FirstBase, public KxRuntimeTypeable {
  KX_RUNTIME_TYPE(TestObject, KxRuntimeTypeable, Kx::KxObjectType)
};
class TestNamedObject : public TestObject {
  KX_RUNTIME_TYPE(TestNamedObject, TestObject, Kx::KxNamedObjectType)
};
class TestCurve : public TestNamedObject {
  KX_RUNTIME_TYPE(TestCurve, TestNamedObject, Kx::KxCurveType)
};
class TestBlendCurve : public TestCurve {
  KX_RUNTIME_TYPE(TestBlendCurve, TestCurve, Kx::KxBlendCurveType)
};
// This class and the trimmed one share a parent but not a line of descent, so each must refuse a
// cast to the other while both are found as blend curves.
class TestWholeBlendCurve : public TestBlendCurve {
  KX_RUNTIME_TYPE(TestWholeBlendCurve, TestBlendCurve, Kx::KxWholeBlendCurveType)
};
class TestTrimmedBlendCurve : public TestBlendCurve {
  KX_RUNTIME_TYPE(TestTrimmedBlendCurve, TestBlendCurve, Kx::KxTrimmedBlendCurveType)
};
class TestCV : public TestObject {
  KX_RUNTIME_TYPE(TestCV, TestObject, Kx::KxCVType)
};
class TestNonDependentCV : public TestCV {
  KX_RUNTIME_TYPE(TestNonDependentCV, TestCV, Kx::KxNonDependentCVType)
};
// Derives from the free vertex but must not be found by searches for free vertices.
class Test2dCV : public TestNonDependentCV {
  // This macro is used where IsKindOf is written by hand. The override below it answers for its
  // own code and then goes straight to TestCV, which skips the direct base and its code.
  KX_RUNTIME_TYPE_OWN_KIND(Test2dCV, Kx::Kx2dCVType)
  int IsKindOf(Kx::Types c) const override { return (c == kTypeCode || TestCV::IsKindOf(c)) ? 1 : 0; }
};
// A facade: the typeable part is its only base.
class TestUIReal : public KxRuntimeTypeable {
  KX_RUNTIME_TYPE(TestUIReal, KxRuntimeTypeable, Kx::KxUIRealType)
};

// One row of the typing table. The object is held as its typeable part, so the answers come
// through virtual calls and not from the static type. The refused kinds are chosen near the
// object's own: descendants, siblings or a skipped ancestor.
struct KindCase {
  const char* name;
  const KxRuntimeTypeable* object;
  Kx::Types type;
  std::vector<Kx::Types> kinds;     // answered with 1
  std::vector<Kx::Types> notKinds;  // answered with 0
};

// IsA and IsKindOf answer different questions. IsA accepts the exact code only, while IsKindOf
// also accepts the ancestors' codes. For the whole blend curve that is a chain of six codes, from
// its own down to the typeable root.
TEST(KxRuntimeTypeable, TypeIsAAndIsKindOfFollowTheAncestorChain) {
  // The table below stores plain pointers to these objects, so they have to outlive it.
  const TestObject object;
  const TestWholeBlendCurve whole;
  const TestTrimmedBlendCurve trimmed;
  const TestNonDependentCV cv;
  const Test2dCV cv2d;
  const TestUIReal facade;
  const std::vector<KindCase> cases = {
      {"object",
       &object,
       Kx::KxObjectType,
       {Kx::KxObjectType, Kx::KxRuntimeTypeableType},
       {Kx::KxNamedObjectType}},
      {"whole blend",
       &whole,
       Kx::KxWholeBlendCurveType,
       {Kx::KxWholeBlendCurveType, Kx::KxBlendCurveType, Kx::KxCurveType, Kx::KxNamedObjectType,
        Kx::KxObjectType, Kx::KxRuntimeTypeableType},
       {Kx::KxTrimmedBlendCurveType, Kx::KxSurfaceType, Kx::KxCVType}},
      {"trimmed blend",
       &trimmed,
       Kx::KxTrimmedBlendCurveType,
       {Kx::KxTrimmedBlendCurveType, Kx::KxBlendCurveType, Kx::KxCurveType},
       {Kx::KxWholeBlendCurveType}},
      {"free cv",
       &cv,
       Kx::KxNonDependentCVType,
       {Kx::KxNonDependentCVType, Kx::KxCVType, Kx::KxObjectType},
       {}},
      {"2d cv",
       &cv2d,
       Kx::Kx2dCVType,
       {Kx::Kx2dCVType, Kx::KxCVType, Kx::KxObjectType, Kx::KxRuntimeTypeableType},
       {Kx::KxNonDependentCVType}},
      {"facade", &facade, Kx::KxUIRealType, {Kx::KxUIRealType, Kx::KxRuntimeTypeableType}, {Kx::KxRealType}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.object->Type(), c.type);
    EXPECT_EQ(c.object->IsA(c.type), 1);
    // The root code is an ancestor of each object here but the exact type of none, so IsA must
    // deny it even where IsKindOf confirms it.
    EXPECT_EQ(c.object->IsA(Kx::KxRuntimeTypeableType), 0);
    for (Kx::Types k : c.kinds) EXPECT_EQ(c.object->IsKindOf(k), 1) << k;
    for (Kx::Types k : c.notKinds) EXPECT_EQ(c.object->IsKindOf(k), 0) << k;
  }
}

// A class that declares no type of its own inherits the root's answers. For it the root code is
// the exact type, so IsA gives 1 here, unlike for the classes in the table above.
TEST(KxRuntimeTypeable, BaseAnswersOnlyForCodeZero) {
  struct Plain : KxRuntimeTypeable {};
  const Plain plain;
  EXPECT_EQ(plain.Type(), Kx::KxRuntimeTypeableType);
  EXPECT_EQ(plain.IsA(Kx::KxRuntimeTypeableType), 1);
  EXPECT_EQ(plain.IsKindOf(Kx::KxRuntimeTypeableType), 1);
  EXPECT_EQ(plain.IsKindOf(Kx::KxObjectType), 0);
  EXPECT_EQ(KxRuntimeTypeable::Cast(&plain), &plain);
  EXPECT_EQ(KxRuntimeTypeable::Cast(nullptr), nullptr);
}

// Cast takes a pointer to the typeable part and has to return the start of the object. It works
// for the exact class and its ancestors, and gives null for a sibling, an unrelated class or a
// null argument.
TEST(KxRuntimeTypeable, CastAdjustsFromTheTypeablePartToTheObject) {
  TestWholeBlendCurve whole;
  const KxRuntimeTypeable* part = &whole;
  // Compared as void pointers on purpose: a typed comparison would first convert the object
  // pointer to the typeable base, and the two would then be equal whatever the layout.
  ASSERT_NE(static_cast<const void*>(part), static_cast<const void*>(&whole));
  EXPECT_EQ(TestWholeBlendCurve::Cast(part), &whole);
  EXPECT_EQ(TestBlendCurve::Cast(part), &whole);
  EXPECT_EQ(TestCurve::Cast(part), &whole);
  EXPECT_EQ(TestObject::Cast(part), &whole);
  EXPECT_EQ(TestTrimmedBlendCurve::Cast(part), nullptr);
  EXPECT_EQ(TestCV::Cast(part), nullptr);
  EXPECT_EQ(TestWholeBlendCurve::Cast(nullptr), nullptr);
  // The object's first base is intact behind the adjusted pointer.
  EXPECT_EQ(TestObject::Cast(part)->payload[2], 3);
}

// The 2d vertex is a TestNonDependentCV by C++ inheritance, and a dynamic_cast to that class would
// succeed. Cast goes by the answer of IsKindOf instead and finds nothing, while the search for the
// more general TestCV still succeeds.
TEST(KxRuntimeTypeable, TwoDimensionalVertexIsNotFoundAsFreeVertex) {
  Test2dCV cv2d;
  EXPECT_EQ(TestNonDependentCV::Cast(&cv2d), nullptr);
  EXPECT_EQ(TestCV::Cast(&cv2d), &cv2d);
  EXPECT_EQ(Test2dCV::Cast(&cv2d), &cv2d);
}

// The three codes of a family can be computed from its index k: 1300 + k for the family, 301 + k
// for the whole class and 2300 + k for the trimmed one. For blend curves k is 3, which gives 1303,
// 304 and 2303. The whole classes start at 301, not 300, so the offsets differ by more than round
// thousands.
TEST(KxTypes, CurveFamiliesNumberTheirWholeAndTrimmedClasses) {
  struct Family {
    int k;
    Kx::Types family, whole, trimmed;
  };
  const Family families[] = {
      {0, Kx::Kx25CVCurveType, Kx::Kx25WholeCVCurveType, Kx::Kx25TrimmedCVCurveType},
      {1, Kx::KxFitPointCurveType, Kx::KxWholeFitPointCurveType, Kx::KxTrimmedFitPointCurveType},
      {2, Kx::KxTransformCurveType, Kx::KxWholeTransformCurveType, Kx::KxTrimmedTransformCurveType},
      {3, Kx::KxBlendCurveType, Kx::KxWholeBlendCurveType, Kx::KxTrimmedBlendCurveType},
      {4, Kx::KxChamferCurveType, Kx::KxWholeChamferCurveType, Kx::KxTrimmedChamferCurveType},
      {5, Kx::KxFilletCurveType, Kx::KxWholeFilletCurveType, Kx::KxTrimmedFilletCurveType},
      {6, Kx::KxOffsetCurveType, Kx::KxWholeOffsetCurveType, Kx::KxTrimmedOffsetCurveType},
      {7, Kx::KxExternalCurveType, Kx::KxWholeExternalCurveType, Kx::KxTrimmedExternalCurveType},
      {8, Kx::KxMirrorCurveType, Kx::KxWholeMirrorCurveType, Kx::KxTrimmedMirrorCurveType},
      {9, Kx::KxSurfaceParameterCurveType, Kx::KxWholeSurfaceParameterCurveType,
       Kx::KxTrimmedSurfaceParameterCurveType},
      {10, Kx::KxNormalProjectCurveType, Kx::KxWholeNormalProjectCurveType,
       Kx::KxTrimmedNormalProjectCurveType},
      {11, Kx::KxProjectedCurveType, Kx::KxWholeProjectedCurveType, Kx::KxTrimmedProjectedCurveType},
      {12, Kx::KxSurfaceIntersectionCurveType, Kx::KxWholeSurfaceIntersectionCurveType,
       Kx::KxTrimmedSurfaceIntersectionCurveType},
      {13, Kx::Kx252dSurfaceCurveType, Kx::Kx25Whole2dSurfaceCurveType, Kx::Kx25Trimmed2dSurfaceCurveType},
      {14, Kx::KxSurfaceOffsetCurveType, Kx::KxWholeSurfaceOffsetCurveType,
       Kx::KxTrimmedSurfaceOffsetCurveType},
      {15, Kx::Kx25SurfaceFitPointCurveType, Kx::Kx25WholeSurfaceFitPointCurveType,
       Kx::Kx25TrimmedSurfaceFitPointCurveType},
      {16, Kx::KxCVCurveType, Kx::KxWholeCVCurveType, Kx::KxTrimmedCVCurveType},
      {17, Kx::Kx2dSurfaceCurveType, Kx::KxWhole2dSurfaceCurveType, Kx::KxTrimmed2dSurfaceCurveType},
      {18, Kx::KxSurfaceFitPointCurveType, Kx::KxWholeSurfaceFitPointCurveType,
       Kx::KxTrimmedSurfaceFitPointCurveType},
      {19, Kx::KxSurfaceEdgeCurveType, Kx::KxWholeSurfaceEdgeCurveType, Kx::KxTrimmedSurfaceEdgeCurveType},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.k);
    EXPECT_EQ(f.family, 1300 + f.k);
    EXPECT_EQ(f.whole, 301 + f.k);
    EXPECT_EQ(f.trimmed, 2300 + f.k);
  }
}

// The second half of a class id is the type code plus 0x1DEB05C2, and the first half is the same
// for all these classes. The whole CV curve has code 317, or 0x13D, which gives 0x1DEB06FF.
// Renumbering a type code would therefore change its class id as well.
TEST(KxClassIds, SecondHalfExceedsTheTypeCodeByOneConstant) {
  struct IdCase {
    Kx::Types code;
    uint32_t second;
  };
  const IdCase cases[] = {
      {Kx::KxRealType, 0x1DEB05CDu},
      {Kx::KxMasterControlType, 0x1DEB05CAu},
      {Kx::KxWholeCVCurveType, 0x1DEB06FFu},
      {Kx::KxUIRealType, 0x1DEB2CDDu},
      {Kx::Kx25NonDependentCVType, 0x1DEB0627u},
      {Kx::Kx25TrimmedSurfaceFitPointCurveType, 0x1DEB0ECDu},
  };
  for (const IdCase& c : cases) {
    EXPECT_EQ(KxClassIdOf(c.code), HostClassId(0x91919191u, c.second)) << c.code;
  }
  EXPECT_EQ(kKxSuperClassId, 16u);
  // The model and the two restore records have first halves of their own, so their ids cannot
  // coincide with one computed from a type code.
  EXPECT_EQ(kKxModelClassId, HostClassId(0x26F80B86u, 0x1DEB05C7u));
  EXPECT_EQ(kKxDefaultRestoreClassId, HostClassId(0x39D4619Eu, 0x27555F60u));
  EXPECT_EQ(kKxHoldInMemoryRestoreClassId, HostClassId(0x30220FE0u, 0x3B151255u));
}

// The factory is deliberately narrow: two codes give a new object of exactly that type, and the
// others listed give null, so a caller has to test the result before using it.
TEST(KxFactory, MakesTheTwoVertexKindsAndNothingElse) {
  for (Kx::Types code : {Kx::KxNonDependentCVType, Kx::KxNonDependentCVLiteType}) {
    KxRuntimeTypeable* made = Kx::Factory(code);
    ASSERT_NE(made, nullptr) << code;
    EXPECT_EQ(made->Type(), code);
    // The caller owns what the factory returns and deletes it through the typeable base.
    delete made;
  }
  // Concrete classes of every other kind are made by their loading registration only.
  for (Kx::Types code : {Kx::Kx2dCVType,
                         Kx::KxRealType,
                         Kx::KxTransformType,
                         Kx::KxRayType,
                         Kx::KxMasterControlType,
                         Kx::KxNonDependentPointType,
                         Kx::KxCurveCurveIntersectionPointType,
                         Kx::KxCurveParameterPointType,
                         Kx::KxPointOffsetPointType,
                         Kx::KxWholeFitPointCurveType,
                         Kx::KxTrimmedFitPointCurveType,
                         Kx::KxWholeTransformCurveType,
                         Kx::KxTrimmedTransformCurveType,
                         Kx::KxWholeBlendCurveType,
                         Kx::KxTrimmedBlendCurveType,
                         Kx::KxWholeChamferCurveType,
                         Kx::KxTrimmedChamferCurveType,
                         Kx::KxWholeFilletCurveType,
                         Kx::KxTrimmedFilletCurveType,
                         Kx::KxWholeOffsetCurveType,
                         Kx::KxTrimmedOffsetCurveType,
                         Kx::KxWholeMirrorCurveType,
                         Kx::KxTrimmedMirrorCurveType,
                         Kx::KxExternalModelType,
                         Kx::KxWholeExternalCurveType,
                         Kx::KxTrimmedExternalCurveType,
                         Kx::KxExternalSurfaceType,
                         Kx::KxWholeCVCurveType,
                         Kx::KxTrimmedCVCurveType,
                         Kx::KxCurveType,
                         Kx::KxRuntimeTypeableType,
                         static_cast<Kx::Types>(-1),
                         static_cast<Kx::Types>(99999)}) {
    // The list also holds a general kind, the root code and two values that name no type, -1 and
    // 99999. They must give null just like the concrete classes.
    EXPECT_EQ(Kx::Factory(code), nullptr) << code;
  }
}

// The bit number wraps around for values above 31 and for negative ones, so different numbers can
// name the same flag: 4 and 36, or 5 and 37.
TEST(KxBitFlags, BitsAreTakenModulo32) {
  KxBitFlags flags;
  EXPECT_EQ(flags.Word(), 0u);
  flags.SetBit(KxBitFlags::kVisible, TRUE);
  flags.SetBit(KxBitFlags::kRenderable, 7);  // any non-zero sets
  // Bits 4 and 5 together are 0x10 + 0x20 = 0x30. The value 7 passed above sets its own bit only
  // and does not spill into the neighbours.
  EXPECT_EQ(flags.Word(), 0x30u);
  EXPECT_EQ(flags.GetBit(36), 1);  // 36 mod 32 = 4
  flags.SetBit(-1, TRUE);          // -1 mod 32 = 31
  EXPECT_EQ(flags.GetBit(31), 1);
  EXPECT_EQ(flags.Word(), 0x80000030u);
  // 37 mod 32 is 5, so this clears the renderable bit. Bits 4 and 31 must survive, which leaves
  // the word at 0x80000010.
  flags.SetBit(37, FALSE);
  EXPECT_EQ(flags.GetBit(KxBitFlags::kRenderable), 0);
  EXPECT_EQ(flags.GetBit(KxBitFlags::kVisible), 1);
  EXPECT_EQ(flags.GetBit(KxBitFlags::kFused), 0);
}

}  // namespace
