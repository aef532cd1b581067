// GLVector, the public three-float vector of the library interface, and the compact internal
// records GLInternalVector and GLInternal2DVector that are written straight into OpenGL arrays.
#pragma once

#include <type_traits>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// Position, size, direction or normal passed in by the host.
struct GLVector {
    float x;
    float y;
    float z;

    constexpr GLVector() : x(0), y(0), z(0) {}
    constexpr GLVector(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    float GetX() const { return x; }
    void SetX(float fValue) { x = fValue; }
    float GetY() const { return y; }
    void SetY(float fValue) { y = fValue; }
    float GetZ() const { return z; }
    void SetZ(float fValue) { z = fValue; }

    void SetXYZ(float fX, float fY, float fZ) {
        x = fX;
        y = fY;
        z = fZ;
    }
    void Add(const GLVector& v1, const GLVector& v2);
    void Subtract(const GLVector& v1, const GLVector& v2);
    void Multiply(const GLVector& v, float fMul);
    // Multiplies by the reciprocal of fDiv.
    void Divide(const GLVector& v, float fDiv);
    void Invert();

    float GetLength() const;
    float GetLengthSquare() const;
    float DotProduct(const GLVector& rWith) const;
    // this × rWith (right-handed).
    GLVector CrossProduct(const GLVector& rWith) const;
    void CrossProductOf(const GLVector& vA, const GLVector& vB);
    // Unit normal of (v1 − v3) × (v2 − v3): faces the viewer when v1, v2, v3 run counter-clockwise.
    void CalculateNormal(const GLVector& v1, const GLVector& v2, const GLVector& v3);
    // The same normal without normalisation.
    void CalculateNormalNN(const GLVector& v1, const GLVector& v2, const GLVector& v3);
    // A zero vector stays zero; any other, however short, is scaled to the requested length.
    void Normalize();
    void Normalize(float fUnitLength);

    // Immediate-mode output, for use between glBegin and glEnd.
    void RenderNormal() const;
    void RenderVertex() const;
};

// Three consecutive floats and nothing else: an array of them is an OpenGL array of 3 floats with
// stride 0. Deliberately without constructors, so that a fresh record is uninitialised.
struct GLInternalVector {
    float x;
    float y;
    float z;

    // Inline: the shapes write every vertex and normal through these.
    void SetXY(float fX, float fY) {
        x = fX;
        y = fY;
    }
    void SetXYZ(float fX, float fY, float fZ) {
        x = fX;
        y = fY;
        z = fZ;
    }
    void SetZero() { SetXYZ(0, 0, 0); }
    void InitFromVector(const GLVector& rFrom) { SetXYZ(rFrom.x, rFrom.y, rFrom.z); }

    GLInternalVector operator+(const GLInternalVector& rWith) const;
    GLInternalVector operator-(const GLInternalVector& rWith) const;
    GLInternalVector operator*(float fMul) const;
    // Scales by the reciprocal of fDiv.
    GLInternalVector operator/(float fDiv) const;
    GLInternalVector& operator+=(const GLInternalVector& rWith);
    GLInternalVector& operator*=(float fMul);

    float GetLength() const;
    void Normalize();
    void Normalize(float fUnitLength);
    void CrossProductOf(const GLInternalVector& vA, const GLInternalVector& vB);
    void CalculateNormal(const GLInternalVector& v1, const GLInternalVector& v2, const GLInternalVector& v3);
    // Counter-clockwise about the z axis by fAngle radians; z is unchanged.
    void RotateZ(float fAngle);
    // this = v rotated like RotateZ(fAngle), z copied from v.
    void RotateZ(const GLInternalVector& v, float fAngle);

    void RenderVertex() const;
    void RenderNormal() const;
};

// Two consecutive floats: an array of them is an OpenGL texture-coordinate array of 2 floats.
struct GLInternal2DVector {
    float x;
    float y;
};

static_assert(sizeof(GLInternalVector) == 3 * sizeof(float));
static_assert(std::is_standard_layout_v<GLInternalVector> && std::is_trivial_v<GLInternalVector>);
static_assert(sizeof(GLInternal2DVector) == 2 * sizeof(float));
static_assert(std::is_standard_layout_v<GLInternal2DVector> && std::is_trivial_v<GLInternal2DVector>);
static_assert(std::is_standard_layout_v<GLVector> && std::is_trivially_copyable_v<GLVector>);

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
