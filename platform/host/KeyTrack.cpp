// Key-frame evaluation, validity, storing and the track's chunks, plus the value interpolations
// (the Matrix3 one decomposes into translation, axis lengths and a rotation quaternion).
//
// Chunk layout at the caller's level: kKeyTrackConstantChunk {value}; kKeyTrackKeysChunk {int32 count;
// count x (int32 time; value)}. Values are little-endian: float 4 bytes, Point3 three floats, Matrix3
// its 52-byte raw layout.
#include "host/KeyTrack.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "host/ByteOrder.h"
#include "host/ChunkLevel.h"
#include "host/Streams.h"

namespace {

bool WriteExact(ISave* save, const unsigned char* buf, unsigned long count) {
  unsigned long put = count;
  return save->WriteBytes(buf, count, &put) == IOResultOk;
}

// The key chunk's body into keys: int32 count, then count records (int32 time; value) with times
// strictly increasing and finite values. The count is checked against the chunk before anything is allocated.
template <class V>
bool ReadKeys(ILoad* load, std::vector<Key<V>>& keys) {
  // Time plus value: 8 bytes for float, 16 for Point3 and 56 for Matrix3.
  constexpr unsigned long kRecord = 4 + KeyValueOps<V>::kBytes;
  unsigned char buf[kRecord];
  keys.clear();
  if (!ReadExactly(load, buf, 4)) return false;
  const int32_t count = GetI32LE(buf);
  // The sign is tested first, since a negative count would turn into a huge one in the cast. The
  // product needs 64 bits: 268435456 Point3 records of 16 bytes make 2^32, which would wrap to 0
  // in 32 bits and pass.
  if (count < 0 || static_cast<uint64_t>(count) * kRecord > load->BytesLeftInChunk()) return false;
  keys.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadExactly(load, buf, kRecord)) return false;
    const int time = GetI32LE(buf);
    // LowerBound searches by halves and relies on this order. Equal times would also leave Value
    // with a zero-length span to divide by.
    if (!keys.empty() && keys.back().time >= time) return false;
    // The key is added before its value is tested, so a failed read leaves a partial list behind.
    // Load reads into a local vector and drops it.
    keys.push_back({time, KeyValueOps<V>::Read(buf + 4)});
    // A value no setter keys: what the owner reads from it would be saved and never load again.
    if (!KeyValueOps<V>::Finite(keys.back().value)) return false;
  }
  return true;
}

// --- Rotation and matrix decomposition, in double precision.

struct QuatD {
  double x, y, z, w;
};

// Row i of the matrix is scale[i] times row i of rot, with trans added apart. The three scales
// share one sign, negative when the matrix mirrors.
struct Decomposed {
  double trans[3];
  double scale[3];
  QuatD rot;
};

double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Quaternion of an orthonormal, right-handed basis given as rows (row i = image of axis i).
QuatD QuatFromRows(const double r[3][3]) {
  // Column-vector matrix c = transpose of the row form.
  auto c = [&r](int i, int j) { return r[j][i]; };
  // The trace is 4w^2 - 1, so a positive one means w is large enough to divide by. Otherwise the
  // largest diagonal entry picks the component to start from. The identity has trace 3, giving s =
  // 4 and w = 1; a half turn about z has trace -1 and reaches the last branch with s = 4 and z =
  // 1.
  const double tr = c(0, 0) + c(1, 1) + c(2, 2);
  QuatD q;
  if (tr > 0.0) {
    const double s = std::sqrt(tr + 1.0) * 2.0;
    q = {(c(2, 1) - c(1, 2)) / s, (c(0, 2) - c(2, 0)) / s, (c(1, 0) - c(0, 1)) / s, 0.25 * s};
  } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
    const double s = std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2)) * 2.0;
    q = {0.25 * s, (c(0, 1) + c(1, 0)) / s, (c(0, 2) + c(2, 0)) / s, (c(2, 1) - c(1, 2)) / s};
  } else if (c(1, 1) > c(2, 2)) {
    const double s = std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2)) * 2.0;
    q = {(c(0, 1) + c(1, 0)) / s, 0.25 * s, (c(1, 2) + c(2, 1)) / s, (c(0, 2) - c(2, 0)) / s};
  } else {
    const double s = std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1)) * 2.0;
    q = {(c(0, 2) + c(2, 0)) / s, (c(1, 2) + c(2, 1)) / s, 0.25 * s, (c(1, 0) - c(0, 1)) / s};
  }
  // Removes the rounding left over from the basis, since RowsFromQuat and Slerp expect unit
  // length.
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// The reverse of QuatFromRows; q must have unit length, or the rows come out scaled and skewed.
void RowsFromQuat(const QuatD& q, double r[3][3]) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // Row i of the row-vector form is column i of the column-vector rotation matrix.
  r[0][0] = 1.0 - 2.0 * (y * y + z * z);
  // A quarter turn about +z has z = w = sqrt(0.5), so this entry is 1 and r[0][0] is 0: the x axis
  // goes to +y. Swapping the signs here and in r[1][0] would reverse the turn.
  r[0][1] = 2.0 * (x * y + z * w);
  r[0][2] = 2.0 * (x * z - y * w);
  r[1][0] = 2.0 * (x * y - z * w);
  r[1][1] = 1.0 - 2.0 * (x * x + z * z);
  r[1][2] = 2.0 * (y * z + x * w);
  r[2][0] = 2.0 * (x * z + y * w);
  r[2][1] = 2.0 * (y * z - x * w);
  r[2][2] = 1.0 - 2.0 * (x * x + y * y);
}

// Translation, signed axis lengths and rotation of m; false when an axis is degenerate.
bool Decompose(const Matrix3& m, Decomposed& out) {
  double rows[3][3];
  for (int i = 0; i < 3; ++i) {
    const Point3& r = m.GetRow(i);
    rows[i][0] = r.x;
    rows[i][1] = r.y;
    rows[i][2] = r.z;
    // Lengths are taken from the untouched rows, so a sheared axis keeps its full length and loses
    // only its slant.
    out.scale[i] = std::sqrt(Dot3(rows[i], rows[i]));
  }
  const Point3& t = m.GetTrans();
  out.trans[0] = t.x;
  out.trans[1] = t.y;
  out.trans[2] = t.z;
  // Gram-Schmidt in axis order; shear is not represented.
  double u[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) u[i][k] = rows[i][k];
    for (int j = 0; j < i; ++j) {
      // u[j] already has unit length, so d is the part of row i along it. Rows (2,0,0) and (1,1,0)
      // give u[0] = (1,0,0), d = 1 and u[1] = (0,1,0), while scale[1] stays sqrt(2).
      const double d = Dot3(u[i], u[j]);
      for (int k = 0; k < 3; ++k) u[i][k] -= d * u[j][k];
    }
    const double len = std::sqrt(Dot3(u[i], u[i]));
    // An axis that is zero or lies along the earlier ones shrinks to nearly nothing here. The
    // negated test also catches NaN. On false, out is only partly filled and must not be used.
    if (!(len > 1e-12) || !std::isfinite(len)) return false;
    for (int k = 0; k < 3; ++k) u[i][k] /= len;
  }
  // For a right-handed basis the cross product of the first two axes equals the third, so the dot
  // product below is close to 1, or to -1 for a mirror.
  const double cross[3] = {u[0][1] * u[1][2] - u[0][2] * u[1][1], u[0][2] * u[1][0] - u[0][0] * u[1][2],
                           u[0][0] * u[1][1] - u[0][1] * u[1][0]};
  if (Dot3(cross, u[2]) < 0.0) {
    // A mirror: negating all three axes makes the basis right-handed.
    for (int i = 0; i < 3; ++i) {
      // Lengths and directions flip together, so their product is unchanged. A mirror in x, with
      // rows (-1,0,0), (0,1,0), (0,0,1), becomes three lengths of -1 and a half turn about x.
      out.scale[i] = -out.scale[i];
      for (int k = 0; k < 3; ++k) u[i][k] = -u[i][k];
    }
  }
  out.rot = QuatFromRows(u);
  return true;
}

QuatD Slerp(QuatD a, QuatD b, double s) {
  double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation. Flipping one end when the dot product is negative makes the
  // blend take the shorter way round.
  if (d < 0.0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  double wa, wb;
  // Beyond this the angle is under about 0.001 radians and sn comes close to 0, so plain linear
  // weights replace the division.
  if (d > 0.9999995) {
    wa = 1.0 - s;
    wb = s;
  } else {
    const double theta = std::acos(std::min(1.0, d));
    const double sn = std::sin(theta);
    // At s = 0 the weights are 1 and 0, at s = 1 they are 0 and 1. For quaternions at right
    // angles, s = 0.5 gives about 0.7071 to both.
    wa = std::sin((1.0 - s) * theta) / sn;
    wb = std::sin(s * theta) / sn;
  }
  QuatD q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  // The linear weights cut across the arc and leave the sum slightly short, so it is brought back
  // to unit length.
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// Exact at s = 0, but rounding can miss b at s = 1. KeyTrack::Value therefore answers the stored
// value itself at key times.
double Lerp(double a, double b, double s) { return a + (b - a) * s; }

// The fallback for matrices with a collapsed axis, where no rotation can be derived. It blends all
// four rows, the translation included.
Matrix3 EntrywiseLerp(const Matrix3& a, const Matrix3& b, double s) {
  Matrix3 m;
  for (int i = 0; i < 4; ++i) {
    const Point3& ra = a.GetRow(i);
    const Point3& rb = b.GetRow(i);
    m.SetRow(i, Point3(Lerp(ra.x, rb.x, s), Lerp(ra.y, rb.y, s), Lerp(ra.z, rb.z, s)));
  }
  return m;
}

}  // namespace

// --- Value operations.

float KeyValueOps<float>::Interpolate(float a, float b, double s) {
  return static_cast<float>(Lerp(a, b, s));
}
void KeyValueOps<float>::Write(float v, unsigned char* out) { PutF32LE(out, v); }
float KeyValueOps<float>::Read(const unsigned char* in) { return GetF32LE(in); }
bool KeyValueOps<float>::Finite(float v) { return std::isfinite(v); }

Point3 KeyValueOps<Point3>::Interpolate(const Point3& a, const Point3& b, double s) {
  return Point3(Lerp(a.x, b.x, s), Lerp(a.y, b.y, s), Lerp(a.z, b.z, s));
}
void KeyValueOps<Point3>::Write(const Point3& v, unsigned char* out) {
  PutF32LE(out, v.x);
  PutF32LE(out + 4, v.y);
  PutF32LE(out + 8, v.z);
}
Point3 KeyValueOps<Point3>::Read(const unsigned char* in) {
  return Point3(GetF32LE(in), GetF32LE(in + 4), GetF32LE(in + 8));
}
bool KeyValueOps<Point3>::Finite(const Point3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Matrix3 KeyValueOps<Matrix3>::Interpolate(const Matrix3& a, const Matrix3& b, double s) {
  Decomposed da, db;
  Matrix3 m;
  // One end that cannot be decomposed sends both to the entrywise blend, since a rotation is
  // needed at each end.
  if (!Decompose(a, da) || !Decompose(b, db)) {
    m = EntrywiseLerp(a, b, s);
  } else {
    double rows[3][3];
    RowsFromQuat(Slerp(da.rot, db.rot, s), rows);
    for (int i = 0; i < 3; ++i) {
      // A negative length turns the row round, which restores the mirror Decompose took out.
      // Lengths of 1 and 3 give 2 halfway.
      const double sc = Lerp(da.scale[i], db.scale[i], s);
      m.SetRow(i, Point3(rows[i][0] * sc, rows[i][1] * sc, rows[i][2] * sc));
    }
    m.SetTrans(Point3(Lerp(da.trans[0], db.trans[0], s), Lerp(da.trans[1], db.trans[1], s),
                      Lerp(da.trans[2], db.trans[2], s)));
  }
  // Flags cannot be blended: they survive when both ends agree and are otherwise cleared.
  m.SetFlags(a.GetFlags() == b.GetFlags() ? a.GetFlags() : 0);
  return m;
}

Matrix3 KeyValueOps<Matrix3>::Read(const unsigned char* in) {
  Matrix3 m;
  m.FromBytes(in, Matrix3::kRawBytes);
  return m;
}
bool KeyValueOps<Matrix3>::Finite(const Matrix3& v) {
  for (int i = 0; i < 4; ++i)
    if (!KeyValueOps<Point3>::Finite(v.GetRow(i))) return false;
  return true;
}

Matrix3 QuatToMatrix(const Quat& q) {
  QuatD d{q.x, q.y, q.z, q.w};
  const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
  // A zero or non-finite quaternion has no direction to normalise, so the answer is a
  // default-constructed Matrix3. Any other length is accepted: (0,0,2,2) gives the same rotation
  // as its unit form.
  if (!(n > 0.0) || !std::isfinite(n)) return Matrix3();
  d = {d.x / n, d.y / n, d.z / n, d.w / n};
  double rows[3][3];
  RowsFromQuat(d, rows);
  Matrix3 m;
  for (int i = 0; i < 3; ++i) m.SetRow(i, Point3(rows[i][0], rows[i][1], rows[i][2]));
  return m;
}

// --- The track.

template <class V>
size_t KeyTrack<V>::LowerBound(int t) const {
  // Answers the key count when every key lies before t, so callers test the index before using it.
  // It is also the place where a new key keeps the order. Keys at 0, 10 and 20 give 1 for t = 10,
  // 2 for t = 11 and 3 for t = 25.
  return static_cast<size_t>(
      std::lower_bound(m_keys.begin(), m_keys.end(), t, [](const Key<V>& k, int tt) { return k.time < tt; }) -
      m_keys.begin());
}

// i must be a valid index. With values 1, 1, 2, 2, 2, RunFirst(4) is 2 and RunLast(0) is 1.
template <class V>
int KeyTrack<V>::RunFirst(int i) const {
  while (i > 0 && KeyValueOps<V>::Same(m_keys[i - 1].value, m_keys[i].value)) --i;
  return i;
}

template <class V>
int KeyTrack<V>::RunLast(int i) const {
  const int last = KeyCount() - 1;
  while (i < last && KeyValueOps<V>::Same(m_keys[i].value, m_keys[i + 1].value)) ++i;
  return i;
}

template <class V>
V KeyTrack<V>::Value(int t) const {
  if (m_keys.empty()) return m_constant;
  // This test and the next also keep the search inside the list: past them t lies strictly between
  // the first and last key times, so hi is at least 1 and hi - 1 exists.
  if (t <= m_keys.front().time) return m_keys.front().value;
  if (t >= m_keys.back().time) return m_keys.back().value;
  const size_t hi = LowerBound(t);
  const Key<V>& b = m_keys[hi];
  // A key is answered as stored, because passing it through Interpolate could round it, and for a
  // matrix would drop its shear.
  if (b.time == t) return b.value;
  const Key<V>& a = m_keys[hi - 1];
  // Keeps the promise Validity makes for runs of equal keys. Taking a matrix apart and rebuilding
  // it could differ in the last digits within an interval reported as constant.
  if (KeyValueOps<V>::Same(a.value, b.value)) return a.value;
  // Converted to double before subtracting, since times far apart could overflow an int. For keys
  // at 10 and 30, t = 15 gives 5 / 20 = 0.25.
  const double s = (static_cast<double>(t) - a.time) / (static_cast<double>(b.time) - a.time);
  return KeyValueOps<V>::Interpolate(a.value, b.value, s);
}

template <class V>
V KeyTrack<V>::Value(int t, Interval& valid) const {
  valid &= Validity(t);
  return Value(t);
}

template <class V>
Interval KeyTrack<V>::Validity(int t) const {
  const int n = KeyCount();
  // Without keys the constant holds everywhere, and a single key holds its value both before and
  // after itself.
  if (n <= 1) return InfiniteTimeInterval;
  auto runStart = [this](int i) {
    const int f = RunFirst(i);
    // A run that reaches the first key goes on without limit, because the first value is held
    // before it. runEnd does the same at the other end.
    return f == 0 ? INT_MIN : m_keys[f].time;
  };
  auto runEnd = [this, n](int i) {
    const int l = RunLast(i);
    return l == n - 1 ? INT_MAX : m_keys[l].time;
  };
  // With values 5, 5 and 7 at times 0, 10 and 20, a time before 0 is valid up to 10, not just up
  // to the first key.
  if (t < m_keys.front().time) return Interval(INT_MIN, runEnd(0));
  if (t > m_keys.back().time) return Interval(runStart(n - 1), INT_MAX);
  const int i = static_cast<int>(LowerBound(t));
  if (m_keys[i].time == t) {
    // Each side is judged on its own. With values 1, 5, 5, 2 at times 0, 10, 20, 30, the key at 10
    // changes on its left and is flat on its right, so the answer is [10, 20].
    const bool leftFlat = i == 0 || KeyValueOps<V>::Same(m_keys[i - 1].value, m_keys[i].value);
    const bool rightFlat = i == n - 1 || KeyValueOps<V>::Same(m_keys[i].value, m_keys[i + 1].value);
    return Interval(leftFlat ? runStart(i) : t, rightFlat ? runEnd(i) : t);
  }
  // Strictly between keys i - 1 and i.
  if (KeyValueOps<V>::Same(m_keys[i - 1].value, m_keys[i].value)) return Interval(runStart(i - 1), runEnd(i));
  // Between two different values the result is taken to change at every tick, so only this instant
  // is valid.
  return Interval(t, t);
}

template <class V>
void KeyTrack<V>::PutKey(int t, const V& v) {
  const size_t i = LowerBound(t);
  if (i < m_keys.size() && m_keys[i].time == t) {
    m_keys[i].value = v;
  } else {
    m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(i), Key<V>{t, v});
  }
}

template <class V>
void KeyTrack<V>::EraseKey(int t) {
  const size_t i = LowerBound(t);
  if (i < m_keys.size() && m_keys[i].time == t) m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(i));
}

template <class V>
KeyTrackChange<V> KeyTrack<V>::Store(int t, const V& v, bool keying) {
  KeyTrackChange<V> change;
  // The one case that touches the constant. Once keys exist it is left alone, even though
  // evaluation no longer reads it.
  if (!keying && m_keys.empty()) {
    if (KeyValueOps<V>::Same(m_constant, v)) return change;
    change.constantChanged = true;
    change.constantBefore = m_constant;
    change.constantAfter = v;
    m_constant = v;
    return change;
  }
  // A first key at 0 needs no seed, since it would take the seed's place. With constant 3, keying
  // 8 at time 20 leaves keys 3 at 0 and 8 at 20 and reports two edits.
  if (keying && m_keys.empty() && t != 0) {
    typename KeyTrackChange<V>::KeyEdit& seed = change.keys[change.keyCount++];
    seed.time = 0;
    seed.after = m_constant;
    // existed stays false in the seed's edit, so Revert erases this key and the track is keyless
    // again.
    m_keys.push_back({0, m_constant});
  }
  // Searched after seeding, because the seed can shift the index: a negative t goes before it, a
  // positive one behind it.
  const size_t i = LowerBound(t);
  const bool existed = i < m_keys.size() && m_keys[i].time == t;
  // Nothing has been changed when this returns: seeding needs an empty track and t other than 0,
  // and then no key can lie at t.
  if (existed && KeyValueOps<V>::Same(m_keys[i].value, v)) return change;
  typename KeyTrackChange<V>::KeyEdit& edit = change.keys[change.keyCount++];
  edit.time = t;
  edit.existed = existed;
  // Must be read before the value is overwritten below, or undo would bring back the new value.
  if (existed) edit.before = m_keys[i].value;
  edit.after = v;
  if (existed) {
    m_keys[i].value = v;
  } else {
    m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(i), Key<V>{t, v});
  }
  return change;
}

template <class V>
void KeyTrack<V>::Revert(const KeyTrackChange<V>& change) {
  // Runs from the last edit to the first. In the example of a first key at 20, that key goes and
  // then the seed at 0, leaving the untouched constant.
  for (int k = change.keyCount; k-- > 0;) {
    const typename KeyTrackChange<V>::KeyEdit& edit = change.keys[k];
    if (edit.existed) {
      PutKey(edit.time, edit.before);
    } else {
      EraseKey(edit.time);
    }
  }
  if (change.constantChanged) m_constant = change.constantBefore;
}

template <class V>
void KeyTrack<V>::Reapply(const KeyTrackChange<V>& change) {
  if (change.constantChanged) m_constant = change.constantAfter;
  // PutKey both replaces and inserts, so existed does not matter on the way forward.
  for (int k = 0; k < change.keyCount; ++k) PutKey(change.keys[k].time, change.keys[k].after);
}

template <class V>
bool KeyTrack<V>::HasKeyAt(int t) const {
  const size_t i = LowerBound(t);
  return i < m_keys.size() && m_keys[i].time == t;
}

template <class V>
bool KeyTrack<V>::NextKeyTime(int& t) const {
  if (m_keys.empty()) return false;
  // upper_bound skips a key lying exactly at t, so repeated calls advance. Keys at 0 and 10 give
  // 10 from t = 0 and wrap to 0 from t = 10; a lone key answers its own time.
  const auto it =
      std::upper_bound(m_keys.begin(), m_keys.end(), t, [](int tt, const Key<V>& k) { return tt < k.time; });
  t = it == m_keys.end() ? m_keys.front().time : it->time;
  return true;
}

template <class V>
bool KeyTrack<V>::operator==(const KeyTrack& o) const {
  // The key counts must match before the loop, which indexes both lists with the same i.
  if (!KeyValueOps<V>::Same(m_constant, o.m_constant) || m_keys.size() != o.m_keys.size()) return false;
  for (size_t i = 0; i < m_keys.size(); ++i) {
    if (m_keys[i].time != o.m_keys[i].time || !KeyValueOps<V>::Same(m_keys[i].value, o.m_keys[i].value))
      return false;
  }
  return true;
}

template <class V>
IOResult KeyTrack<V>::Save(ISave* save) const {
  constexpr size_t kValue = KeyValueOps<V>::kBytes;
  // One buffer serves the constant, the count and each record, so it is sized for the largest, a
  // time plus a value.
  unsigned char buf[4 + kValue];
  save->StartChunk(kKeyTrackConstantChunk);
  KeyValueOps<V>::Write(m_constant, buf);
  bool ok = WriteExact(save, buf, kValue);
  save->FinishChunk();
  save->StartChunk(kKeyTrackKeysChunk);
  PutI32LE(buf, static_cast<int32_t>(m_keys.size()));
  // The write stands left of && so it runs even after an earlier failure; both chunks are always
  // started and finished, and ok remembers the failure.
  ok = WriteExact(save, buf, 4) && ok;
  for (const Key<V>& k : m_keys) {
    PutI32LE(buf, k.time);
    KeyValueOps<V>::Write(k.value, buf + 4);
    ok = WriteExact(save, buf, 4 + kValue) && ok;
  }
  save->FinishChunk();
  return ok ? IOResultOk : IOResultError;
}

template <class V>
IOResult KeyTrack<V>::Load(ILoad* load) {
  bool haveConstant = false;
  bool haveKeys = false;
  // Both parts are read into locals and moved into the track only at the end, so damage in the
  // second chunk cannot leave the first one applied.
  V constant = m_constant;
  std::vector<Key<V>> keys;
  const IOResult result = ForEachChunk(load, [&](unsigned short id) {
    if (id == kKeyTrackConstantChunk) {
      unsigned char buf[KeyValueOps<V>::kBytes];
      haveConstant = ReadExactly(load, buf, sizeof buf);
      if (haveConstant) constant = KeyValueOps<V>::Read(buf);
      // A non-finite constant is refused just as ReadKeys refuses such keys; a NaN would also
      // never compare equal to itself in Same.
      haveConstant = haveConstant && KeyValueOps<V>::Finite(constant);
      return haveConstant;
    }
    if (id == kKeyTrackKeysChunk) {
      haveKeys = ReadKeys(load, keys);
      return haveKeys;
    }
    return true;
  });
  // Both flags are needed because a missing chunk is no error to the walk itself. A keyless track
  // still has a key chunk, with count 0.
  if (result != IOResultOk || !haveConstant || !haveKeys) return IOResultError;
  m_constant = constant;
  m_keys = std::move(keys);
  return IOResultOk;
}

// Other units see only the extern declarations in the header, so a further value type needs its
// KeyValueOps, an extern line there and an instantiation here, after the member definitions.
template class KeyTrack<float>;
template class KeyTrack<Point3>;
template class KeyTrack<Matrix3>;
