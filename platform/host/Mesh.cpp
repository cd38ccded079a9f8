// Mesh sizing, texture channels, copying, transformation and bounds. Allocation failures are
// caught here and reported through results, so nothing is thrown to callers.
#include "host/Mesh.h"

#include <new>

#include "host/VectorSizing.h"

// Holds vertices, faces and a map of texture channels under one rule: a channel has as many
// texture faces as the mesh has faces. SetNumFaces resizes them together, SetMapSupport sizes a
// new channel to match, and SetNumMapVerts creates its channel through SetMapSupport. Indices are
// not checked when written; IsValid checks them on request. Copy construction goes through
// assignment, so running out of memory gives an empty mesh.
Mesh::Mesh(const Mesh& o) { *this = o; }

Mesh& Mesh::operator=(const Mesh& o) {
  if (this == &o) return *this;
  try {
    // All three copies exist before the first swap, so the mesh never mixes old and new parts; if
    // one fails, the old contents are dropped too.
    std::vector<Point3> verts(o.m_verts);
    std::vector<MeshFace> faces(o.m_faces);
    std::map<int, MapChannel> maps(o.m_maps);
    m_verts.swap(verts);
    m_faces.swap(faces);
    m_maps.swap(maps);
  } catch (const std::bad_alloc&) {
    Clear();
  }
  return *this;
}

bool Mesh::SetNumVerts(int n, bool keep) { return ResizeVector(m_verts, n, keep); }

bool Mesh::SetNumFaces(int n, bool keep) {
  if (n < 0) return false;
  // Reserve everything first: reserve either succeeds or leaves the sizes as they were, and the
  // resizes after it cannot fail, so the faces and their texture faces change together, in place.
  try {
    m_faces.reserve(static_cast<size_t>(n));
    for (auto& entry : m_maps) entry.second.faces.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  if (!keep) {
    // Clearing keeps the reserved capacity and makes the resize below build every element anew.
    // Going from 5 faces to 3 by resize alone would keep the old values.
    m_faces.clear();
    for (auto& entry : m_maps) entry.second.faces.clear();
  }
  m_faces.resize(static_cast<size_t>(n));
  for (auto& entry : m_maps) entry.second.faces.resize(static_cast<size_t>(n));
  return true;
}

bool Mesh::SetMapSupport(int channel, bool support) {
  if (channel < 0) return false;
  if (!support) {
    m_maps.erase(channel);
    return true;
  }
  // A channel that is already on keeps its texture vertices and faces.
  if (m_maps.count(channel) != 0) return true;
  try {
    MapChannel ch;
    ch.faces.resize(m_faces.size());
    m_maps.emplace(channel, std::move(ch));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool Mesh::MapSupport(int channel) const { return m_maps.count(channel) != 0; }

std::vector<int> Mesh::MapChannels() const {
  std::vector<int> channels;
  try {
    for (const auto& entry : m_maps) channels.push_back(entry.first);
  } catch (const std::bad_alloc&) {
    channels.clear();
  }
  return channels;
}

int Mesh::NumMapVerts(int channel) const {
  const auto it = m_maps.find(channel);
  return it == m_maps.end() ? 0 : static_cast<int>(it->second.verts.size());
}

bool Mesh::SetNumMapVerts(int channel, int n, bool keep) {
  if (channel < 0 || n < 0) return false;
  // Remembered so that a failed resize removes the channel only if this call created it.
  const bool existed = MapSupport(channel);
  if (!SetMapSupport(channel, true)) return false;
  if (!ResizeVector(m_maps[channel].verts, n, keep)) {
    if (!existed) m_maps.erase(channel);
    return false;
  }
  return true;
}

// The pointer lasts only until the channel's vertex array is resized or the channel is dropped.
Point3* Mesh::MapVerts(int channel) {
  const auto it = m_maps.find(channel);
  return (it == m_maps.end() || it->second.verts.empty()) ? nullptr : it->second.verts.data();
}

const Point3* Mesh::MapVerts(int channel) const {
  const auto it = m_maps.find(channel);
  return (it == m_maps.end() || it->second.verts.empty()) ? nullptr : it->second.verts.data();
}

MeshTVFace* Mesh::MapFaces(int channel) {
  const auto it = m_maps.find(channel);
  return (it == m_maps.end() || it->second.faces.empty()) ? nullptr : it->second.faces.data();
}

const MeshTVFace* Mesh::MapFaces(int channel) const {
  const auto it = m_maps.find(channel);
  return (it == m_maps.end() || it->second.faces.empty()) ? nullptr : it->second.faces.data();
}

void Mesh::Clear() {
  // Swapping with a temporary frees the storage, which clear() on a vector would keep.
  std::vector<Point3>().swap(m_verts);
  std::vector<MeshFace>().swap(m_faces);
  m_maps.clear();
}

void Mesh::Transform(const Matrix3& m) {
  for (Point3& p : m_verts) p = m.PointTransform(p);
}

Box3 Mesh::BoundingBox(const Matrix3* tm) const {
  Box3 box;
  // Transforming each vertex, not the corners of a finished box, keeps the box tight under
  // rotation.
  for (const Point3& p : m_verts) box += tm ? tm->PointTransform(p) : p;
  return box;
}

bool Mesh::IsValid() const {
  const size_t nv = m_verts.size();
  for (const MeshFace& f : m_faces) {
    // Indices are unsigned, so a -1 stored in one becomes a huge value and fails here too.
    if (f.v[0] >= nv || f.v[1] >= nv || f.v[2] >= nv) return false;
  }
  for (const auto& entry : m_maps) {
    const MapChannel& ch = entry.second;
    if (ch.faces.size() != m_faces.size()) return false;
    const size_t nt = ch.verts.size();
    for (const MeshTVFace& f : ch.faces) {
      // A channel just turned on has zeroed texture faces and no texture vertices, so 0 >= 0 makes
      // a mesh with faces invalid until vertices are added.
      if (f.t[0] >= nt || f.t[1] >= nt || f.t[2] >= nt) return false;
    }
  }
  return true;
}
