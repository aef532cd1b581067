// Recording side of the GL call layer.
#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi::gl {

thread_local constinit CallLog* g_pRecording = nullptr;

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
// the given queries; only float arrays of 3 components are copied.
void CopyArray(GLenum nPointer, GLenum nType, GLenum nStride, GLint nSize, GLint first, GLsizei count,
               std::vector<float>& out) {
    GLint type = 0, stride = 0;
    ::glGetIntegerv(nType, &type);
    ::glGetIntegerv(nStride, &stride);
    GLvoid* p = nullptr;
    ::glGetPointerv(nPointer, &p);
    if (p == nullptr || type != GL_FLOAT || nSize != 3 || first < 0 || count <= 0) return;
    const std::size_t nStep = stride > 0 ? std::size_t(stride) : 3 * sizeof(float);
    const char* base = static_cast<const char*>(p);
    out.reserve(std::size_t(count) * 3);
    for (GLsizei i = 0; i < count; ++i) {
        const float* v = reinterpret_cast<const float*>(base + nStep * std::size_t(first + i));
        out.insert(out.end(), v, v + 3);
    }
}
}  // namespace

void RecordArrays(GLint first, GLsizei count) {
    RecordedArrays arrays{g_pRecording->m_arrCalls.size() - 1, {}, {}};
    if (::glIsEnabled(GL_VERTEX_ARRAY)) {
        GLint size = 0;
        ::glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
        CopyArray(GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE, size, first, count,
                  arrays.vertices);
    }
    if (::glIsEnabled(GL_NORMAL_ARRAY))
        CopyArray(GL_NORMAL_ARRAY_POINTER, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, 3, first, count,
                  arrays.normals);
    g_pRecording->m_arrArrays.push_back(std::move(arrays));
}

}  // namespace detail

ScopedRecording::ScopedRecording() : m_pPrevious(g_pRecording) { g_pRecording = &m_Log; }
ScopedRecording::~ScopedRecording() { g_pRecording = m_pPrevious; }

}  // namespace Vevoror::Chart::ZARazi::gl
