// The batching buffer: client-side vertex, normal and texture-coordinate arrays that many small
// shapes fill in place and that are drawn with one glDrawArrays per batch.
#pragma once

#include <ZARazi/GLVector.h>

#include <cstdint>
#include <functional>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLVertexArray {
public:
    GLVertexArray();
    ~GLVertexArray();
    GLVertexArray(const GLVertexArray&) = delete;
    GLVertexArray& operator=(const GLVertexArray&) = delete;

    // Allocates room for nMaxSize vertices, normals and texture-coordinate pairs, all zero.
    // Calling it again replaces the arrays (the old ones are released; pending vertices are
    // dropped). A failed allocation throws OutOfMemoryException
    // ("Cannot allocate vertex memory in GLVertexArray::Init") and leaves the capacity 0.
    void Init(int32_t nMaxSize);
    // Releases the arrays; the capacity becomes 0.
    void Free();

    // Reserve nVertices consecutive entries to be drawn in mode and return pointers to the
    // first of them. A batch in another mode, or one that the request would overflow, is drawn
    // first. A request larger than the capacity (or negative) throws ArgumentException instead
    // of handing out room that does not exist.
    void GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternalVector*& pN);
    void GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternal2DVector*& pT);
    void GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternalVector*& pN,
                        GLInternal2DVector*& pT);
    void GetVertexSpace(uint32_t mode, int32_t nVertices, GLInternalVector*& pV);
    // Reserve nVertices entries of independent lines (GL_LINES), vertices only, as outlines
    // batch them. With bTwoStages the batch is drawn as antialiased 3D lines are: a colour pass
    // (depth writes off) and then a depth pass (colour writes off), which leaves the masks in
    // the depth-pass state. Lines of the other kind, or another mode, are drawn first.
    void GetLineSpace(int32_t nVertices, bool bTwoStages, GLInternalVector*& pV);

    // Takes the whole array for one shape (strips, fans, loops, line lists): mode and count are
    // set outright and pending vertices are overwritten, so the caller flushes first. A count
    // larger than the capacity (or negative) throws ArgumentException.
    void OccupyArray(uint32_t mode, int32_t nVertices, GLInternalVector*& pV, GLInternalVector*& pN);
    void OccupyArray(uint32_t mode, int32_t nVertices, GLInternalVector*& pV);

    // Draws the pending batch, if any, and empties it.
    void FlushArrays() {
        if (m_nCount > 0)
            FlushArraysNC();
        else
            CheckCancel();
    }
    // Draws the pending batch without testing that there is one; a batch of two-stage lines
    // in its two passes.
    void FlushArraysNC();
    // A check consulted at every flush (also of an empty batch), before anything is drawn:
    // when it returns true the pending vertices are dropped and GLRenderCancelled is thrown.
    // An empty function (the default) checks nothing. The device sets it (GLDevice::SetCancelCheck).
    void SetCancelCheck(std::function<bool()> check) { m_CancelCheck = std::move(check); }
    // Throws GLRenderCancelled, the batch dropped, when the cancel check asks for it.
    void CheckCancel() {
        if (m_CancelCheck && m_CancelCheck()) Cancel();
    }
    // Antialiased lines: the first stage draws the pending vertices from the vertex array only
    // and keeps them; the second draws them again and empties the batch.
    void LineStage1Flush();
    void LineStage2Flush();

    // Colours per vertex, for the selection rendering: while they are on, every entry handed
    // out takes the colour set last, the batch is drawn with a colour array, and OpenGL's
    // current colour is that colour again after each draw (for the immediate-mode shapes).
    // A change of colour does not draw the batch. Switching them on draws what is pending
    // first; switching them off drops what is pending (draw it before).
    void SetVertexColors(bool bOn);
    // The colour of the vertices handed out from now on, those of a new element.
    void SetVertexColor(float r, float g, float b);
    // Draws the pending vertices of the elements before the current one and keeps the
    // current one's pending.
    void DrawEarlierElements();
    bool HasVertexColors() const { return m_bVertexColors; }

    uint32_t GetMode() const { return m_nMode; }
    int32_t GetCount() const { return m_nCount; }
    int32_t GetMaxSize() const { return m_nMaxSize; }
    GLInternalVector* GetVertices() const { return m_pVertices.get(); }
    GLInternalVector* GetNormals() const { return m_pNormals.get(); }
    GLInternal2DVector* GetTexCoords() const { return m_pTexCoords.get(); }
    // The vertices' colours, r, g, b each; allocated when colours are first switched on.
    const float* GetColors() const { return m_pColors.get(); }

private:
    // Makes room for a request and returns the index of its first entry.
    int32_t Reserve(uint32_t mode, int32_t nVertices, bool bTwoStageLines = false);
    void CheckCount(int32_t nVertices) const;
    [[noreturn]] void Cancel();
    void FillColors(int32_t nFirst, int32_t nVertices);
    // Draws the pending entries from the vertex array, with bAllArrays from the normal and
    // texture-coordinate arrays too; bKeep keeps them pending for another pass.
    void DrawBatch(bool bKeep, bool bAllArrays);

    uint32_t m_nMode;
    // The pending batch holds lines to be drawn in the colour and depth passes.
    bool m_bTwoStageLines = false;
    std::unique_ptr<GLInternalVector[]> m_pVertices;
    std::unique_ptr<GLInternalVector[]> m_pNormals;
    std::unique_ptr<GLInternal2DVector[]> m_pTexCoords;
    std::unique_ptr<float[]> m_pColors;
    int32_t m_nColorsSize = 0;
    bool m_bVertexColors = false;
    float m_arrColor[3] = {1.0f, 1.0f, 1.0f};
    // The first pending entry of the current element.
    int32_t m_nElementStart = 0;
    int32_t m_nCount = 0;
    int32_t m_nMaxSize = 0;
    std::function<bool()> m_CancelCheck;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
