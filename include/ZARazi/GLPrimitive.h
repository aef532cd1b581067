// The chart-shape framework: GLPrimitive, the root of every shape the device keeps one instance
// of, the box and segment bases GLAxisParallelPrimitive and GLSegmentPrimitive, the base of the
// edged bars GLEdgeBar, and GLColorLine.
#pragma once

#include <ZARazi/GLVector.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLDevice;
class GLVertexArray;

// √½ in single precision: the component of a normal that bisects two axes.
inline constexpr float fNormalConst = 0.7071068f;

// The root of every shape. What every shape does, so that the device's one batching array
// stays consistent:
// - Independent triangles and quads with normals are reserved with GetVertexSpace and written
//   in place without flushing, so that a run of shapes of one mode becomes one draw call.
// - Strips, fans and loops of faces take the whole array with OccupyArray after a flush and
//   are drawn at once, never joined to other shapes.
// - Outlines are batched as independent lines (BatchLines, LinePath), vertices only, and drawn
//   with the outlines of the shapes around them at the next flush, in the line passes of the
//   device; lines drawn in immediate mode or from a buffer of the shape's own flush the batch
//   first, so that the order of drawing stays the order of the calls.
// - Immediate-mode shapes emit glBegin/glEnd geometry without flushing; batched vertices still
//   pending are drawn at the next flush.
// - A shape that batches flushes before it sets texture-generation planes, then draws its
//   textured faces one by one.
// - Normals are written only while the device renders them (m_bRenderNormals) unless a shape
//   says otherwise.
// - A curved shape clamps its level of detail so that its largest single request fits the
//   1024-vertex array.
// - With m_bRenderLinesOnTwoStages set, a batch of 3D outlines is drawn in a colour pass and
//   then a depth pass, and the masks are left in the depth-pass state.
class GLPrimitive {
public:
    GLPrimitive() = default;
    virtual ~GLPrimitive() = default;

    // Binds the shape to its device and the device's shared vertex array. Called once, right
    // after construction.
    void Init(GLDevice* pDevice);

    // The filled shape and its outline, from the current field values. The base draws nothing.
    virtual void Render() {}
    virtual void RenderBorder() {}

    GLDevice* GetDevice() const { return m_pDevice; }

protected:
    // Depth writes off, all colour channels on: the blended first pass of an antialiased line.
    static void EnableLineColorPass();
    // Depth writes on, colour writes off: the second pass, which only records the line's depth.
    static void EnableLineDepthPass();
    // Depth and colour writes on: points and surface lines, drawn in one pass.
    static void EnableColorAndDepth();

    // Runs draw once, or with the device's two-stage lines as a colour pass and then a depth
    // pass; the masks are left in the depth-pass state.
    template <class F>
    void DrawInLinePasses(F&& draw) {
        FlushBatch();
        if (RendersLinesOnTwoStages()) {
            EnableLineColorPass();
            draw();
            EnableLineDepthPass();
        }
        draw();
    }
    bool RendersLinesOnTwoStages() const;
    // Draws what the device's batch holds, so that lines drawn at once come after it.
    void FlushBatch();

    // Draws the lines that the shape has put into the shared array with OccupyArray, in one or
    // two passes as the device's line phase asks, and empties the array.
    void FlushLines();
    // Room for nVertices vertices of independent lines in the device's batch, drawn together
    // with the outlines of other shapes at the next flush: in the device's line passes for a
    // scene outline (bScene), in one pass for the overlay's.
    GLInternalVector* BatchLines(int32_t nVertices, bool bScene = true);

    // An outline given point by point, its segments batched as independent lines. A stippled
    // line keeps its pattern running along a strip or loop but starts it again on every
    // independent segment, so with a stipple the path takes the whole array as one strip or
    // loop of its nPoints points and is drawn by Finish, as outlines were drawn one by one.
    // The path through n points of a buffer, drawn as LinePath draws it.
    void BatchPath(const GLInternalVector* pPoints, int32_t n, bool bClosed, bool bScene);
    class LinePath {
    public:
        LinePath(GLPrimitive& shape, int32_t nPoints, bool bClosed, bool bScene);
        void To(const GLInternalVector& p);
        // Closes a loop and draws a stippled path.
        void Finish();

    private:
        GLPrimitive& m_Shape;
        GLInternalVector m_First, m_Last;
        GLInternalVector* m_pWhole = nullptr;
        int32_t m_nDone = 0;
        bool m_bClosed, m_bScene;
    };
    // Draws nVertices lines in mode from a buffer of the shape's own, in one or two passes as
    // FlushLines does. OpenGL's vertex pointer is left on the buffer.
    void DrawLinesFrom(uint32_t mode, const GLInternalVector* pVertices, int32_t nVertices);

    // A level of detail as the shapes with curved parts store it: 1 for values up to 0,
    // nMaximum above it. The maxima are chosen so that the largest request fits the array.
    static int32_t ClampLevelOfDetail(int32_t nValue, int32_t nMaximum) {
        if (nValue <= 0) return 1;
        return nValue > nMaximum ? nMaximum : nValue;
    }
    // Angle of one step at a level of detail: a full turn takes 2 × nLevelOfDetail steps.
    static float GetIncrementAngleFromLOD(int32_t nLevelOfDetail) {
        return 3.14159274f / static_cast<float>(nLevelOfDetail);
    }

    GLDevice* m_pDevice = nullptr;
    // The device's batching array; not owned. Null for shapes that draw from a buffer of their
    // own.
    GLVertexArray* m_pArray = nullptr;
};

// A shape that fills the axis-aligned box Center ± Dimensions / 2.
class GLAxisParallelPrimitive : public GLPrimitive {
public:
    GLVector Center;
    // Full extent along x, y and z.
    GLVector Dimensions;
};

// A shape given by a centre and an angular range in radians.
class GLSegmentPrimitive : public GLPrimitive {
public:
    GLVector Center;

    void SetAngles(float fBegin, float fEnd) {
        m_fBeginAngle = fBegin;
        m_fEndAngle = fEnd;
    }

protected:
    float m_fBeginAngle = 0.0f;
    float m_fEndAngle = 0.0f;
};

// The planes and cut sizes of one edged bar, rebuilt by every Render. The inner planes are
// where the cut or the rounding begins.
struct GLEdgeBarRenderInfo {
    float fLeft;
    float fLeftInner;
    float fRightInner;
    float fRight;
    float fBottom;
    float fBottomInner;
    float fTopInner;
    float fTop;
    float fFront;
    float fFrontInner;
    float fBackInner;
    float fBack;
    // Horizontal size of the cut or radius of the rounding.
    float fEdge;
    // Vertical sizes of the top and bottom rims; 0 for a flat rim.
    float fTopEdge;
    float fBottomEdge;
};

// Base of the bars whose top and bottom edges are cut or rounded.
class GLEdgeBar : public GLAxisParallelPrimitive {
public:
    bool m_bHasTopEdge = false;
    bool m_bHasBottomEdge = false;

    int32_t GetEdgePercent() const { return m_nEdgePercent; }
    // Clamped to 0..50.
    void SetEdgePercent(int32_t nValue) {
        m_nEdgePercent = nValue < 0 ? 0 : (nValue > 50 ? 50 : nValue);
    }

protected:
    // The box's planes and the sizes of its cuts as both edged bars measure them. The cut is
    // EdgePercent of the smaller horizontal dimension; rims that do not fit the height take
    // half of it each, and the horizontal cut is never reduced.
    void InitEdgeMeasures(GLEdgeBarRenderInfo& r) const {
        const float fSmaller = Dimensions.x < Dimensions.z ? Dimensions.x : Dimensions.z;
        r.fEdge = float(m_nEdgePercent) * fSmaller * 0.01f;
        float fTopEdge = m_bHasTopEdge ? r.fEdge : 0.0f;
        float fBottomEdge = m_bHasBottomEdge ? r.fEdge : 0.0f;
        if (fTopEdge + fBottomEdge > Dimensions.y) {
            if (fTopEdge > 0.0f) fTopEdge = Dimensions.y * 0.5f;
            if (fBottomEdge > 0.0f) fBottomEdge = Dimensions.y * 0.5f;
        }
        r.fTopEdge = fTopEdge;
        r.fBottomEdge = fBottomEdge;

        r.fLeft = Center.x - Dimensions.x * 0.5f;
        r.fRight = Center.x + Dimensions.x * 0.5f;
        r.fBottom = Center.y - Dimensions.y * 0.5f;
        r.fTop = Center.y + Dimensions.y * 0.5f;
        r.fFront = Center.z + Dimensions.z * 0.5f;
        r.fBack = Center.z - Dimensions.z * 0.5f;
        r.fLeftInner = r.fLeft + r.fEdge;
        r.fRightInner = r.fRight - r.fEdge;
        r.fBottomInner = r.fBottom + r.fBottomEdge;
        r.fTopInner = r.fTop - r.fTopEdge;
        r.fFrontInner = r.fFront - r.fEdge;
        r.fBackInner = r.fBack + r.fEdge;
    }

    int32_t m_nEdgePercent = 0;
};

// Reserved for coloured line work; it draws nothing so far.
class GLColorLine : public GLPrimitive {
public:
    void RenderBorder() override {}
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
