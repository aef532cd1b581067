// GLBoundCube: corners of the scene's bounding box and their screen rectangle.
#include <ZARazi/GLBoundCube.h>

#include <ZARazi/GLCamera.h>
#include <ZARazi/Platform/Exceptions.h>

#include <cmath>

namespace Vevoror::Chart::ZARazi {

// Corners 0 to 3 are the bottom face and 4 to 7 the top face in the same order around the box. The
// offset moves only the corners; m_vecSemiDimensions stays the plain half size.
void GLBoundCube::ConstructBoundCube(GLVector vecDimensions, GLVector vecSceneOffset) {
    m_vecSemiDimensions.Multiply(vecDimensions, 0.5f);
    const float sx = m_vecSemiDimensions.x;
    const float sy = m_vecSemiDimensions.y;
    const float sz = m_vecSemiDimensions.z;
    m_arrSceneCube[0].SetXYZ(-sx, -sy, -sz);
    m_arrSceneCube[1].SetXYZ(-sx, -sy, sz);
    m_arrSceneCube[2].SetXYZ(sx, -sy, sz);
    m_arrSceneCube[3].SetXYZ(sx, -sy, -sz);
    m_arrSceneCube[4].SetXYZ(-sx, sy, -sz);
    m_arrSceneCube[5].SetXYZ(-sx, sy, sz);
    m_arrSceneCube[6].SetXYZ(sx, sy, sz);
    m_arrSceneCube[7].SetXYZ(sx, sy, -sz);
    for (GLVector& corner : m_arrSceneCube) corner.Subtract(corner, vecSceneOffset);
}

// Projects through the matrices the camera last stored, so the camera must have stored the
// projection to be measured before this call.
Platform::RectangleF GLBoundCube::GetCubeBoundRectangle(const GLCamera* pCamera) const {
    if (pCamera == nullptr) throw Platform::ArgumentException("GLBoundCube::GetCubeBoundRectangle: no camera");
    GLVector q;
    // The first corner seeds all four bounds with its unrounded position, while the other seven
    // arrive rounded to whole pixels. If this corner projects to NaN, the bounds stay NaN and so
    // does the rectangle, which the camera's fitting treats as an empty box.
    pCamera->ProjectFloat(m_arrSceneCube[0], q);
    float fMinX = q.x, fMaxX = q.x, fMinY = q.y, fMaxY = q.y;
    for (int i = 1; i < 8; ++i) {
        pCamera->ProjectInt(m_arrSceneCube[i], q);
        // Comparisons with NaN are false, so a NaN coordinate never replaces a bound.
        if (q.x < fMinX) fMinX = q.x;
        if (q.x > fMaxX) fMaxX = q.x;
        if (q.y < fMinY) fMinY = q.y;
        if (q.y > fMaxY) fMaxY = q.y;
    }
    return Platform::RectangleF(fMinX, fMinY, std::fabs(fMaxX - fMinX), std::fabs(fMaxY - fMinY));
}

void GLBoundCube::StretchBoundCubeHeight(const GLCamera* pCamera, float /*fRatio*/) {
    if (pCamera == nullptr) return;
    GLVector q;
    pCamera->ProjectFloat(GLVector(m_vecSemiDimensions.x, 0.0f, 0.0f), q);
    pCamera->ProjectFloat(GLVector(0.0f, m_vecSemiDimensions.y, 0.0f), q);
    pCamera->ProjectFloat(GLVector(0.0f, 0.0f, m_vecSemiDimensions.z), q);
}

void GLBoundCube::StretchBoundCubeWidht(const GLCamera* /*pCamera*/, float /*fRatio*/) {}

}  // namespace Vevoror::Chart::ZARazi
