// Error types of the platform layer.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

// Raised when native memory cannot be had; the text names the operation that failed,
// e.g. "Cannot allocate vertex memory in GLVertexArray::Init". Derives from std::bad_alloc
// so that callers catching allocation failures in general also catch it.
class OutOfMemoryException : public std::bad_alloc {
public:
    explicit OutOfMemoryException(std::string message) : m_sMessage(std::move(message)) {}
    const char* what() const noexcept override { return m_sMessage.c_str(); }

private:
    std::string m_sMessage;
};

// A bad argument from the caller (a non-positive bitmap size, a pixel outside the image, ...).
class ArgumentException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A file could not be read, decoded or written; the text names the file.
class IOException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
