// Flat polygons given by their corners, drawn in immediate mode: GLQuad (with the floor rim),
// GLTriangle, their double-sided forms GL2SidedQuad and GL2SidedTriangle, and GLSurfacePolygon,
// the brackets and colour calls with which a host streams surface meshes itself.
#pragma once

#include <ZARazi/GLPrimitive.h>
#include <ZARazi/Platform/Types.h>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// A quadrilateral v1, v2, v3, v4; counter-clockwise seen from the front gives front-facing
// normals. It is split along v2–v4, and each half is lit as a facet of its own.
class GLQuad : public GLPrimitive {
public:
    GLVector v1;
    GLVector v2;
    GLVector v3;
    GLVector v4;

    void Render() override;
    // A line loop through the four corners.
    void RenderBorder() override;
    // The rim of a floor tray: a band sloping from the rectangle x2..x3 × z2..z3 at height y2
    // inward by 0.1 and down by 0.18 (never below y1), plus the inner floor. The corner fields
    // are not used; the polygon offset (0.8, 1) stays set.
    void FloorSpecialRender(float x2, float x3, float z2, float z3, float y2, float y1);
};

// A quadrilateral visible and lit from both sides, also with back faces culled.
class GL2SidedQuad : public GLQuad {
public:
    void Render() override;
};

// A triangle v1, v2, v3; counter-clockwise seen from the front gives a front-facing normal.
class GLTriangle : public GLPrimitive {
public:
    GLVector v1;
    GLVector v2;
    GLVector v3;

    void Render() override;
    // A line loop through the three corners.
    void RenderBorder() override;
};

// A triangle visible and lit from both sides, also with back faces culled.
class GL2SidedTriangle : public GLTriangle {
public:
    void Render() override;
};

// Brackets for surface meshes that the host emits vertex by vertex. The colour calls neither
// flush nor look at the render mode: they are meant for use between the brackets.
class GLSurfacePolygon : public GLPrimitive {
public:
    // Surface grid lines, drawn in one pass with colour and depth writes on.
    void BeginLines();
    static void BeginTriangles();
    static void BeginFan();
    static void End();
    static void Color(const Platform::Color& c, float fAlpha);
    static void Color(const Platform::Color& c);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
