// The four-sided pyramids that fill their box: GLPyramid (base on the bottom, apex at the top
// centre) and GLInvertedPyramid (base on the top, apex at the bottom centre).
#pragma once

#include <ZARazi/GLPrimitive.h>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// What the upright and the inverted pyramid share: everything but which end the apex is at.
class GLPyramidBase : public GLAxisParallelPrimitive {
public:
    // Untextured: six triangles (18 vertices) join the shared GL_TRIANGLES batch without a
    // flush, with normals only while the device renders them. Textured: the batch is flushed
    // and each face is drawn in immediate mode under its own planes, the picture filling the
    // face's bounding rectangle.
    void Render() override;
    // The eight edges as one line list of 16 vertices.
    void RenderBorder() override;

protected:
    explicit GLPyramidBase(bool bInverted) : m_bInverted(bInverted) {}

    // The four base corners V0..V3 (front left, front right, back right, back left) and the
    // apex V4.
    void InitVertices(GLInternalVector* v) const;

private:
    void RenderTextured(const GLInternalVector* v);

    // Base on the top face and the apex at the bottom centre.
    const bool m_bInverted;
};

class GLPyramid : public GLPyramidBase {
public:
    GLPyramid() : GLPyramidBase(false) {}
};

class GLInvertedPyramid : public GLPyramidBase {
public:
    GLInvertedPyramid() : GLPyramidBase(true) {}
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
