// Bases of the objects that own OpenGL objects: GLProperty (something the device can make
// current) and GLSharedObject (reference-counted, able to drop and rebuild its GL objects when
// the context changes).
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLProperty {
public:
    virtual ~GLProperty() = default;
    virtual void Activate() {}
};

class GLSharedObject : public GLProperty {
public:
    // Releases the object's GL objects and keeps everything needed to rebuild them.
    virtual void ClearGLResources() {}
    // (Re)creates the GL objects from the kept data.
    virtual void CreateGLResources() {}
    // Frees the object's CPU-side data; may be called twice.
    virtual void Dispose() = 0;
    // Whether the other object stands for the same thing; in the base, whether it is this one.
    virtual bool Equals(const GLSharedObject& other) const { return this == &other; }

    // Holders take a reference when they keep the object and drop it when they let it go; an
    // object back at 0 stays in its collection until the collection sweeps it. The count is
    // not kept from going below 0.
    int32_t AddRef() { return ++m_nReferenceCount; }
    int32_t Release() { return --m_nReferenceCount; }
    int32_t GetReferenceCount() const { return m_nReferenceCount; }

protected:
    int32_t m_nReferenceCount = 0;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
