// GLVector and GLInternalVector arithmetic, normals, rotation and immediate-mode output.
#include <ZARazi/GLVector.h>

#include <cmath>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// Provides the arithmetic of two three-component float vectors on top of shared helpers for
// length, scaling and cross product. GLVector methods mostly store their result in the object they
// are called on, whereas GLInternalVector also has operators that return new values. Triangle
// normals are the cross product of two edges, scaled to unit length, and the render methods pass
// the components to OpenGL one vertex or normal at a time.
float Length(float x, float y, float z) {
    return static_cast<float>(std::sqrt(static_cast<double>(z * z + y * y + x * x)));
}

// Scales (x, y, z) to fUnitLength; a zero vector is left as it is.
void ScaleToLength(float& x, float& y, float& z, float fUnitLength) {
    float fLength = Length(x, y, z);
    // Avoids a division by zero; components so small that their squares underflow to zero are left
    // alone too.
    if (static_cast<double>(fLength) == 0.0) return;
    // For example, (3, 4, 0) with fUnitLength 10 has length 5 and scale 2, giving (6, 8, 0).
    float fScale = 1.0f / fLength * fUnitLength;
    x *= fScale;
    y *= fScale;
    z *= fScale;
}

// The outputs are written while a and b are still being read, so they must not refer to components
// of either.
template <class V>
void Cross(const V& a, const V& b, float& x, float& y, float& z) {
    x = a.y * b.z - a.z * b.y;
    y = a.z * b.x - a.x * b.z;
    z = a.x * b.y - a.y * b.x;
}

}  // namespace

// GLVector

void GLVector::Add(const GLVector& v1, const GLVector& v2) {
    x = v1.x + v2.x;
    y = v1.y + v2.y;
    z = v1.z + v2.z;
}

void GLVector::Subtract(const GLVector& v1, const GLVector& v2) {
    x = v1.x - v2.x;
    y = v1.y - v2.y;
    z = v1.z - v2.z;
}

// Each component depends only on its own counterpart, so v may be this same vector.
void GLVector::Multiply(const GLVector& v, float fMul) {
    x = v.x * fMul;
    y = v.y * fMul;
    z = v.z * fMul;
}

void GLVector::Divide(const GLVector& v, float fDiv) {
    Multiply(v, 1.0f / fDiv);
}

void GLVector::Invert() {
    x = -x;
    y = -y;
    z = -z;
}

float GLVector::GetLength() const { return Length(x, y, z); }

// Saves the square root where lengths are only compared.
float GLVector::GetLengthSquare() const { return z * z + y * y + x * x; }

float GLVector::DotProduct(const GLVector& rWith) const {
    return rWith.z * z + rWith.y * y + rWith.x * x;
}

GLVector GLVector::CrossProduct(const GLVector& rWith) const {
    GLVector vResult;
    vResult.CrossProductOf(*this, rWith);
    return vResult;
}

void GLVector::CrossProductOf(const GLVector& vA, const GLVector& vB) {
    // Locals allow vA or vB to be this vector.
    float fX, fY, fZ;
    Cross(vA, vB, fX, fY, fZ);
    SetXYZ(fX, fY, fZ);
}

// For (1, 0, 0), (0, 1, 0) and the origin the normal is (0, 0, 1); swapping the first two points
// reverses it. Points on one line have no normal and give a zero vector.
void GLVector::CalculateNormal(const GLVector& v1, const GLVector& v2, const GLVector& v3) {
    CalculateNormalNN(v1, v2, v3);
    Normalize();
}

// The length of the result is twice the triangle's area, so summing such normals weights each face
// by its size.
void GLVector::CalculateNormalNN(const GLVector& v1, const GLVector& v2, const GLVector& v3) {
    GLVector vEdge1, vEdge2;
    vEdge1.Subtract(v1, v3);
    vEdge2.Subtract(v2, v3);
    CrossProductOf(vEdge1, vEdge2);
}

void GLVector::Normalize() { ScaleToLength(x, y, z, 1.0f); }

void GLVector::Normalize(float fUnitLength) { ScaleToLength(x, y, z, fUnitLength); }

// OpenGL gives a vertex the normal current at that moment, so call this before RenderVertex.
void GLVector::RenderNormal() const { gl::Normal3f(x, y, z); }

void GLVector::RenderVertex() const { gl::Vertex3f(x, y, z); }

// GLInternalVector

GLInternalVector GLInternalVector::operator+(const GLInternalVector& rWith) const {
    return {x + rWith.x, y + rWith.y, z + rWith.z};
}

GLInternalVector GLInternalVector::operator-(const GLInternalVector& rWith) const {
    return {x - rWith.x, y - rWith.y, z - rWith.z};
}

GLInternalVector GLInternalVector::operator*(float fMul) const {
    return {x * fMul, y * fMul, z * fMul};
}

GLInternalVector GLInternalVector::operator/(float fDiv) const { return *this * (1.0f / fDiv); }

GLInternalVector& GLInternalVector::operator+=(const GLInternalVector& rWith) {
    x += rWith.x;
    y += rWith.y;
    z += rWith.z;
    return *this;
}

GLInternalVector& GLInternalVector::operator*=(float fMul) {
    x *= fMul;
    y *= fMul;
    z *= fMul;
    return *this;
}

float GLInternalVector::GetLength() const { return Length(x, y, z); }

void GLInternalVector::Normalize() { ScaleToLength(x, y, z, 1.0f); }

void GLInternalVector::Normalize(float fUnitLength) { ScaleToLength(x, y, z, fUnitLength); }

void GLInternalVector::CrossProductOf(const GLInternalVector& vA, const GLInternalVector& vB) {
    float fX, fY, fZ;
    Cross(vA, vB, fX, fY, fZ);
    SetXYZ(fX, fY, fZ);
}

void GLInternalVector::CalculateNormal(const GLInternalVector& v1, const GLInternalVector& v2,
                                       const GLInternalVector& v3) {
    CrossProductOf(v1 - v3, v2 - v3);
    Normalize();
}

void GLInternalVector::RotateZ(float fAngle) { RotateZ(*this, fAngle); }

// The angle is in radians and a positive one turns +x towards +y: (1, 0, z) at π/2 becomes about
// (0, 1, z). Both coordinates are computed before SetXYZ, which lets the in-place overload pass
// *this.
void GLInternalVector::RotateZ(const GLInternalVector& v, float fAngle) {
    float fCos = static_cast<float>(std::cos(static_cast<double>(fAngle)));
    float fSin = static_cast<float>(std::sin(static_cast<double>(fAngle)));
    float fX = v.x * fCos - v.y * fSin;
    float fY = v.y * fCos + v.x * fSin;
    SetXYZ(fX, fY, v.z);
}

void GLInternalVector::RenderVertex() const { gl::Vertex3f(x, y, z); }

void GLInternalVector::RenderNormal() const { gl::Normal3f(x, y, z); }

}  // namespace Vevoror::Chart::ZARazi
