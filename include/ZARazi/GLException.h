// The library's error type.
#pragma once

#include <stdexcept>
#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLException : public std::runtime_error {
public:
    // "ZARazi method {src} returned error"
    explicit GLException(const std::string& src);
    // "ZARazi method {src} threw exception "{err}""
    GLException(const std::string& src, const std::string& err);

    // The text that names where the error arose.
    const std::string& GetSource() const { return m_sSource; }

private:
    std::string m_sSource;
};

// Thrown by a render whose cancel check (GLDevice::SetCancelCheck) asked for it to stop: the
// frame was abandoned, the context released, and the device is ready for the next frame.
class GLRenderCancelled : public std::runtime_error {
public:
    GLRenderCancelled() : std::runtime_error("ZARazi: the frame was cancelled") {}
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
