// Recording side of the GL call layer.
#include "device/GLCalls.h"

#include <ZARazi/GLVertexArray.h>

namespace Vevoror::Chart::ZARazi::gl {

thread_local constinit CallLog* t_pRecording = nullptr;
thread_local constinit GLVertexArray* t_pColoredBatch = nullptr;

void detail::FlushColoredBatch() { t_pColoredBatch->DrawEarlierElements(); }

std::size_t CallLog::Count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& c : m_arrCalls)
        if (name == c.name) ++n;
    return n;
}

std::vector<RecordedCall> CallLog::Of(const std::string& name) const {
    std::vector<RecordedCall> out;
    for (const auto& c : m_arrCalls)
        if (name == c.name) out.push_back(c);
    return out;
}

std::vector<std::string> CallLog::Names() const {
    std::vector<std::string> out;
    out.reserve(m_arrCalls.size());
    for (const auto& c : m_arrCalls) out.emplace_back(c.name);
    return out;
}

namespace detail {

namespace {
// count entries from first of the client array whose pointer, size and stride are read from
// the given queries; only float arrays of nWanted components are copied.
void CopyArray(GLenum nPointer, GLenum nType, GLenum nStride, GLint nSize, GLint nWanted, GLint first,
               GLsizei count, std::vector<float>& out) {
    GLint type = 0, stride = 0;
    ::glGetIntegerv(nType, &type);
    ::glGetIntegerv(nStride, &stride);
    GLvoid* p = nullptr;
    ::glGetPointerv(nPointer, &p);
    // Any mismatch leaves out empty, which callers take as no data: a colour array of 3
    // components, for instance, fails the nWanted of 4, and RecordArrays falls back to the current
    // colour.
    if (p == nullptr || type != GL_FLOAT || nSize != nWanted || first < 0 || count <= 0) return;
    // GL takes a stride of 0 as tightly packed, so the step is then the element size: 3 floats
    // make 12 bytes, and with first = 2 the copy starts 24 bytes in.
    const std::size_t nStep = stride > 0 ? std::size_t(stride) : std::size_t(nSize) * sizeof(float);
    const char* base = static_cast<const char*>(p);
    out.reserve(std::size_t(count) * std::size_t(nSize));
    for (GLsizei i = 0; i < count; ++i) {
        const float* v = reinterpret_cast<const float*>(base + nStep * std::size_t(first + i));
        out.insert(out.end(), v, v + nSize);
    }
}

// A new batch with the matrices and switches in force now (outside glBegin/glEnd, where GL may
// be queried); the log's current colour becomes the one the batch's vertices show.
RecordedBatch OpenBatch(CallLog& log, GLenum mode) {
    RecordedBatch b{};
    // The draw's own call was appended just before, so it is the last entry: with 5 calls logged
    // the index is 4. On an empty log the subtraction would wrap around.
    b.nCall = log.m_arrCalls.size() - 1;
    b.nMode = mode;
    ::glGetFloatv(GL_PROJECTION_MATRIX, b.arrProjection);
    ::glGetFloatv(GL_MODELVIEW_MATRIX, b.arrModelView);
    b.bLighting = ::glIsEnabled(GL_LIGHTING);
    b.bTexture2D = ::glIsEnabled(GL_TEXTURE_2D);
    b.bBlend = ::glIsEnabled(GL_BLEND);
    b.bDepthTest = ::glIsEnabled(GL_DEPTH_TEST);
    b.bCullFace = ::glIsEnabled(GL_CULL_FACE);
    for (GLenum i = 0; i < 8; ++i)
        if (::glIsEnabled(GL_LIGHT0 + i)) ++b.nLights;
    b.bNormalize = ::glIsEnabled(GL_NORMALIZE);
    GLboolean twoSided = GL_FALSE;
    ::glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    b.bTwoSided = twoSided;
    GLboolean depthMask = GL_TRUE, colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    ::glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    ::glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    b.bDepthMask = depthMask;
    b.bColorMask = colorMask[0] || colorMask[1] || colorMask[2] || colorMask[3];
    ::glGetFloatv(GL_LINE_WIDTH, &b.fLineWidth);
    // With lighting on and colour material off, glColor does not affect the lit result, so the
    // diffuse material is read instead, and the flag makes Color4f and RecordArrays ignore other
    // colours for this batch.
    log.m_bBatchColorFixed = b.bLighting && !::glIsEnabled(GL_COLOR_MATERIAL);
    if (log.m_bBatchColorFixed)
        ::glGetMaterialfv(GL_FRONT, GL_DIFFUSE, log.m_arrColor);
    else
        ::glGetFloatv(GL_CURRENT_COLOR, log.m_arrColor);
    return b;
}
}  // namespace

void RecordArrays(GLenum mode, GLint first, GLsizei count) {
    CallLog& log = *t_pRecording;
    RecordedArrays arrays{log.m_arrCalls.size() - 1, {}, {}};
    if (::glIsEnabled(GL_VERTEX_ARRAY)) {
        GLint size = 0;
        ::glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
        CopyArray(GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE, size, 3, first, count,
                  arrays.vertices);
    }
    if (::glIsEnabled(GL_NORMAL_ARRAY))
        CopyArray(GL_NORMAL_ARRAY_POINTER, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, 3, 3, first, count,
                  arrays.normals);
    RecordedBatch batch = OpenBatch(log, mode);
    batch.vertices = arrays.vertices;
    batch.normals = arrays.normals;
    if (::glIsEnabled(GL_TEXTURE_COORD_ARRAY)) {
        GLint size = 0;
        ::glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
        CopyArray(GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, size,
                  2, first, count, batch.texCoords);
    }
    const std::size_t nVertices = batch.vertices.size() / 3;
    if (!log.m_bBatchColorFixed && ::glIsEnabled(GL_COLOR_ARRAY)) {
        GLint size = 0;
        ::glGetIntegerv(GL_COLOR_ARRAY_SIZE, &size);
        CopyArray(GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, size, 4, first, count,
                  batch.colors);
    }
    if (batch.colors.size() != 4 * nVertices) {
        batch.colors.clear();
        for (std::size_t i = 0; i < nVertices; ++i)
            batch.colors.insert(batch.colors.end(), log.m_arrColor, log.m_arrColor + 4);
    }
    log.m_arrArrays.push_back(std::move(arrays));
    log.m_arrBatches.push_back(std::move(batch));
}

namespace immediate {

void Begin(GLenum mode) {
    CallLog& log = *t_pRecording;
    if (log.m_bInBegin) return;  // GL reports the nested glBegin; the open batch goes on
    log.m_arrBatches.push_back(OpenBatch(log, mode));
    ::glGetFloatv(GL_CURRENT_NORMAL, log.m_arrNormal);
    GLfloat tex[4] = {0, 0, 0, 1};
    ::glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex);
    log.m_arrTexCoord[0] = tex[0];
    log.m_arrTexCoord[1] = tex[1];
    log.m_bInBegin = true;
}

void End() { t_pRecording->m_bInBegin = false; }

void Vertex3f(GLfloat x, GLfloat y, GLfloat z) {
    CallLog& log = *t_pRecording;
    // A vertex outside glBegin/glEnd draws nothing.
    if (!log.m_bInBegin) return;
    RecordedBatch& b = log.m_arrBatches.back();
    b.vertices.insert(b.vertices.end(), {x, y, z});
    b.normals.insert(b.normals.end(), log.m_arrNormal, log.m_arrNormal + 3);
    b.texCoords.insert(b.texCoords.end(), log.m_arrTexCoord, log.m_arrTexCoord + 2);
    b.colors.insert(b.colors.end(), log.m_arrColor, log.m_arrColor + 4);
}
void Vertex2f(GLfloat x, GLfloat y) { Vertex3f(x, y, 0.0f); }
void Vertex3fv(const GLfloat* v) { Vertex3f(v[0], v[1], v[2]); }

void Normal3f(GLfloat x, GLfloat y, GLfloat z) {
    GLfloat* n = t_pRecording->m_arrNormal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
}
void Normal3fv(const GLfloat* v) { Normal3f(v[0], v[1], v[2]); }

void TexCoord2f(GLfloat s, GLfloat t) {
    t_pRecording->m_arrTexCoord[0] = s;
    t_pRecording->m_arrTexCoord[1] = t;
}

// Outside glBegin/glEnd the colour is read from GL when the next batch opens.
void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    CallLog& log = *t_pRecording;
    if (!log.m_bInBegin || log.m_bBatchColorFixed) return;
    log.m_arrColor[0] = r;
    log.m_arrColor[1] = g;
    log.m_arrColor[2] = b;
    log.m_arrColor[3] = a;
}
void Color3f(GLfloat r, GLfloat g, GLfloat b) { Color4f(r, g, b, 1.0f); }
void Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    constexpr float k = 1.0f / 255.0f;
    Color4f(float(r) * k, float(g) * k, float(b) * k, float(a) * k);
}
void Color3ub(GLubyte r, GLubyte g, GLubyte b) { Color4ub(r, g, b, 255); }
void Color4fv(const GLfloat* v) { Color4f(v[0], v[1], v[2], v[3]); }

}  // namespace immediate

}  // namespace detail

ScopedRecording::ScopedRecording() : m_pPrevious(t_pRecording) { t_pRecording = &m_Log; }
ScopedRecording::~ScopedRecording() { t_pRecording = m_pPrevious; }

}  // namespace Vevoror::Chart::ZARazi::gl
