// Segments, line lists, line strips and points.
#include <ZARazi/GLLines.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLException.h>
#include <ZARazi/Platform/Exceptions.h>

#include "device/GLCalls.h"

#include <cstddef>
#include <new>

namespace Vevoror::Chart::ZARazi {

namespace {

// The largest buffer a line shape allocates; a larger one counts as a failed allocation.
constexpr std::size_t cMaxBufferBytes = 0x7FFFFFFF;

// nVertices zeroed vertices, or null when they cannot be had.
std::unique_ptr<GLInternalVector[]> AllocateVertices(std::size_t nVertices) {
    // Dividing the limit, rather than multiplying the count, keeps the test itself from
    // overflowing.
    if (nVertices > cMaxBufferBytes / sizeof(GLInternalVector)) return nullptr;
    // The nothrow form reports failure as null, which both Init methods turn into an
    // OutOfMemoryException.
    return std::unique_ptr<GLInternalVector[]>(new (std::nothrow) GLInternalVector[nVertices]());
}

}  // namespace

// ---- GLLine ----

void GLLine::RenderBorder() {
    DrawInLinePasses([this] { RenderBorderSinglePass(); });
}

void GLLine::RenderBorderSinglePass() {
    gl::Begin(GL_LINES);
    v1.RenderVertex();
    v2.RenderVertex();
    gl::End();
}

void GLLine::RenderBorderOverlap() {
    // Maps the lines slightly nearer, so depth 0.5 becomes 0.4995 and they win over surfaces at
    // the same depth. The full range is set again afterwards, whatever it was before.
    gl::DepthRange(0.0, 0.999);
    RenderBorder();
    gl::DepthRange(0.0, 1.0);
}

// ---- GLLineArray ----

void GLLineArray::Init(GLDevice* pDevice, int32_t nMaxLines) {
    // Checked before anything changes, so a bad argument leaves an existing list intact.
    if (nMaxLines < 1) throw Platform::ArgumentException("GLLineArray::Init: a line list holds at least one line");
    m_pArray = nullptr;
    m_pDevice = pDevice;
    // Frees the former buffer and drops its undrawn lines. If the allocation below fails, the list
    // stays empty and AddLine throws.
    Dispose();
    m_pArrVertex = AllocateVertices(std::size_t(nMaxLines) * 2);
    if (!m_pArrVertex) throw Platform::OutOfMemoryException("Cannot allocate vertex memory in GLLineArray::Init");
    m_nMaxLines = nMaxLines;
}

void GLLineArray::AddLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (!m_pArrVertex) throw GLException("GLLineArray::AddLine");
    // A full list is drawn and emptied to make room: with a capacity of 2, the third line draws
    // the first two and is stored at index 0.
    if (m_nLinesCount == m_nMaxLines) RenderBorder();
    GLInternalVector* p = &m_pArrVertex[std::size_t(m_nLinesCount) * 2];
    p[0].SetXYZ(x1, y1, z1);
    p[1].SetXYZ(x2, y2, z2);
    ++m_nLinesCount;
}

void GLLineArray::AddLine(const GLVector& v1, const GLVector& v2) { AddLine(v1.x, v1.y, v1.z, v2.x, v2.y, v2.z); }

void GLLineArray::RenderBorder() {
    // The count passed is in vertices, two per line. Resetting it afterwards means each line is
    // drawn once and AddLine starts at the front again.
    DrawLinesFrom(GL_LINES, m_pArrVertex.get(), 2 * m_nLinesCount);
    m_nLinesCount = 0;
}

void GLLineArray::Dispose() {
    m_pArrVertex.reset();
    m_nLinesCount = 0;
    m_nMaxLines = 0;
}

// ---- GLLineStrip ----

void GLLineStrip::Init(GLDevice* pDevice, int32_t nMaxVertices) {
    // Two is a real minimum: after a full strip is drawn, AddPoint keeps one vertex in slot 0 and
    // writes the new one to slot 1.
    if (nMaxVertices < 2)
        throw Platform::ArgumentException("GLLineStrip::Init: a line strip holds at least two vertices");
    m_pArray = nullptr;
    m_pDevice = pDevice;
    Dispose();
    m_pArrVertex = AllocateVertices(std::size_t(nMaxVertices));
    if (!m_pArrVertex) throw Platform::OutOfMemoryException("Cannot allocate vertex memory in GLLineStrip::Init");
    m_nMaxVertices = nMaxVertices;
}

void GLLineStrip::AddPoint(float x, float y, float z) {
    if (!m_pArrVertex) throw GLException("GLLineStrip::AddPoint");
    if (m_nVertexCount == m_nMaxVertices) {
        // Resets the count but leaves the buffer contents, so the last vertex can still be copied.
        // With a capacity of 4, a fifth point draws the first four, then the fourth moves to slot
        // 0 and the fifth goes to slot 1.
        RenderBorder();
        // The next part starts where the drawn one ended.
        m_pArrVertex[0] = m_pArrVertex[std::size_t(m_nMaxVertices) - 1];
        m_nVertexCount = 1;
    }
    m_pArrVertex[std::size_t(m_nVertexCount)].SetXYZ(x, y, z);
    ++m_nVertexCount;
}

void GLLineStrip::AddPoint(const GLVector& v) { AddPoint(v.x, v.y, v.z); }

void GLLineStrip::RenderBorder() {
    DrawLinesFrom(GL_LINE_STRIP, m_pArrVertex.get(), m_nVertexCount);
    // After a direct call the next point starts a separate strip; only AddPoint carries the last
    // vertex over.
    m_nVertexCount = 0;
}

void GLLineStrip::Dispose() {
    m_pArrVertex.reset();
    m_nVertexCount = 0;
    m_nMaxVertices = 0;
}

// ---- GLPoint ----

void GLPoint::RenderBorder() {
    BeginPoints(m_fPointSize);
    v.RenderVertex();
    EndPoints();
}

void GLPoint::BeginPoints(float fPointSize) {
    FlushBatch();
    gl::PointSize(fPointSize);
    if (m_pDevice->m_bRenderLinesOnTwoStages) EnableColorAndDepth();
    gl::Begin(GL_POINTS);
}

void GLPoint::EndPoints() { gl::End(); }

}  // namespace Vevoror::Chart::ZARazi
