// GLSphere, a sphere or axis-aligned ellipsoid drawn from a unit-sphere mesh that is built once
// by subdividing an icosahedron; and GLSphereSegment, a patch of an ellipsoid between two angle
// ranges, drawn in immediate mode, with which the rounded shapes make their corners.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// A patch of the ellipsoid centre + radius ⊙ n, where the unit direction at azimuth β (in the
// xy plane, from +x towards +y) and elevation α (towards −z) is
// n = (cos β · cos α, sin β · cos α, −sin α). Angles are in radians. The caller fills the
// fields directly; the record holds no resources and has no constructor.
struct GLSphereSegment {
    GLInternalVector m_vecCenter;
    // Radii along x, y and z.
    GLInternalVector m_vecRadius;
    // Azimuth range β.
    float m_fStartXY;
    float m_fEndXY;
    // Elevation range α.
    float m_fStartYZ;
    float m_fEndYZ;

    void SetAnglesXY(float fStart, float fEnd) {
        m_fStartXY = fStart;
        m_fEndXY = fEnd;
    }
    void SetAnglesYZ(float fStart, float fEnd) {
        m_fStartYZ = fStart;
        m_fEndYZ = fEnd;
    }

    // Cuts the azimuth range into slices of fIncrementAngle (the last one may be narrower; a
    // range shorter than one step, or empty, gives one slice) and draws each with DrawSlice.
    // A step that does not move the angle on (zero, negative, or lost in the rounding of a
    // large angle) ends the cutting with one last slice up to the end of the range; so does
    // going once round and a little more, which only covers the same surface again.
    void Render(float fIncrementAngle) const;
    // One GL_QUAD_STRIP between the azimuths fBeta1 and fBeta2, stepping the elevation from
    // its start by fIncrementAngle and ending exactly at its end, each point with the unit
    // sphere's normal. Wound counter-clockwise seen from outside when fBeta1 < fBeta2 and the
    // elevation range runs upwards.
    void DrawSlice(float fIncrementAngle, float fBeta1, float fBeta2) const;
};

class GLSphere : public GLAxisParallelPrimitive {
public:
    static constexpr int32_t cMinLevelOfDetail = 1;
    static constexpr int32_t cMaxLevelOfDetail = 4;

    // A regular icosahedron inscribed in the unit sphere: its twelve vertices and its twenty
    // faces, each face clockwise seen from outside (the mesh builder turns them round).
    static constexpr float cX = 0.5257311f;
    static constexpr float cZ = 0.8506508f;
    static constexpr float c_arrvdata[12][3] = {{-cX, 0, cZ}, {cX, 0, cZ},  {-cX, 0, -cZ}, {cX, 0, -cZ},
                                                {0, cZ, cX},  {0, cZ, -cX}, {0, -cZ, cX},  {0, -cZ, -cX},
                                                {cZ, cX, 0},  {-cZ, cX, 0}, {cZ, -cX, 0},  {-cZ, -cX, 0}};
    static constexpr int32_t c_arrtindirecs[20][3] = {
        {0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
        {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
        {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
    // The corners that lay a texture over the unit sphere's front view.
    static constexpr float c_arrtex[3][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}};

    GLSphere() = default;
    ~GLSphere() override = default;
    GLSphere(const GLSphere&) = delete;
    GLSphere& operator=(const GLSphere&) = delete;

    // Binds the device and, the first time, builds the mesh at nLevelOfDetail (clamped to
    // 1..4): 60 × 4^(level − 1) vertices, each both position and normal on the unit sphere.
    // Later calls only rebind the device and keep the first mesh. The sphere does not use the
    // device's shared array. When the memory cannot be had, throws OutOfMemoryException
    // ("Cannot allocate vertex memory in GLSphere::Init") and the sphere has no mesh.
    void Init(GLDevice* pDevice, int32_t nLevelOfDetail);
    // The mesh scaled into the box Center ± Dimensions / 2, drawn in one glDrawArrays from the
    // sphere's own buffer. With a current texture the device's pending batch is drawn first and
    // the texture's planes are set in the unit sphere's coordinates. Without a mesh (before
    // Init, after Dispose or a failed Init) nothing is drawn.
    void Render() override;
    // Releases the mesh; safe to call twice. A later Init builds a new one.
    void Dispose();

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    int32_t GetVertexCount() const { return m_nVertexCount; }

protected:
    // Zeroed room for nVertices vertices, or null when it cannot be had.
    virtual std::unique_ptr<GLInternalVector[]> AllocateVertices(int32_t nVertices);
    // Splits the triangle v1, v2, v3 (clockwise seen from outside) nComplexity − 1 times, each
    // time into four with the edge midpoints pushed onto the unit sphere, and writes the
    // resulting triangles counter-clockwise at nCurrentVertex, which advances past them.
    void Subdivide(const GLInternalVector& v1, const GLInternalVector& v2, const GLInternalVector& v3,
                   int32_t nComplexity, int32_t& nCurrentVertex);

    // The unit-sphere mesh as independent triangles; owned.
    std::unique_ptr<GLInternalVector[]> m_pArrVertex;
    int32_t m_nVertexCount = 0;
    int32_t m_nLevelOfDetail = 0;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
