// The library's error type.
#include <ZARazi/GLException.h>

namespace Vevoror::Chart::ZARazi {

// Builds a runtime_error whose text names the failing method, with or without an error
// description, and keeps the bare method name in m_sSource.
GLException::GLException(const std::string& src)
    : std::runtime_error("ZARazi method " + src + " returned error"), m_sSource(src) {}

GLException::GLException(const std::string& src, const std::string& err)
    : std::runtime_error("ZARazi method " + src + " threw exception \"" + err + "\""), m_sSource(src) {}

}  // namespace Vevoror::Chart::ZARazi
