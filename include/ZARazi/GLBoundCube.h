// GLBoundCube: the scene's axis-aligned bounding box, and the rectangle of viewport pixels it
// covers under a camera's stored projection.
#pragma once

#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Types.h>

#include <array>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLCamera;

class GLBoundCube {
public:
    // Eight corners and the half extents, all (0, 0, 0).
    GLBoundCube() = default;
    virtual ~GLBoundCube() = default;

    // Half extents = vecDimensions × 0.5; corners, in index order, (−,−,−), (−,−,+), (+,−,+),
    // (+,−,−), (−,+,−), (−,+,+), (+,+,+), (+,+,−) of the half extents, each less vecSceneOffset.
    void ConstructBoundCube(GLVector vecDimensions, GLVector vecSceneOffset);
    // The smallest rectangle of viewport pixels (origin top left, y downward) holding the
    // projections of the corners under the camera's stored matrices: corner 0 unrounded
    // (ProjectFloat), the others rounded (ProjectInt); a NaN coordinate never replaces a bound.
    // Throws Platform::ArgumentException when pCamera is null.
    Platform::RectangleF GetCubeBoundRectangle(const GLCamera* pCamera) const;
    // Both leave the box unchanged: the first projects the ends of the three half-axes through
    // the camera (when there is one) and drops the results, the second does nothing.
    void StretchBoundCubeHeight(const GLCamera* pCamera, float fRatio);
    void StretchBoundCubeWidht(const GLCamera* pCamera, float fRatio);

    std::array<GLVector, 8> m_arrSceneCube{};
    GLVector m_vecSemiDimensions;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
