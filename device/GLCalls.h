// The one road to OpenGL: a thin inline wrapper per GL and GLU function the library uses
// (listed in GLFunctions.inc), plus a recording mode that appends every call with its numeric
// arguments to a log while Mesa still renders for real. Tests switch recording on to see the
// order and number of draws, flushes and state changes.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace Vevoror::Chart::ZARazi {
class GLVertexArray;
}

namespace Vevoror::Chart::ZARazi::gl {

// One recorded call: the GL function's name and its arguments as numbers (pointers are
// recorded as 1 when non-null and 0 when null).
struct RecordedCall {
    const char* name;
    std::vector<double> args;
};

// What one recorded glDrawArrays drew: its index in the log's calls, and x, y, z of every
// vertex it read, with the normals when the normal array was on (empty otherwise).
struct RecordedArrays {
    std::size_t nCall;
    std::vector<float> vertices;
    std::vector<float> normals;
};

// One draw as a replay needs it: a glDrawArrays, or the vertices between a glBegin and its
// glEnd, with the matrices, switches and line width in force when the draw began. Immediate-
// mode vertices take the current normal, texture coordinates and colour; a glDrawArrays takes
// them from its client arrays (none from an array that is off, the current colour without a
// colour array). The colour is the one the vertex shows: the front diffuse material for lit
// draws without colour material.
struct RecordedBatch {
    std::size_t nCall;  // index of the glDrawArrays or glBegin in the log's calls
    GLenum nMode;
    GLfloat arrProjection[16];
    GLfloat arrModelView[16];
    std::vector<float> vertices;   // x, y, z
    std::vector<float> normals;    // x, y, z; empty when a drawn array had none
    std::vector<float> texCoords;  // s, t; empty when a drawn array had none
    std::vector<float> colors;     // r, g, b, a
    bool bLighting, bTexture2D, bBlend, bDepthTest, bCullFace;
    int nLights;      // how many of GL_LIGHT0..7 are on
    bool bNormalize;  // GL_NORMALIZE on
    bool bTwoSided;   // two-sided lighting
    bool bDepthMask;  // depth writes on
    bool bColorMask;  // some colour channel written
    GLfloat fLineWidth;
};

class CallLog {
public:
    const std::vector<RecordedCall>& Calls() const { return m_arrCalls; }
    void Clear() {
        m_arrCalls.clear();
        m_arrArrays.clear();
        m_arrBatches.clear();
        m_bInBegin = false;
    }
    // Number of calls of the named function ("glDrawArrays").
    std::size_t Count(const std::string& name) const;
    // The recorded calls of one function, in order.
    std::vector<RecordedCall> Of(const std::string& name) const;
    // Names of all recorded calls, in order; handy for checking sequences.
    std::vector<std::string> Names() const;

    std::vector<RecordedCall> m_arrCalls;
    // The arrays behind every glDrawArrays, in order.
    std::vector<RecordedArrays> m_arrArrays;
    // Every draw, from arrays or immediate mode, in order.
    std::vector<RecordedBatch> m_arrBatches;
    // Immediate mode: inside glBegin/glEnd (the open batch is m_arrBatches.back()), and the
    // current normal, texture coordinates and colour that each vertex takes (the colour stays
    // the material's for lit draws without colour material).
    bool m_bInBegin = false;
    bool m_bBatchColorFixed = false;
    GLfloat m_arrNormal[3] = {0, 0, 1};
    GLfloat m_arrTexCoord[2] = {0, 0};
    GLfloat m_arrColor[4] = {1, 1, 1, 1};
};

// The log that receives this thread's calls, or null when recording is off (the normal state).
// Per thread, so that a test recording one device does not see another thread's calls.
extern thread_local constinit CallLog* t_pRecording;

// A batch whose vertices carry colours of their own (the selection rendering's), holding
// several elements' vertices: while it is set, every call that changes state or draws other
// than the batch's own first draws the vertices of the elements before the current one, with
// the state in force when the current element began, so that each element is drawn as if the
// batch had been drawn at its start. Null otherwise; the batch clears it while it draws.
extern thread_local constinit GLVertexArray* t_pColoredBatch;

// Starts recording this thread's calls into a fresh log for the lifetime of the object.
class ScopedRecording {
public:
    ScopedRecording();
    ~ScopedRecording();
    ScopedRecording(const ScopedRecording&) = delete;
    ScopedRecording& operator=(const ScopedRecording&) = delete;
    CallLog& Log() { return m_Log; }
    CallLog* operator->() { return &m_Log; }

private:
    CallLog m_Log;
    CallLog* m_pPrevious;
};

namespace detail {
template <class T>
inline void Append(std::vector<double>& args, T value) {
    if constexpr (std::is_pointer_v<T>)
        args.push_back(value != nullptr ? 1.0 : 0.0);
    else
        args.push_back(static_cast<double>(value));
}

template <class... A>
inline void Record(const char* name, A... a) {
    RecordedCall call{name, {}};
    call.args.reserve(sizeof...(A));
    (Append(call.args, a), ...);
    t_pRecording->m_arrCalls.push_back(std::move(call));
}

// Copies the vertices and normals that a draw of count entries from first reads into the
// recording, so that a test can see the geometry drawn from client arrays as well, and keeps
// the draw whole among the batches.
void RecordArrays(GLenum mode, GLint first, GLsizei count);

// The immediate-mode functions' share of the recording: a glBegin opens a batch with the
// state at that moment, each vertex joins it with the current normal, texture coordinates and
// colour.
namespace immediate {
void Begin(GLenum mode);
void End();
void Vertex2f(GLfloat x, GLfloat y);
void Vertex3f(GLfloat x, GLfloat y, GLfloat z);
void Vertex3fv(const GLfloat* v);
void Normal3f(GLfloat x, GLfloat y, GLfloat z);
void Normal3fv(const GLfloat* v);
void TexCoord2f(GLfloat s, GLfloat t);
void Color3f(GLfloat r, GLfloat g, GLfloat b);
void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void Color3ub(GLubyte r, GLubyte g, GLubyte b);
void Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
void Color4fv(const GLfloat* v);
}  // namespace immediate

void FlushColoredBatch();
}  // namespace detail

// Every function that changes state or draws first draws the earlier elements of a coloured
// batch (t_pColoredBatch); the queries and the immediate-mode vertex attributes do not.
#define ZGL_FN(ret, name, glname, params, args)                       \
    inline ret name params {                                          \
        if (__builtin_expect(t_pColoredBatch != nullptr, 0))         \
            detail::FlushColoredBatch();                              \
        if (__builtin_expect(t_pRecording != nullptr, 0))            \
            detail::Record(#glname ZGL_EXPAND_ARGS args);             \
        return ::glname args;                                         \
    }
#define ZGL_QUERY_FN(ret, name, glname, params, args)                 \
    inline ret name params {                                          \
        if (__builtin_expect(t_pRecording != nullptr, 0))            \
            detail::Record(#glname ZGL_EXPAND_ARGS args);             \
        return ::glname args;                                         \
    }
// The immediate-mode functions whose vertices (with their normals, texture coordinates and
// colours) the recording gathers into batches; glBegin draws the earlier elements first.
#define ZGL_IMMEDIATE_FN(ret, name, glname, params, args)            \
    inline ret name params {                                          \
        if (__builtin_expect(t_pRecording != nullptr, 0)) {          \
            detail::Record(#glname ZGL_EXPAND_ARGS args);             \
            detail::immediate::name args;                             \
        }                                                             \
        return ::glname args;                                         \
    }
#define ZGL_IMMEDIATE_DRAW_FN(ret, name, glname, params, args)       \
    inline ret name params {                                          \
        if (__builtin_expect(t_pColoredBatch != nullptr, 0))         \
            detail::FlushColoredBatch();                              \
        if (__builtin_expect(t_pRecording != nullptr, 0)) {          \
            detail::Record(#glname ZGL_EXPAND_ARGS args);             \
            detail::immediate::name args;                             \
        }                                                             \
        return ::glname args;                                         \
    }
#define ZGL_EXPAND_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
#include "device/GLFunctions.inc"
#undef ZGL_FN
#undef ZGL_IMMEDIATE_FN
#undef ZGL_QUERY_FN
#undef ZGL_IMMEDIATE_DRAW_FN
#undef ZGL_EXPAND_ARGS

inline void DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (__builtin_expect(t_pColoredBatch != nullptr, 0)) detail::FlushColoredBatch();
    if (__builtin_expect(t_pRecording != nullptr, 0)) {
        detail::Record("glDrawArrays", mode, first, count);
        detail::RecordArrays(mode, first, count);
    }
    ::glDrawArrays(mode, first, count);
}

// Mesa's off-screen renderer (22.x) accumulates a stale colour buffer when glAccum follows a
// glFlush or glFinish; reading one pixel back first brings the buffer up to date. The read is
// the driver's business and is not recorded.
inline void Accum(GLenum op, GLfloat value) {
    if (__builtin_expect(t_pColoredBatch != nullptr, 0)) detail::FlushColoredBatch();
    if (__builtin_expect(t_pRecording != nullptr, 0)) detail::Record("glAccum", op, value);
    if (op == GL_ACCUM || op == GL_LOAD) {
        GLubyte pixel[4];
        ::glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    ::glAccum(op, value);
}

}  // namespace Vevoror::Chart::ZARazi::gl
