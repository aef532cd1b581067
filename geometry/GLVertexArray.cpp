// The batching buffer.
#include <ZARazi/GLVertexArray.h>

#include <ZARazi/GLException.h>
#include <ZARazi/Platform/Exceptions.h>

#include "device/GLCalls.h"

#include <cassert>

#include <cstring>
#include <new>
#include <string>

namespace Vevoror::Chart::ZARazi {

// Collects vertices, normals and texture coordinates in three parallel arrays and draws them in
// batches. After Init, GetVertexSpace hands out pointers for the caller to fill, and draws the
// pending batch first when the mode changes or space runs out. The pointers must therefore be
// filled before the next request, and the last batch needs a flush from the caller. OccupyArray
// instead gives one shape the array from its start.
GLVertexArray::GLVertexArray() : m_nMode(GL_TRIANGLES) {}

GLVertexArray::~GLVertexArray() {
    if (gl::t_pColoredBatch == this) gl::t_pColoredBatch = nullptr;
}

void GLVertexArray::Free() {
    m_pVertices.reset();
    m_pNormals.reset();
    m_pTexCoords.reset();
    m_pColors.reset();
    m_nColorsSize = 0;
    m_nElementStart = 0;
    m_nCount = 0;
    m_nMaxSize = 0;
}

void GLVertexArray::Init(int32_t nMaxSize) {
    if (nMaxSize < 0) throw Platform::ArgumentException("GLVertexArray::Init: negative capacity");
    Free();
    const auto n = static_cast<std::size_t>(nMaxSize);
    m_pVertices.reset(new (std::nothrow) GLInternalVector[n]);
    m_pNormals.reset(new (std::nothrow) GLInternalVector[n]);
    m_pTexCoords.reset(new (std::nothrow) GLInternal2DVector[n]);
    if (n > 0 && (!m_pVertices || !m_pNormals || !m_pTexCoords))
        throw Platform::OutOfMemoryException("Cannot allocate vertex memory in GLVertexArray::Init");
    std::memset(static_cast<void*>(m_pVertices.get()), 0, n * sizeof(GLInternalVector));
    std::memset(static_cast<void*>(m_pNormals.get()), 0, n * sizeof(GLInternalVector));
    std::memset(static_cast<void*>(m_pTexCoords.get()), 0, n * sizeof(GLInternal2DVector));
    m_nMaxSize = nMaxSize;
    if (m_bVertexColors) SetVertexColors(true);
}

void GLVertexArray::SetVertexColors(bool bOn) {
    if (bOn) {
        FlushArrays();
    } else {
        // Never draws: it runs while a cancelled frame unwinds.
        m_nCount = 0;
    }
    m_nElementStart = 0;
    if (bOn && m_nColorsSize != m_nMaxSize) {
        m_pColors.reset(new (std::nothrow) float[std::size_t(m_nMaxSize) * 3]);
        if (m_nMaxSize > 0 && !m_pColors) {
            m_nColorsSize = 0;
            m_bVertexColors = false;
            throw Platform::OutOfMemoryException("Cannot allocate vertex memory in GLVertexArray::SetVertexColors");
        }
        m_nColorsSize = m_nMaxSize;
    }
    m_bVertexColors = bOn;
    gl::t_pColoredBatch = bOn ? this : nullptr;
}

void GLVertexArray::SetVertexColor(float r, float g, float b) {
    m_nElementStart = m_nCount;
    m_arrColor[0] = r;
    m_arrColor[1] = g;
    m_arrColor[2] = b;
}

void GLVertexArray::DrawEarlierElements() {
    if (m_nElementStart == 0) return;
    const int32_t nFirst = m_nElementStart, nRest = m_nCount - m_nElementStart;
    m_nCount = nFirst;
    FlushArraysNC();
    // The current element's entries move to the front.
    const auto n = std::size_t(nRest), from = std::size_t(nFirst);
    std::memmove(static_cast<void*>(m_pVertices.get()), m_pVertices.get() + from, n * sizeof(GLInternalVector));
    std::memmove(static_cast<void*>(m_pNormals.get()), m_pNormals.get() + from, n * sizeof(GLInternalVector));
    std::memmove(static_cast<void*>(m_pTexCoords.get()), m_pTexCoords.get() + from, n * sizeof(GLInternal2DVector));
    std::memmove(m_pColors.get(), m_pColors.get() + 3 * from, 3 * n * sizeof(float));
    m_nCount = nRest;
}

void GLVertexArray::FillColors(int32_t nFirst, int32_t nVertices) {
    float* p = m_pColors.get() + std::size_t(nFirst) * 3;
    for (int32_t i = 0; i < nVertices; ++i, p += 3) std::memcpy(p, m_arrColor, sizeof m_arrColor);
}

void GLVertexArray::DrawBatch(bool bKeep, bool bAllArrays) {
    // A batch of coloured vertices is not drawn before its own draw.
    GLVertexArray* const pColored = gl::t_pColoredBatch;
    gl::t_pColoredBatch = nullptr;
    gl::VertexPointer(3, GL_FLOAT, 0, m_pVertices.get());
    if (bAllArrays) {
        gl::NormalPointer(GL_FLOAT, 0, m_pNormals.get());
        gl::TexCoordPointer(2, GL_FLOAT, 0, m_pTexCoords.get());
    }
    if (!m_bVertexColors) {
        gl::DrawArrays(m_nMode, 0, m_nCount);
    } else {
        // The colour array is on for the batch's own draws only: other arrays have no colours.
        gl::EnableClientState(GL_COLOR_ARRAY);
        gl::ColorPointer(3, GL_FLOAT, 0, m_pColors.get());
        gl::DrawArrays(m_nMode, 0, m_nCount);
        gl::DisableClientState(GL_COLOR_ARRAY);
        // OpenGL leaves the current colour undefined after a draw from a colour array.
        gl::Color3f(m_arrColor[0], m_arrColor[1], m_arrColor[2]);
    }
    gl::t_pColoredBatch = pColored;
    if (!bKeep) m_nCount = m_nElementStart = 0;
}

// Tests against the whole capacity, not the space left; Reserve makes room by flushing.
void GLVertexArray::CheckCount(int32_t nVertices) const {
    if (nVertices < 0 || nVertices > m_nMaxSize)
        throw Platform::ArgumentException("GLVertexArray: a request of " + std::to_string(nVertices) +
                                          " vertices does not fit an array of " + std::to_string(m_nMaxSize));
}

int32_t GLVertexArray::Reserve(uint32_t mode, int32_t nVertices, bool bTwoStageLines) {
    CheckCount(nVertices);
    // Only primitives that stand alone can share a batch: strips, fans and loops would join
    // the vertices of different shapes. Those take the whole array with OccupyArray.
    assert((mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES || mode == GL_QUADS) &&
           "GetVertexSpace batches points, lines, triangles and quads only; use OccupyArray for strips");
    if (mode != m_nMode || bTwoStageLines != m_bTwoStageLines) {
        if (m_nCount > 0) FlushArraysNC();
        m_nMode = mode;
        m_bTwoStageLines = bTwoStageLines;
    } else if (m_nCount + nVertices > m_nMaxSize) {
        FlushArraysNC();
    }
    const int32_t first = m_nCount;
    m_nCount += nVertices;
    if (m_bVertexColors) FillColors(first, nVertices);
    return first;
}

void GLVertexArray::GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternalVector*& pN) {
    // One offset serves each array, which keeps entry i of them all on the same vertex.
    const int32_t i = Reserve(mode, nVertices);
    pV = m_pVertices.get() + i;
    pN = m_pNormals.get() + i;
}

void GLVertexArray::GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternal2DVector*& pT) {
    const int32_t i = Reserve(mode, nVertices);
    pV = m_pVertices.get() + i;
    pT = m_pTexCoords.get() + i;
}

void GLVertexArray::GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternalVector*& pN,
                                   GLInternal2DVector*& pT) {
    const int32_t i = Reserve(mode, nVertices);
    pV = m_pVertices.get() + i;
    pN = m_pNormals.get() + i;
    pT = m_pTexCoords.get() + i;
}

void GLVertexArray::GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV) {
    pV = m_pVertices.get() + Reserve(mode, nVertices);
}

void GLVertexArray::GetLineSpace(int32_t nVertices, bool bTwoStages, GLInternalVector*& pV) {
    pV = m_pVertices.get() + Reserve(GL_LINES, nVertices, bTwoStages);
}

void GLVertexArray::OccupyArray(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternalVector*& pN) {
    CheckCount(nVertices);
    assert(m_nCount == 0 && "OccupyArray overwrites pending vertices: flush the batch first");
    m_nMode = mode;
    m_bTwoStageLines = false;
    m_nCount = nVertices;
    if (m_bVertexColors) FillColors(0, nVertices);
    pV = m_pVertices.get();
    pN = m_pNormals.get();
}

void GLVertexArray::OccupyArray(uint32_t mode, int32_t nVertices, GLInternalVector*& pV) {
    CheckCount(nVertices);
    assert(m_nCount == 0 && "OccupyArray overwrites pending vertices: flush the batch first");
    m_nMode = mode;
    m_bTwoStageLines = false;
    m_nCount = nVertices;
    if (m_bVertexColors) FillColors(0, nVertices);
    pV = m_pVertices.get();
}

void GLVertexArray::Cancel() {
    m_nCount = m_nElementStart = 0;
    throw GLRenderCancelled();
}

void GLVertexArray::FlushArraysNC() {
    CheckCancel();
    if (m_bTwoStageLines) {
        // Blended into the colours without writing depth, so that the lines of a batch do not
        // hide one another's fringes; then their depth, so that what follows is hidden by them.
        gl::DepthMask(GL_FALSE);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        LineStage1Flush();
        gl::DepthMask(GL_TRUE);
        gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        LineStage2Flush();
        return;
    }
    DrawBatch(false, true);
}

void GLVertexArray::LineStage1Flush() { DrawBatch(true, false); }

void GLVertexArray::LineStage2Flush() {
    CheckCancel();
    DrawBatch(false, false);
}

}  // namespace Vevoror::Chart::ZARazi
