// The raw-OpenGL drawing of the end-to-end bar chart: the bars in client arrays drawn with
// glDrawArrays, one material per row, and the jittered passes through the accumulation buffer.
#pragma once

#include "E2EScene.h"

#include <vector>

namespace E2E {

// The eight corners of a bar: front left bottom and top, front right, back right, back left.
struct Corners {
    float c[8][3];
};
inline Corners CornersOf(const E2E::Bar& b) {
    const float x0 = b.cx - b.sx * 0.5f, x1 = b.cx + b.sx * 0.5f;
    const float y0 = b.cy - b.sy * 0.5f, y1 = b.cy + b.sy * 0.5f;
    const float z0 = b.cz - b.sz * 0.5f, z1 = b.cz + b.sz * 0.5f;
    return Corners{{{x0, y0, z1}, {x0, y1, z1}, {x1, y0, z1}, {x1, y1, z1},
                    {x1, y0, z0}, {x1, y1, z0}, {x0, y0, z0}, {x0, y1, z0}}};
}

inline void BoxInto(const E2E::Bar& b, float* v, float* n) {
    static const int faces[24] = {0, 2, 3, 1, 2, 4, 5, 3, 4, 6, 7, 5, 6, 0, 1, 7, 1, 3, 5, 7, 2, 0, 6, 4};
    static const float normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const Corners corners = CornersOf(b);
    const auto& c = corners.c;
    for (int i = 0; i < 24; ++i)
        for (int k = 0; k < 3; ++k) {
            v[i * 3 + k] = c[faces[i]][k];
            n[i * 3 + k] = normals[i / 4][k];
        }
}

// Boxes written into one 1024-vertex client array, vertices and normals, and drawn with
// glDrawArrays whenever it fills and on Flush.
class BoxArray {
public:
    void Add(const Bar& b) {
        if (m_nCount + 24 > cVertices) Flush();
        BoxInto(b, m_v + m_nCount * 3, m_n + m_nCount * 3);
        m_nCount += 24;
    }
    void Flush() {
        if (m_nCount == 0) return;
        glVertexPointer(3, GL_FLOAT, 0, m_v);
        glNormalPointer(GL_FLOAT, 0, m_n);
        glDrawArrays(GL_QUADS, 0, m_nCount);
        m_nCount = 0;
    }

private:
    static constexpr int cVertices = 1024;
    float m_v[cVertices * 3], m_n[cVertices * 3];
    int m_nCount = 0;
};

// The twelve edges of every bar as independent lines, 42 bars to a batch, each batch drawn as
// antialiased lines over lit faces are: blended without depth writes, then once more for their
// depth only.
inline void DrawOutlines(const E2E::Options& o) {
    static const int edges[24] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 3, 3, 5, 5, 7, 7, 1, 0, 2, 2, 4, 4, 6, 6, 0};
    constexpr int cVertices = 1024;
    static float v[cVertices * 3];
    int count = 0;
    const auto flush = [&] {
        if (count == 0) return;
        glVertexPointer(3, GL_FLOAT, 0, v);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDrawArrays(GL_LINES, 0, count);
        glDepthMask(GL_TRUE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDrawArrays(GL_LINES, 0, count);
        count = 0;
    };
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glColor4fv(cOutline);
    for (int j = 0; j < o.n; ++j)
        for (int i = 0; i < o.n; ++i) {
            if (count + 24 > cVertices) flush();
            const Corners c = CornersOf(E2E::BarAt(o.n, i, j));
            for (int e = 0; e < 24; ++e)
                for (int k = 0; k < 3; ++k) v[(count + e) * 3 + k] = c.c[edges[e]][k];
            count += 24;
        }
    flush();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

inline void DrawBars(const E2E::Options& o, float jx, float jy) {
    E2E::SetUpView(o, jx, jy);
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    BoxArray boxes;  // the frame's own 1024-vertex array, on the stack
    for (int j = 0; j < o.n; ++j) {
        boxes.Flush();
        const E2E::Material m = E2E::RowMaterial(o.n, j);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emission);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m.shininess);
        for (int i = 0; i < o.n; ++i) boxes.Add(E2E::BarAt(o.n, i, j));
    }
    boxes.Flush();
    if (o.outlines) DrawOutlines(o);
}

// The whole frame on the current context, as e2e_rawgl draws it. Without an accumulation
// buffer (an EGL pbuffer) the jittered passes are read back and summed in integers, and their
// rounded mean (B, G, R, A, bottom row first) goes into *pFrame instead: true when it did.
inline bool DrawFrame(const Options& o, std::vector<unsigned char>* pFrame = nullptr) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLint accumBits = 0;
    glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
    if (o.jitter > 1 && accumBits == 0 && pFrame) {
        const size_t n = size_t(o.width) * size_t(o.height) * 4;
        std::vector<unsigned short> sums(n, 0);
        pFrame->resize(n);
        for (int i = 0; i < o.jitter; ++i) {
            DrawBars(o, cJitter4[i][0], cJitter4[i][1]);
            glReadPixels(0, 0, o.width, o.height, GL_BGRA, GL_UNSIGNED_BYTE, pFrame->data());
            for (size_t k = 0; k < n; ++k) sums[k] = (unsigned short)(sums[k] + (*pFrame)[k]);
        }
        const unsigned d = unsigned(o.jitter);
        for (size_t k = 0; k < n; ++k) (*pFrame)[k] = (unsigned char)((sums[k] + d / 2) / d);
        return true;
    }
    if (o.jitter > 1) {
        glClear(GL_ACCUM_BUFFER_BIT);
        for (int i = 0; i < o.jitter; ++i) {
            DrawBars(o, cJitter4[i][0], cJitter4[i][1]);
            glAccum(GL_ACCUM, 1.0f / float(o.jitter));
        }
        glAccum(GL_RETURN, 1.0f);
    } else {
        DrawBars(o, 0, 0);
    }
    glFinish();
    return false;
}

}  // namespace E2E
