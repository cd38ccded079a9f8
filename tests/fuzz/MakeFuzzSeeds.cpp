// Writes the seed corpus of every fuzz target into <folder>/<target name>/: small scenes of FuzzNodes
// and of the library's classes, a saved record of every kernel kind and id record, each library class's
// chunk data behind its selector byte, and each class's state snapshot in the undo target's byte form.
// The inputs of faults found earlier are copied into the corpus by hand (see corpus/README.md).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FuzzNode.h"
#include "FuzzSupport.h"
#include "core/KxCurveApprox.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "core/KxObjectIdArrayArray.h"
#include "core/KxObjectIdSet.h"
#include "core/KxSurfaceApprox.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoISave.h"
#include "core/KxZqCurveApprox.h"
#include "curves/KxWholeCVCurve.h"
#include "host/AnimateMode.h"
#include "host/ChunkStream.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "host/SetXFormPacket.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveEndId.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "kernel/ZqTextureSurface.h"
#include "kernel/ZqTrimmedCurve.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "surfaces/Kx1RailSweepSurface.h"
#include "surfaces/Kx2RailSweepSurface.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxExtrudeSurface.h"
#include "surfaces/KxFitPointSurface.h"
#include "surfaces/KxLatheSurface.h"
#include "surfaces/KxMirrorSurface.h"
#include "surfaces/KxMultiTrimmedSurface.h"
#include "surfaces/KxNSidedBlendSurface.h"
#include "surfaces/KxOffsetSurface.h"
#include "surfaces/KxRuledSurface.h"
#include "surfaces/KxTransformSurface.h"
#include "surfaces/KxULoftSurface.h"
#include "surfaces/KxUVLoftSurface.h"

namespace {

// Every seed path starts with this folder. main sets it from the command line before the first
// seed function runs.
std::string g_root;
// Fail clears this and nothing sets it back, so one bad seed makes main return 1 while the seeds
// after it are still attempted.
bool g_ok = true;

// Writes one seed to g_root/target/name, so "scene-reader" and "single" give the file
// scene-reader/single under the corpus folder. Existing folders are accepted and a file of the
// same name is replaced, which lets the program run again over an old corpus.
void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string dir = g_root + "/" + target;
  std::filesystem::create_directories(dir);
  // Binary mode keeps the bytes as they are; text mode on Windows would turn a 0x0A byte into two.
  // The stream is a temporary, so the file is flushed and closed at the end of this statement.
  std::ofstream(dir + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns void so that void callers can report and leave in one statement, as in "return
// Fail(...)".
void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  g_ok = false;
}

// Builds a scene, holds its root and saves it into memory first; the file is written after the
// save has succeeded, so a failed save leaves no partial seed behind. The builder hands over a
// bare root pointer, and the holder references it before the save begins.
void PutScene(const std::string& target, const std::string& name,
              const std::function<ReferenceTarget*()>& build) {
  ReferenceHolder holder;
  ReferenceTarget* root = build();
  holder.Add(root);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!SceneFile::Save(root, bytes, {}, &error)) return Fail(name + ": " + error);
  Put(target, name, bytes);
}

// Callers give the nodes of one scene different values, 10 to 13 in "shared" for instance, so that
// they can be told apart after a load.
fuzz::FuzzNode* Node(uint32_t kind, int32_t value) {
  auto* n = new fuzz::FuzzNode(kind);
  n->value = value;
  return n;
}

void SceneReaderSeeds() {
  const std::string t = "scene-reader";
  PutScene(t, "single", [] { return Node(1, 1); });
  // Four nodes joined by five references: root reaches a through slots 0 and 3, and both a and b
  // reach c. The seed therefore needs a reader that resolves repeated references to one node.
  PutScene(t, "shared", [] {
    auto* root = Node(1, 10);
    auto* a = Node(1, 11);
    auto* b = Node(3, 12);
    auto* c = Node(1, 13);
    root->ReplaceReference(0, a);
    // Slot 1 is skipped, which leaves an empty slot between filled ones.
    root->ReplaceReference(2, b);
    root->ReplaceReference(3, a);
    a->ReplaceReference(0, c);
    b->ReplaceReference(1, c);
    // Back pointers are assigned directly and not through ReplaceReference. As a reference, c to
    // root would close the loop root, a, c, root; here the reference graph stays free of cycles.
    c->backPtr = root;
    a->backPtr = b;
    // Root and c tie at order 5 while b has 3, so the seed covers both equal and different orders.
    // The late order 4 on c falls between them.
    root->callbackOrder = 5;
    b->callbackOrder = 3;
    c->callbackOrder = 5;
    c->lateOrder = 4;
    return root;
  });
  // The kind 2 node is the root here and has slots 0 and 1 filled; in the next seed a kind 2 node
  // sits one level down, below a kind 1 root.
  PutScene(t, "shift", [] {
    auto* root = Node(2, 20);
    root->ReplaceReference(0, Node(1, 21));
    root->ReplaceReference(1, Node(1, 22));
    root->callbackOrder = 5;
    return root;
  });
  PutScene(t, "shift_then_throw", [] {
    auto* root = Node(1, 50);
    auto* a = Node(2, 51);
    root->ReplaceReference(0, a);
    a->ReplaceReference(0, Node(1, 52));
    // The throwing order is on the child, while its parent keeps the plain order 5 and a late
    // order of 100, so one scene mixes a throwing callback with ordinary ones.
    a->callbackOrder = fuzz::kThrowingOrder;
    root->callbackOrder = 5;
    root->lateOrder = 100;
    return root;
  });
  PutScene(t, "payload_nest", [] {
    auto* root = Node(1, 30);
    root->payload = {1.0, 2.5, -3.0};
    // A shallow nesting of 5 on the root, which also carries the payload, and a deep one of 61 on
    // the child, which has none.
    root->nestDepth = 5;
    auto* child = Node(3, 31);
    child->nestDepth = 61;
    root->ReplaceReference(0, child);
    return root;
  });
}

// A model holding one object of every loadable class, with keys on the real and the transform.
KxModel* FullModel() {
  auto* model = new KxModel();
  // The start value 2.0 and the keyed values 3.0 and 1.0 below all lie within the bounds 0 to 10.
  auto* real = new KxReal(model, L"Radius", 2.0, 1, KxBounds(KxBoundsClosed, 0, 10));
  auto* transform = new KxTransform(model, L"Placement", MakeIdentityPacket());
  // The pointer is dropped on purpose: the object belongs to the model's list, where
  // ObjectChunkSeeds finds it again by its type through FindOf.
  new KxRay(model, L"Axis", TqGeRay3d(), MakeIdentityPacket(), TqGeMatrix3d());
  auto* cv = new KxNonDependentCV(model, ZqControlVertex(1, 2, 3, 1));
  new KxNonDependentCVLite(model, ZqControlVertex(4, 5, 6, 0.5));
  // Animate mode is a global switch. It is on while the values at times 10 to 30 are set, so that
  // they become keys, and must be off again before returning, or values set by later builders
  // would be keyed too.
  SetAnimateMode(true);
  real->SetReal(10, 3.0);
  real->SetReal(20, 1.0);
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(1, 2, 3));
  transform->SetTransform(15, MakeAssignPacket(KxTransform::OvrexMat(m)));
  cv->SetCV(30, ZqControlVertex(0, 0, 1, 1));
  SetAnimateMode(false);
  return model;
}

// Two fit-point surfaces sharing a row of points: an open 4 x 3 one and one closed in U whose row 0 is
// the open one's last row.
KxModel* FitPointSurfaceModel() {
  auto* model = new KxModel();
  // The 0.3 * i * j term twists the sheet: height stays 0 along i = 0 and j = 0 and reaches 1.8 at
  // i = 3, j = 2, where the point is (6, 3, 1.8).
  TqArray<TqGePoint3d> positions;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) positions.append(TqGePoint3d(2.0 * i, 1.5 * j, 0.3 * i * j));
  auto* open = new KxFitPointSurface(model, 4, 3, positions);
  KxObjectIdArray ids;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      // Row 0 keeps the ids of the open surface's points, which is what makes the two surfaces
      // share them. Later rows replace the id with that of a new point: row 1 lies at x = 7 and
      // height 2, row 2 at x = 8 and height 0, row 3 at x = 9 and height 2.
      ReferenceTarget* id = open->PointIdAt(3, j);
      if (i > 0)
        id = (new KxNonDependentPoint(model, TqGePoint3d(6.0 + i, 1.5 * j, 2.0 * (i % 2))))->ObjectId();
      // The index i + j * 4 runs through 0 to 11 without a gap or a repeat; i = 1, j = 2 gives 9.
      ids.Set(i + j * 4, id);
    }
  auto* closed = new KxFitPointSurface(model, 4, 3, ids);
  closed->SetClosedInU(1);
  return model;
}

// A chain of two trims and a multi-trimmed surface on CV surfaces; the generators are plain CV curves,
// which answer no trim curve, so the trimmed surfaces load, display their whole surfaces and delete.
KxModel* TrimmedSurfacesModel() {
  auto* model = new KxModel();
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    // One control vertex, at i = 1 and j = 2, is raised to 0.5; the other fifteen lie in the plane
    // z = 0.
    for (int j = 0; j < 4; ++j) rows[i].emplace_back(i, j, (i == 1 && j == 2) ? 0.5 : 0.0);
    // The row pointer is taken once the row is full, because another emplace_back could move its
    // storage. The outer vector has its four rows from the start and does not grow either.
    ptrs.push_back(rows[i].data());
  }
  // Four control vertices of order 4 need 4 + 4 = 8 knots. With no inner knots the patch is a
  // single cubic span in each direction.
  const double k[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* patch = nullptr;
  const int built =
      ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, k, k, 0, 0, patch);
  if (built != ZqI::eOk) return model;
  // The created surface belongs to this function, which frees it on return; the model's surfaces
  // are built from it before that.
  std::unique_ptr<ZqSurface> owned(patch);
  // Makes a straight degree 1 curve in the model: two control vertices of order 2 need 2 + 2 = 4
  // knots. The curves it makes share the name "Cut".
  const auto line = [&](double x0, double y0, double x1, double y1) {
    const ZqControlVertex cvs[2] = {{x0, y0, 0, 1}, {x1, y1, 0, 1}};
    const double knots[4] = {0, 0, 1, 1};
    auto* curve = new KxWholeCVCurve(model, ZqCVCurve(1, 2, cvs, 4, knots, false));
    curve->SetName(L"Cut");
    return curve;
  };
  auto* whole = new KxCVSurface(model, *patch);
  whole->SetName(L"Chain");
  ReferenceTarget* made = nullptr;
  // The first cut runs along x = 1 and the second along y = 2, both from 0 to 3. Each spans the
  // full extent of the patch, and they cross at (1, 2).
  model->UnTrimReplaceSurface(whole, line(1, 0, 1, 3), made);
  model->UnTrimReplaceSurface(whole, line(0, 2, 3, 2), made);
  auto* base = new KxCVSurface(model, *patch);
  base->SetName(L"Multi");
  auto* multi = new KxMultiTrimmedSurface(model, base);
  // The two generators meet at (2.5, 0.5) and form an open corner, not a closed loop.
  multi->AppendTrimCurveGenerator(line(0.5, 0.5, 2.5, 0.5));
  multi->AppendTrimCurveGenerator(line(2.5, 0.5, 2.5, 2.5));
  multi->SetTrimType(Kx::TrimKeepOther);
  return model;
}

// Circles of radius r about the z axis at height z, on [0, 1].
ZqCVCurve Circle(double r, double z) {
  // The weight is the cosine of 45 degrees, which a rational quadratic needs to trace an exact
  // quarter circle. For r = 1 the middle of the first arc has x = (1 + 2w) / (2 + 2w) = 0.7071,
  // which is on the circle.
  const double w = 0.70710678118654752;
  // Vertices on the circle alternate with corners of the square around it. The first and last
  // coincide, which closes the curve in space although it is built from clamped knots.
  const ZqControlVertex cvs[9] = {{r, 0, z, 1},   {r, r, z, w},  {0, r, z, 1},  {-r, r, z, w}, {-r, 0, z, 1},
                                  {-r, -r, z, w}, {0, -r, z, 1}, {r, -r, z, w}, {r, 0, z, 1}};
  // Nine vertices of order 3 need 12 knots. The doubled inner knots give each quarter its own
  // span, so parameter 0.25 is the point (0, r, z).
  const double knots[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  return ZqCVCurve(2, 9, cvs, 12, knots, false);
}

// A model with a U-loft through three circles (attributes and switches set), a UV-loft on a network
// of lines crossing on a grid, an N-sided blend of a surface edge and three lines, and one-rail and
// two-rail sweeps.
KxModel* LoftModel() {
  auto* model = new KxModel();
  auto* loft = new KxULoftSurface(model);
  // Gives radii 1, 1.5 and 2 at heights 0, 2 and 4.
  for (int k = 0; k < 3; ++k) loft->AppendCurve(new KxWholeCVCurve(model, Circle(1.0 + 0.5 * k, 2.0 * k)));
  // The reverse flag and start parameter are set by curve index, so these calls must follow the
  // appends above.
  loft->SetReverseFlag(1, 1);
  loft->SetInputStartParameter(2, 0.25);
  loft->SetCurveTension(0, 0, 1.5);
  loft->SetCloseLoft(1);
  auto* network = new KxUVLoftSurface(model);
  auto line = [](double x0, double y0, double x1, double y1) {
    const ZqControlVertex cvs[2] = {{x0, y0, 0, 1}, {x1, y1, 0, 1}};
    const double knots[4] = {0, 0, 1, 1};
    return ZqCVCurve(1, 2, cvs, 4, knots, false);
  };
  for (int k = 0; k < 3; ++k) network->AppendUCurve(new KxWholeCVCurve(model, line(k, 0, k, 2)));
  for (int k = 0; k < 3; ++k) network->AppendVCurve(new KxWholeCVCurve(model, line(0, k, 2, k)));
  // An N-sided blend of a flat CV surface's v-low edge and three lines closing the chain below it.
  std::vector<ZqControlVertex> cvs;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) cvs.emplace_back(i, j, 0.0);
  }
  std::vector<const ZqControlVertex*> rows;
  // Pointers into the flat array are taken after all 16 vertices are in it, since growth would
  // move them. Row i starts at element 4 * i.
  for (int i = 0; i < 4; ++i) rows.push_back(cvs.data() + 4 * i);
  const double k4[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* flat = nullptr;
  // On failure the seed is still written, with the two lofts built so far, but Fail makes the
  // program return 1.
  if (ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, rows.data(), 4, 4, 8, 8, k4, k4, 0, 0, flat) !=
      ZqI::eOk) {
    Fail("lofts: no flat surface");
    return model;
  }
  auto* base = new KxCVSurface(model, *flat);
  delete flat;
  auto* blend = new KxNSidedBlendSurface(model);
  // The order of the appends follows the outline: the lines go (3, 0), (3, -3), (0, -3), (0, 0),
  // each starting where the one before ended, and close a square on the surface's edge along y =
  // 0.
  blend->AppendCurve(base, ZqSurfaceEdgeId(ZqSurfaceEdgeId::kVLow));
  blend->AppendCurve(new KxWholeCVCurve(model, line(3, 0, 3, -3)));
  blend->AppendCurve(new KxWholeCVCurve(model, line(3, -3, 0, -3)));
  blend->AppendCurve(new KxWholeCVCurve(model, line(0, -3, 0, 0)));
  // A two-rail sweep of two sections between parallel lines, snapped.
  auto* sweep = new Kx2RailSweepSurface(model);
  sweep->SetInputRailCurve(0, new KxWholeCVCurve(model, line(10, 0, 10, 8)));
  sweep->SetInputRailCurve(1, new KxWholeCVCurve(model, line(14, 0, 14, 8)));
  // Both sections span x = 10 to 14, so their ends lie on the rails: the first at y = 0 and y = 1,
  // the second at y = 5 and y = 4.
  sweep->AppendCurve(new KxWholeCVCurve(model, line(10, 0, 14, 1)));
  sweep->AppendCurve(new KxWholeCVCurve(model, line(10, 5, 14, 4)));
  sweep->SetReverseFlag(1, 1);
  sweep->SetInputStartParameter(0, 0.5);
  sweep->SetSnapCurves(1);
  // A one-rail up-vector sweep of a circle and a line along a line.
  auto* oneRail = new Kx1RailSweepSurface(model);
  // The rail runs along x = 20, while the two sections are circles of radius 1 and 2 around the
  // origin, so the sections do not start out on the rail.
  oneRail->SetInputRailCurve(new KxWholeCVCurve(model, line(20, 0, 20, 10)));
  oneRail->AppendCurve(new KxWholeCVCurve(model, Circle(1.0, 0.0)));
  oneRail->AppendCurve(new KxWholeCVCurve(model, Circle(2.0, 0.0)));
  oneRail->SetUpVector(1);
  oneRail->SetInputStartParameter(1, 0.5);
  return model;
}

// A model holding a surface of every dependent kind on a CV surface and two CV curves, with animated
// parameters and settings off their defaults. The wiggle sheet stays out: made free (when one of its
// parameters is deleted) it is a grid of 51 x 51 vertices, past the target's deletion bound.
KxModel* DependentSurfacesModel() {
  auto* model = new KxModel();
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    // The height depends on i + j alone, so it is constant along diagonals and the surface is
    // wavy: 0 at the corner (0, 0) and about 0.27 at (1, 1).
    for (int j = 0; j < 4; ++j) rows[i].emplace_back(i, j, 0.3 * std::sin(i + j), 1.0);
    ptrs.push_back(rows[i].data());
  }
  const double k8[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZqSurface* patch = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, k8, k8, 0, 0, patch);
  std::unique_ptr<ZqSurface> keep(patch);
  auto* base = new KxCVSurface(model, *patch);
  const double w = 0.70710678118654752;
  const ZqControlVertex circle[9] = {{1, 0, 0, 1},  {1, 1, 0, w},  {0, 1, 0, 1},
                                     {-1, 1, 0, w}, {-1, 0, 0, 1}, {-1, -1, 0, w},
                                     {0, -1, 0, 1}, {1, -1, 0, w}, {1, 0, 0, 1}};
  const double k12[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  auto* ring = new KxWholeCVCurve(model, ZqCVCurve(2, 9, circle, 12, k12, false));
  // The profile stays in the plane y = 0 with x between 2 and 3, clear of the z axis. Being cubic
  // with four vertices, it can use the patch's eight knots.
  const ZqControlVertex arch[4] = {{2, 0, 0, 1}, {3, 0, 1, 1}, {2.5, 0, 2, 1}, {3, 0, 3, 1}};
  auto* profile = new KxWholeCVCurve(model, ZqCVCurve(3, 4, arch, 8, k8, false));
  auto* offset = new KxOffsetSurface(model, base, 0.1);
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(1, 2, 3));
  new KxTransformSurface(model, base, MakeAssignPacket(KxTransform::OvrexMat(m)));
  // The mirror is built on the offset surface and not on the base, so one dependent surface hangs
  // on another and the offset has to exist first.
  new KxMirrorSurface(model, offset, MakeIdentityPacket(), KxMirrorZX, 0.5);
  auto* extrude = new KxExtrudeSurface(model, ring, 2.0f);
  extrude->SetInputStartParameter(0.25);
  auto* lathe = new KxLatheSurface(model, profile, 270.0f, MakeIdentityPacket(), TqGeMatrix3d());
  lathe->SetInputStartParameter(0.5);
  // The profile also feeds the lathe and the ring also feeds the extrusion, so each curve has two
  // dependent surfaces.
  auto* ruled = new KxRuledSurface(model, profile, ring);
  ruled->SetReverseInputDirection(1, 1);
  ruled->SetInputStartParameter(1, 0.75);
  SetAnimateMode(true);
  // The offset distance and the lathe angle are KxReal objects of their own, reached through their
  // ids, so they are keyed directly: the offset goes from 0.1 to a key of 0.3, the angle from 270
  // to a key of 120.
  dynamic_cast<KxReal*>(offset->GetOffsetId())->SetReal(20, 0.3);
  dynamic_cast<KxReal*>(lathe->GetAngleId())->SetReal(30, 120.0);
  SetAnimateMode(false);
  return model;
}

// The first five scenes have a model as root. The last three save a parameter object built with a
// null model, so a load meets it as the root with no model around it.
void SceneClassSeeds() {
  const std::string t = "scene-classes";
  PutScene(t, "lofts", [] { return LoftModel(); });
  PutScene(t, "model", [] { return FullModel(); });
  PutScene(t, "fit_point_surfaces", [] { return FitPointSurfaceModel(); });
  PutScene(t, "dependent_surfaces", [] { return DependentSurfacesModel(); });
  PutScene(t, "trimmed-surfaces", [] { return TrimmedSurfacesModel(); });
  PutScene(t, "real", [] { return new KxReal(nullptr, L"Lone", 1.5, 0); });
  PutScene(t, "animated_real", [] {
    auto* real = new KxReal(nullptr, L"Keys", 1.0, 1);
    SetAnimateMode(true);
    real->SetReal(5, 2.0);
    real->SetReal(50, -1.0);
    SetAnimateMode(false);
    return real;
  });
  PutScene(t, "ray",
           [] { return new KxRay(nullptr, L"Axis", TqGeRay3d(), MakeIdentityPacket(), TqGeMatrix3d()); });
}

// Kernel records go out bare: unlike the seeds of PutChunk they have no selector byte in front, so
// the file starts with the record itself.
void PutRecord(const std::string& name, const ZqObject& object) {
  ChunkWriter w;
  if (object.Save(&w) != IOResultOk) return Fail("record " + name);
  Put("kernel-record", name, w.TakeBytes());
}

// Works for whatever has a Save that accepts a ChunkWriter pointer and returns an IOResult; the
// ids share the folder of the kernel records, so names must differ between the two.
template <class Id>
void PutId(const std::string& name, const Id& id) {
  ChunkWriter w;
  if (id.Save(&w) != IOResultOk) return Fail("id " + name);
  Put("kernel-record", name, w.TakeBytes());
}

void KernelRecordSeeds() {
  const ZqControlVertex arch[4] = {{0, 0, 0, 1}, {1, 2, 0, 1}, {3, 2, 1, 1}, {4, 0, 0, 1}};
  const double k8[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  const ZqCVCurve cubic(3, 4, arch, 8, k8, false);
  PutRecord("cv_curve", cubic);
  const double w = 0.70710678118654752;
  const ZqControlVertex circle[9] = {{1, 0, 0, 1},  {1, 1, 0, w},  {0, 1, 0, 1},
                                     {-1, 1, 0, w}, {-1, 0, 0, 1}, {-1, -1, 0, w},
                                     {0, -1, 0, 1}, {1, -1, 0, w}, {1, 0, 0, 1}};
  const double k12[12] = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  PutRecord("circle", ZqCVCurve(2, 9, circle, 12, k12, false));
  // Building a plain ZqCurve from the cubic leaves the derived type behind, so this record is
  // saved as the general kind and differs from "cv_curve". The general surface below is made the
  // same way.
  PutRecord("general_curve", ZqCurve(cubic));
  ZqCurve* trimmed = nullptr;
  if (ZqI::CreateTrimmedCurve(&cubic, trimmed) == ZqI::eOk) {
    std::unique_ptr<ZqCurve> keep(trimmed);
    // The cast guards the trim: if the result is of another kind, it is saved without a trim
    // point.
    if (auto* tc = ZqTrimmedCurve::Cast(trimmed))
      tc->AddATrimPoint(ZqCurveTrimPoint(0.3, ZqCurveTrimPoint::kKeepAfter));
    PutRecord("trimmed_curve", *trimmed);
  }
  std::vector<std::vector<ZqControlVertex>> rows(4);
  std::vector<const ZqControlVertex*> ptrs;
  for (int i = 0; i < 4; ++i) {
    // Heights step through 0, 0.5 and 1, and the weight drops to 0.8 where i + j leaves remainder
    // 1 on division by 3. At i = 2, j = 2 the height is 0.5 and the weight 0.8. The mixed weights
    // make the surface rational.
    for (int j = 0; j < 4; ++j) rows[i].emplace_back(i, j, (i * j) % 3 * 0.5, (i + j) % 3 == 1 ? 0.8 : 1.0);
    ptrs.push_back(rows[i].data());
  }
  ZqSurface* out = nullptr;
  // Leaving here also skips the sheets, the texture surface, the curve on surface and the three id
  // records, which come later in this function.
  if (ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(4, 4, ptrs.data(), 4, 4, 8, 8, k8, k8, 0, 0, out) !=
      ZqI::eOk)
    return Fail("surface");
  std::unique_ptr<ZqSurface> surface(out);
  PutRecord("cv_surface", *surface);
  PutRecord("general_surface", ZqSurface(*surface));
  ZqSheetSurface sheet(*surface);
  auto line = [](double u0, double v0, double u1, double v1) {
    return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0), ZqControlVertex(u1, v1, 0)}, {0, 0, 1, 1});
  };
  // Each edge starts where the one before ends, and the last returns to (0.3, 0.3), so the loop is
  // a closed triangle in the surface's parameters.
  sheet.AddLoop(ZqLoop(1, {line(0.3, 0.3, 0.7, 0.3), line(0.7, 0.3, 0.5, 0.7), line(0.5, 0.7, 0.3, 0.3)}));
  PutRecord("sheet", sheet);
  // A hole edge over [-1e200, 1e200]: it once crashed OCCT's 3-D curve builder while the wire was built.
  ZqSheetSurface wide(*surface);
  // Like line above, but the knots run from a to b, so the edge keeps its shape while its
  // parameter range is chosen freely.
  auto ranged = [](double u0, double v0, double u1, double v1, double a, double b) {
    return ZqEdge(1, false, {ZqControlVertex(u0, v0, 0), ZqControlVertex(u1, v1, 0)}, {a, a, b, b});
  };
  wide.AddLoop(ZqLoop(1, {ranged(0.2, 0.2, 0.6, 0.2, 0, 1), ranged(0.6, 0.2, 0.4, 0.6, -1e200, 1e200),
                          ranged(0.4, 0.6, 0.2, 0.2, 0, 1)}));
  PutRecord("sheet-edge-over-1e200", wide);
  std::unique_ptr<ZqTextureSurface> texture(ZqTextureSurface::Identity());
  PutRecord("texture_surface", *texture);
  // These vertices lie in the surface's parameter space: x and y hold u and v, within 0 to 1, and
  // z stays 0. Three vertices with six clamped knots make one quadratic span.
  const ZqControlVertex uv[3] = {{0.1, 0.1, 0, 1}, {0.5, 0.9, 0, 1}, {0.9, 0.2, 0, 1}};
  const double k6[6] = {0, 0, 0, 1, 1, 1};
  PutRecord("cv_curve_on_surface", ZqCVCurveOnSurface(3, 0, 3, uv, 6, k6, 0, 0, surface.get()));
  PutId("trim_point", ZqCurveTrimPoint(0.25, ZqCurveTrimPoint::kKeepBefore));
  PutId("curve_end", ZqCurveEndId(ZqCurveEndId::kEnd));
  PutId("surface_edge", ZqSurfaceEdgeId(3));
}

// The chunk data of a library object, written with the ids the object-chunk target gives its table.
void PutChunk(kxfuzz::ChunkClass c, const std::string& name, KxModel* model, ReferenceTarget* real,
              ReferenceTarget* object, const std::function<IOResult(ISave*)>& save) {
  ChunkWriter w;
  // The ids must equal the places in the table the loading side uses: model 0, real 1, the object
  // itself 2. A different numbering would make saved references resolve to other objects. Value
  // classes pass a null object, which leaves id 2 unbound.
  w.SetReferenceId(model, 0);
  w.SetReferenceId(real, 1);
  if (object != nullptr) w.SetReferenceId(object, 2);
  if (save(&w) != IOResultOk || w.HasError()) return Fail("chunk " + name);
  // The selector byte comes first; ObjectChunks picks the loader from it and hands over the rest.
  // Renumbering ChunkClass therefore changes what the existing seeds mean.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(c)};
  const std::vector<uint8_t> body = w.TakeBytes();
  bytes.insert(bytes.end(), body.begin(), body.end());
  Put("object-chunks", name, bytes);
}

// Returns the first entry that passes the test, in list order, or null when none does.
ReferenceTarget* Find(KxModel* model, const std::function<bool(ReferenceTarget*)>& test) {
  for (int i = 0; i < model->ObjectListCount(); ++i)
    if (test(model->ObjectListEntry(i))) return model->ObjectListEntry(i);
  return nullptr;
}

// An object of a class derived from T matches too. Null list entries fail the cast and are passed
// over, and a search without a match returns null, which the caller below reports as a failed
// seed.
template <class T>
T* FindOf(KxModel* model) {
  return dynamic_cast<T*>(Find(model, [](ReferenceTarget* o) { return dynamic_cast<T*>(o) != nullptr; }));
}

void ObjectChunkSeeds() {
  using C = kxfuzz::ChunkClass;
  ReferenceHolder holder;
  KxModel* model = FullModel();
  holder.Add(model);
  auto* real = FindOf<KxReal>(model);
  auto object = [&](C c, const std::string& name, ReferenceTarget* o) {
    if (o == nullptr) return Fail("no " + name);
    PutChunk(c, name, model, real, o, [o](ISave* s) { return o->Save(s); });
  };
  object(C::kReal, "real", real);
  object(C::kTransform, "transform", FindOf<KxTransform>(model));
  object(C::kRay, "ray", FindOf<KxRay>(model));
  object(C::kFreeCV, "free_cv", FindOf<KxNonDependentCV>(model));
  object(C::kLiteCV, "lite_cv", FindOf<KxNonDependentCVLite>(model));
  object(C::kMasterControl, "master_control", model->MasterControl());
  // The real is added twice, so the array carries the ids 0, 1, 1 and covers a repeated entry.
  KxObjectIdArray ids;
  ids.Add(model);
  ids.Add(real);
  ids.Add(real);
  PutChunk(C::kIdArray, "id_array", model, real, nullptr, [&](ISave* s) { return ids.Save(s); });
  KxObjectIdSet set;
  set.Add(model);
  set.Add(real);
  PutChunk(C::kIdSet, "id_set", model, real, nullptr, [&](ISave* s) { return set.Save(s); });
  // One of the four cells is filled, so the record mixes a real reference with empty cells.
  KxObjectId2dArray grid(2, 2);
  grid.Set(1, 1, real);
  PutChunk(C::kId2dArray, "id_2d_array", model, real, nullptr, [&](ISave* s) { return grid.Save(s); });
  KxObjectIdArrayArray lists(2);
  PutChunk(C::kIdArrayArray, "id_array_array", model, real, nullptr, [&](ISave* s) { return lists.Save(s); });
  KxCurveApprox curve;
  PutChunk(C::kCurveApprox, "curve_approx", model, real, nullptr, [&](ISave* s) { return curve.Save(s); });
  KxSurfaceApprox surface;
  PutChunk(C::kSurfaceApprox, "surface_approx", model, real, nullptr,
           [&](ISave* s) { return surface.Save(s); });
  KxZqCurveApprox zq;
  PutChunk(C::kZqCurveApprox, "zq_curve_approx", model, real, nullptr, [&](ISave* s) { return zq.Save(s); });
  PutChunk(C::kTessSettings, "tess_settings", model, real, nullptr,
           [&](ISave* s) { return model->SaveTessSettings(s); });
}

void UndoStreamSeeds() {
  using C = kxfuzz::SnapshotClass;
  ReferenceHolder holder;
  auto* model = new KxModel();
  holder.Add(model);
  auto* real = new KxReal(model, L"Real", 2.0, 1);
  auto* transform = new KxTransform(model, L"Transform", MakeIdentityPacket());
  auto* cv = new KxNonDependentCV(model, ZqControlVertex(1, 2, 3, 1));
  SetAnimateMode(true);
  real->SetReal(10, 4.0);
  SetAnimateMode(false);
  // The same pool goes to the encoder for every snapshot. It starts with null and is fixed here,
  // so the ray and the lite CV created further down are not in it.
  const std::vector<ReferenceTarget*> pool = {nullptr, model, real, transform, cv, model->MasterControl()};
  auto put = [&](C c, const std::string& name, KxReferenceable* o) {
    // A fresh buffer for each call keeps every file to the state of one object. The null test
    // comes first in the condition, so a missing object is reported and not called.
    KxUndoBuffer buffer;
    KxUndoISave save(&buffer);
    if (o == nullptr || o->SaveState(&save, TRUE) != IOResultOk || save.Failed())
      return Fail("snapshot " + name);
    // This selector is a SnapshotClass value; it is not interchangeable with the ChunkClass byte
    // of the object-chunk seeds.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(c)};
    const std::vector<uint8_t> body = kxfuzz::UndoStreamCodec::Encode(buffer, pool);
    bytes.insert(bytes.end(), body.begin(), body.end());
    Put("undo-stream", name, bytes);
  };
  put(C::kReal, "real", real);
  put(C::kTransform, "transform", transform);
  put(C::kRay, "ray", new KxRay(model, L"Ray", TqGeRay3d(), MakeIdentityPacket(), TqGeMatrix3d()));
  put(C::kFreeCV, "free_cv", cv);
  put(C::kLiteCV, "lite_cv", new KxNonDependentCVLite(model, ZqControlVertex(4, 5, 6, 1)));
  put(C::kMasterControl, "master_control", model->MasterControl());
  // The model comes last, after the calls above have built the ray and the lite CV on it.
  put(C::kModel, "model", model);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    // Wrong usage returns 2, which sets it apart from 1 for a seed that failed.
    return 2;
  }
  g_root = argv[1];
  // Registration comes before the first scene is built and saved.
  fuzz::RegisterClasses();
  SceneReaderSeeds();
  SceneClassSeeds();
  KernelRecordSeeds();
  ObjectChunkSeeds();
  UndoStreamSeeds();
  // Clears what the builders left in the global hold before the process ends.
  theHold.Flush();
  return g_ok ? 0 : 1;
}
