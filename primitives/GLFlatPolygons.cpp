// Quads, triangles, their double-sided forms, the floor rim and the surface brackets, all in
// immediate mode.
#include <ZARazi/GLFlatPolygons.h>

#include <ZARazi/GLDevice.h>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// The facet normals of the two halves (v1, v2, v4) and (v4, v2, v3) of a quad.
void QuadNormals(const GLQuad& q, GLVector& n1, GLVector& n2) {
    // Both halves share the diagonal v4 - v2, and all three edges start at v2. The operand order
    // is swapped for n2 so that both normals come out on the same side of a flat quad.
    GLVector d42, d12, d32;
    d42.Subtract(q.v4, q.v2);
    d12.Subtract(q.v1, q.v2);
    d32.Subtract(q.v3, q.v2);
    n1.CrossProductOf(d42, d12);
    n1.Normalize();
    n2.CrossProductOf(d32, d42);
    n2.Normalize();
}

GLVector Negated(GLVector v) {
    v.Invert();
    return v;
}

}  // namespace

void GLQuad::Render() {
    if (m_pDevice->m_bRenderNormals) {
        GLVector n1, n2;
        QuadNormals(*this, n1, n2);
        // Each half needs its own normal, which vertices shared in a strip could not carry, so a
        // quad bent along its diagonal is lit as two flat facets.
        gl::Begin(GL_TRIANGLES);
        n1.RenderNormal();
        v1.RenderVertex();
        v2.RenderVertex();
        v4.RenderVertex();
        n2.RenderNormal();
        v4.RenderVertex();
        v2.RenderVertex();
        v3.RenderVertex();
        gl::End();
    } else {
        // The order v1, v2, v4, v3 makes the strip split into (v1, v2, v4) and (v4, v2, v3), the
        // same halves and winding as the lit branch.
        gl::Begin(GL_TRIANGLE_STRIP);
        v1.RenderVertex();
        v2.RenderVertex();
        v4.RenderVertex();
        v3.RenderVertex();
        gl::End();
    }
}

void GLQuad::RenderBorder() {
    const auto loop = [this] {
        gl::Begin(GL_LINE_LOOP);
        v1.RenderVertex();
        v2.RenderVertex();
        v3.RenderVertex();
        v4.RenderVertex();
        gl::End();
    };
    DrawInLinePasses(loop);
}

void GLQuad::FloorSpecialRender(float x2, float x3, float z2, float z3, float y2, float y1) {
    // The inner rectangle lies 0.1 inside each edge: x from 0 to 4 gives 0.1 to 3.9. Both spans
    // must exceed 0.2, or the inner edges meet or cross.
    const float xa = x2 + 0.1f, xb = x3 - 0.1f;
    const float za = z2 + 0.1f, zb = z3 - 0.1f;
    // The floor sinks 0.18 below the rim but not below y1: with y1 = 0, y2 = 1 gives 0.82, while
    // y2 = 0.1 is held at 0.
    float yi = y2 - 0.18f;
    if (yi < y1) yi = y1;

    gl::PolygonOffset(0.8f, 1.0f);
    // One upward normal serves all five quads, so the slopes are lit like the level floor.
    gl::Normal3f(0.0f, 1.0f, 0.0f);
    gl::Begin(GL_QUADS);
    // The z3 side.
    gl::Vertex3f(x2, y2, z3);
    gl::Vertex3f(x3, y2, z3);
    gl::Vertex3f(xb, yi, zb);
    gl::Vertex3f(xa, yi, zb);
    // The x3 side.
    gl::Vertex3f(x3, y2, z3);
    gl::Vertex3f(x3, y2, z2);
    gl::Vertex3f(xb, yi, za);
    gl::Vertex3f(xb, yi, zb);
    // The z2 side.
    gl::Vertex3f(x3, y2, z2);
    gl::Vertex3f(x2, y2, z2);
    gl::Vertex3f(xa, yi, za);
    gl::Vertex3f(xb, yi, za);
    // The x2 side.
    gl::Vertex3f(x2, y2, z2);
    gl::Vertex3f(x2, y2, z3);
    gl::Vertex3f(xa, yi, zb);
    gl::Vertex3f(xa, yi, za);
    // The inner floor.
    gl::Vertex3f(xa, yi, zb);
    gl::Vertex3f(xb, yi, zb);
    gl::Vertex3f(xb, yi, za);
    gl::Vertex3f(xa, yi, za);
    gl::End();
}

void GL2SidedQuad::Render() {
    if (m_pDevice->m_bRenderNormals) {
        GLVector n1, n2;
        QuadNormals(*this, n1, n2);
        gl::Begin(GL_TRIANGLES);
        n1.RenderNormal();
        v1.RenderVertex();
        v2.RenderVertex();
        v4.RenderVertex();
        // The back of the same half: swapping two vertices reverses the winding, and the normal
        // has to turn with it.
        Negated(n1).RenderNormal();
        v2.RenderVertex();
        v1.RenderVertex();
        v4.RenderVertex();
        n2.RenderNormal();
        v4.RenderVertex();
        v2.RenderVertex();
        v3.RenderVertex();
        Negated(n2).RenderNormal();
        v4.RenderVertex();
        v3.RenderVertex();
        v2.RenderVertex();
        gl::End();
    } else {
        gl::Begin(GL_QUADS);
        v1.RenderVertex();
        v2.RenderVertex();
        v3.RenderVertex();
        v4.RenderVertex();
        v4.RenderVertex();
        v3.RenderVertex();
        v2.RenderVertex();
        v1.RenderVertex();
        gl::End();
    }
}

void GLTriangle::Render() {
    if (m_pDevice->m_bRenderNormals) {
        GLVector n;
        n.CalculateNormal(v1, v2, v3);
        // GL keeps the normal as current state, so one call before Begin covers all three
        // vertices.
        n.RenderNormal();
    }
    gl::Begin(GL_TRIANGLES);
    v1.RenderVertex();
    v2.RenderVertex();
    v3.RenderVertex();
    gl::End();
}

void GLTriangle::RenderBorder() {
    const auto loop = [this] {
        gl::Begin(GL_LINE_LOOP);
        v1.RenderVertex();
        v2.RenderVertex();
        v3.RenderVertex();
        gl::End();
    };
    DrawInLinePasses(loop);
}

void GL2SidedTriangle::Render() {
    const bool bNormals = m_pDevice->m_bRenderNormals;
    GLVector n;
    if (bNormals) {
        n.CalculateNormal(v1, v2, v3);
        n.RenderNormal();
    }
    gl::Begin(GL_TRIANGLES);
    v1.RenderVertex();
    v2.RenderVertex();
    v3.RenderVertex();
    // Has to stand between the two windings, because it applies to the vertices that follow. n is
    // computed only when bNormals is set.
    if (bNormals) Negated(n).RenderNormal();
    v1.RenderVertex();
    v3.RenderVertex();
    v2.RenderVertex();
    gl::End();
}

void GLSurfacePolygon::BeginLines() {
    FlushBatch();
    if (m_pDevice->m_bRenderLinesOnTwoStages) EnableColorAndDepth();
    gl::Begin(GL_LINES);
}

void GLSurfacePolygon::BeginTriangles() { gl::Begin(GL_TRIANGLES); }

void GLSurfacePolygon::BeginFan() { gl::Begin(GL_TRIANGLE_FAN); }

void GLSurfacePolygon::End() { gl::End(); }

void GLSurfacePolygon::Color(const Platform::Color& c, float fAlpha) {
    // Maps channels from 0..255 to 0..1, so 51 becomes 0.2. fAlpha is passed on unscaled and has
    // to be in 0..1 already.
    const float k = 1.0f / 255.0f;
    gl::Color4f(c.R * k, c.G * k, c.B * k, fAlpha);
}

void GLSurfacePolygon::Color(const Platform::Color& c) { Color(c, c.A * (1.0f / 255.0f)); }

}  // namespace Vevoror::Chart::ZARazi
