// The 3D line work: GLLine (one segment), GLLineArray (many segments collected in a buffer of
// its own), GLLineStrip (a polyline of any length collected likewise) and GLPoint. All of them
// draw with RenderBorder, in one pass or in the colour and depth passes of antialiased lines.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLLine : public GLPrimitive {
public:
    GLVector v1;
    GLVector v2;

    void RenderBorder() override;
    // One pass, whatever the line phase, without touching the masks.
    void RenderBorderSinglePass();
    // As RenderBorder, pulled slightly towards the viewer so that it wins the depth test
    // against a face in its own plane; the depth range is 0..1 again afterwards.
    void RenderBorderOverlap();
};

// Independent segments of one style, collected and then drawn together by RenderBorder. A full
// buffer draws itself when the next segment comes.
class GLLineArray : public GLPrimitive {
public:
    GLLineArray() = default;
    GLLineArray(const GLLineArray&) = delete;
    GLLineArray& operator=(const GLLineArray&) = delete;

    // Allocates room for nMaxLines segments, all zero, and empties the list; the shape does not
    // use the device's shared array. Fewer than one segment throws ArgumentException; a failed
    // allocation (also any buffer beyond 2 GiB) throws OutOfMemoryException
    // ("Cannot allocate vertex memory in GLLineArray::Init") and leaves the list without a
    // buffer.
    void Init(GLDevice* pDevice, int32_t nMaxLines);
    // Throws GLException when the list has no buffer (before Init or after Dispose).
    void AddLine(float x1, float y1, float z1, float x2, float y2, float z2);
    void AddLine(const GLVector& v1, const GLVector& v2);
    // Draws the pending segments and empties the list.
    void RenderBorder() override;
    // Releases the buffer; safe to call twice.
    void Dispose();

    int32_t GetLinesCount() const { return m_nLinesCount; }
    int32_t GetMaxLines() const { return m_nMaxLines; }

protected:
    // Two vertices per segment; owned.
    std::unique_ptr<GLInternalVector[]> m_pArrVertex;
    int32_t m_nLinesCount = 0;
    int32_t m_nMaxLines = 0;
};

// A connected polyline collected in a buffer of its own. RenderBorder draws the pending
// vertices and ends the strip; a full buffer draws itself and the strip goes on from its last
// vertex, so the parts join without a gap.
class GLLineStrip : public GLPrimitive {
public:
    GLLineStrip() = default;
    GLLineStrip(const GLLineStrip&) = delete;
    GLLineStrip& operator=(const GLLineStrip&) = delete;

    // Allocates room for nMaxVertices vertices, all zero, and empties the strip; the shape does
    // not use the device's shared array. Fewer than two vertices (too few to go on from a full
    // buffer) throws ArgumentException; a failed allocation (also any buffer beyond 2 GiB)
    // throws OutOfMemoryException ("Cannot allocate vertex memory in GLLineStrip::Init") and
    // leaves the strip without a buffer.
    void Init(GLDevice* pDevice, int32_t nMaxVertices);
    // Throws GLException when the strip has no buffer (before Init or after Dispose).
    void AddPoint(float x, float y, float z);
    void AddPoint(const GLVector& v);
    void RenderBorder() override;
    // Releases the buffer; safe to call twice.
    void Dispose();

    int32_t GetVertexCount() const { return m_nVertexCount; }
    int32_t GetMaxVertices() const { return m_nMaxVertices; }

protected:
    // Owned.
    std::unique_ptr<GLInternalVector[]> m_pArrVertex;
    int32_t m_nVertexCount = 0;
    int32_t m_nMaxVertices = 0;
};

// Points, drawn in one pass with colour and depth writes on. The point size stays set after
// every call.
class GLPoint : public GLPrimitive {
public:
    GLVector v;

    void RenderBorder() override;
    float GetPointSize() const { return m_fPointSize; }
    // Any value, passed to OpenGL as it is.
    void SetPointSize(float fValue) { m_fPointSize = fValue; }
    // Opens a stream of points that the host emits itself (GLVector::RenderVertex) and closes
    // with EndPoints.
    void BeginPoints(float fPointSize);
    void EndPoints();

protected:
    float m_fPointSize = 1.0f;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
