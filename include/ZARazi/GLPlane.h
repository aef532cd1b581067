// GLPlane, the plane equation a·x + b·y + c·z + d = 0 in the form glTexGenfv takes.
#pragma once

#include <type_traits>

#include <ZARazi/GLVector.h>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// Four consecutive floats a, b, c, d; left uninitialised until DefinePlane or an assignment.
struct GLPlane {
    float a;
    float b;
    float c;
    float d;

    // The plane through vecPoint with normal vecNormal, which is taken as it is (not normalised).
    void DefinePlane(const GLVector& vecNormal, const GLVector& vecPoint);
    // Writes a, b, c, d into arrValues[0..3].
    void FillVector(float* arrValues) const;
};

static_assert(sizeof(GLPlane) == 4 * sizeof(float));
static_assert(std::is_standard_layout_v<GLPlane> && std::is_trivial_v<GLPlane>);

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
