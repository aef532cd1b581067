// GLBar, the solid rectangular box of bar charts, with its face and normal tables.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLBar : public GLAxisParallelPrimitive {
public:
    // Corner indices, four per face, each face counter-clockwise seen from outside: front,
    // right, back, left, top, bottom.
    static constexpr int16_t c_BarVertexIndices[24] = {0, 2, 3, 1, 2, 4, 5, 3, 4, 6, 7, 5,
                                                       6, 0, 1, 7, 1, 3, 5, 7, 2, 0, 6, 4};
    // One outward normal per face, in the order of c_BarVertexIndices.
    static constexpr float c_BarNormalVectors[6][3] = {{0, 0, 1},  {1, 0, 0}, {0, 0, -1},
                                                       {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

    // Untextured: 24 quad vertices appended to the shared array without flushing. With a
    // current texture: the batch is flushed and the six faces are drawn one by one, each with
    // its own texture-generation planes.
    void Render() override;
    // The twelve edges as one line list.
    void RenderBorder() override;

protected:
    // Writes the eight corners: 0..3 the front (+z) face, 4..7 the back face.
    void InitVertices(GLInternalVector* v) const;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
