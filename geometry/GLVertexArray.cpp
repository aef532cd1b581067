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

GLVertexArray::GLVertexArray() : m_nMode(GL_TRIANGLES) {}

GLVertexArray::~GLVertexArray() = default;

void GLVertexArray::Free() {
    m_pVertices.reset();
    m_pNormals.reset();
    m_pTexCoords.reset();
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
}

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
    return first;
}

void GLVertexArray::GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternalVector*& pN) {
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
    pV = m_pVertices.get();
    pN = m_pNormals.get();
}

void GLVertexArray::OccupyArray(uint32_t mode, int32_t nVertices, GLInternalVector*& pV) {
    CheckCount(nVertices);
    assert(m_nCount == 0 && "OccupyArray overwrites pending vertices: flush the batch first");
    m_nMode = mode;
    m_bTwoStageLines = false;
    m_nCount = nVertices;
    pV = m_pVertices.get();
}

void GLVertexArray::Cancel() {
    m_nCount = 0;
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
    gl::VertexPointer(3, GL_FLOAT, 0, m_pVertices.get());
    gl::NormalPointer(GL_FLOAT, 0, m_pNormals.get());
    gl::TexCoordPointer(2, GL_FLOAT, 0, m_pTexCoords.get());
    gl::DrawArrays(m_nMode, 0, m_nCount);
    m_nCount = 0;
}

void GLVertexArray::LineStage1Flush() {
    gl::VertexPointer(3, GL_FLOAT, 0, m_pVertices.get());
    gl::DrawArrays(m_nMode, 0, m_nCount);
}

void GLVertexArray::LineStage2Flush() {
    CheckCancel();
    gl::VertexPointer(3, GL_FLOAT, 0, m_pVertices.get());
    gl::DrawArrays(m_nMode, 0, m_nCount);
    m_nCount = 0;
}

}  // namespace Vevoror::Chart::ZARazi
