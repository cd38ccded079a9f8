// Mesh: the host's triangle mesh as plain data: vertices, faces (three vertex indices, edge
// visibility, smoothing group, material index) and, per texture channel, texture vertices with
// texture faces parallel to the faces. It is what tessellation fills and what viewports and the
// renderer draw; it knows nothing of how it was built.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/Box3.h"
#include "host/HostExport.h"
#include "host/Matrix3.h"
#include "host/Point3.h"

// A triangle. Edge i runs from v[i] to v[(i + 1) % 3]. flags holds one visibility bit per edge in
// its low bits and the material index in its high 16 bits.
struct KX_HOST_API MeshFace {
  static constexpr uint32_t kEdgeVisA = 1;
  static constexpr uint32_t kEdgeVisB = 2;
  static constexpr uint32_t kEdgeVisC = 4;
  static constexpr uint32_t kEdgeVisAll = 7;
  static constexpr int kMatIdShift = 16;

  uint32_t v[3] = {0, 0, 0};
  uint32_t smGroup = 0;
  uint32_t flags = 0;

  void SetVerts(uint32_t a, uint32_t b, uint32_t c) {
    v[0] = a;
    v[1] = b;
    v[2] = c;
  }
  // Sets the three edge-visibility bits; the material index is kept.
  void SetEdgeVisFlags(bool a, bool b, bool c) {
    flags = (flags & ~kEdgeVisAll) | (a ? kEdgeVisA : 0u) | (b ? kEdgeVisB : 0u) | (c ? kEdgeVisC : 0u);
  }
  // Visibility of edge 0, 1 or 2.
  bool GetEdgeVis(int edge) const { return edge >= 0 && edge < 3 && (flags & (1u << edge)) != 0; }
  void SetSmGroup(uint32_t group) { smGroup = group; }
  // Material index (material id - 1) in the high 16 bits of flags.
  void SetMatID(uint16_t id) { flags = (flags & 0xFFFFu) | (static_cast<uint32_t>(id) << kMatIdShift); }
  uint16_t GetMatID() const { return static_cast<uint16_t>(flags >> kMatIdShift); }
  bool operator==(const MeshFace& o) const {
    return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && smGroup == o.smGroup && flags == o.flags;
  }
};

// A texture face: indices into its channel's texture vertices, one per corner of the face with
// the same index.
struct KX_HOST_API MeshTVFace {
  uint32_t t[3] = {0, 0, 0};
  void SetTVerts(uint32_t a, uint32_t b, uint32_t c) {
    t[0] = a;
    t[1] = b;
    t[2] = c;
  }
  bool operator==(const MeshTVFace& o) const { return t[0] == o.t[0] && t[1] == o.t[1] && t[2] == o.t[2]; }
};

class KX_HOST_API Mesh {
 public:
  Mesh() = default;
  Mesh(const Mesh& o);
  // Copies everything; on allocation failure this mesh is left empty.
  Mesh& operator=(const Mesh& o);
  virtual ~Mesh() = default;

  int NumVerts() const { return static_cast<int>(m_verts.size()); }
  // Sets the vertex count. keep false resets every vertex to the origin; new vertices are at the
  // origin either way. False (mesh unchanged) for n < 0 or when memory is short.
  bool SetNumVerts(int n, bool keep = false);
  // Vertex i, 0 <= i < NumVerts().
  Point3& Vert(int i) { return m_verts[static_cast<size_t>(i)]; }
  const Point3& Vert(int i) const { return m_verts[static_cast<size_t>(i)]; }
  void SetVert(int i, const Point3& p) { m_verts[static_cast<size_t>(i)] = p; }
  // The vertex array (null when empty).
  Point3* Verts() { return m_verts.empty() ? nullptr : m_verts.data(); }
  const Point3* Verts() const { return m_verts.empty() ? nullptr : m_verts.data(); }

  int NumFaces() const { return static_cast<int>(m_faces.size()); }
  // Sets the face count; the texture faces of every channel follow. keep false resets every face
  // (and texture face) to zero. In place: storage is kept and grown, never copied. False (mesh
  // unchanged) for n < 0 or when memory is short.
  bool SetNumFaces(int n, bool keep = false);
  // Face i, 0 <= i < NumFaces().
  MeshFace& Face(int i) { return m_faces[static_cast<size_t>(i)]; }
  const MeshFace& Face(int i) const { return m_faces[static_cast<size_t>(i)]; }
  MeshFace* Faces() { return m_faces.empty() ? nullptr : m_faces.data(); }
  const MeshFace* Faces() const { return m_faces.empty() ? nullptr : m_faces.data(); }

  // Turns texture channel (>= 0) on, with zeroed texture faces parallel to the faces and no
  // texture vertices, or off, dropping its data. False for a negative channel or short memory.
  bool SetMapSupport(int channel, bool support = true);
  bool MapSupport(int channel) const;
  // The channels turned on, ascending.
  std::vector<int> MapChannels() const;
  // Texture vertex count of a channel; 0 when the channel is off.
  int NumMapVerts(int channel) const;
  // Sets the texture vertex count of a channel, turning it on. keep false resets every texture
  // vertex. False (nothing changed) for a negative channel, n < 0 or short memory.
  bool SetNumMapVerts(int channel, int n, bool keep = false);
  // Texture vertices and texture faces (NumFaces() of them) of a channel; null when it is off or
  // the array is empty.
  Point3* MapVerts(int channel);
  const Point3* MapVerts(int channel) const;
  MeshTVFace* MapFaces(int channel);
  const MeshTVFace* MapFaces(int channel) const;

  // Drops everything: no vertices, faces or channels.
  void Clear();
  // Moves every vertex by m (p * m). Texture vertices are not moved.
  void Transform(const Matrix3& m);
  // Box of the vertices, each first transformed by tm when given; empty for a mesh without vertices.
  Box3 BoundingBox(const Matrix3* tm = nullptr) const;
  // True when every face and texture face indexes existing vertices.
  bool IsValid() const;

 private:
  struct MapChannel {
    std::vector<Point3> verts;
    std::vector<MeshTVFace> faces;
  };

  std::vector<Point3> m_verts;
  std::vector<MeshFace> m_faces;
  std::map<int, MapChannel> m_maps;
};
