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

ScopedRecording::ScopedRecording() : m_pPrevious(g_pRecording) { g_pRecording = &m_Log; }
ScopedRecording::~ScopedRecording() { g_pRecording = m_pPrevious; }

}  // namespace Vevoror::Chart::ZARazi::gl
