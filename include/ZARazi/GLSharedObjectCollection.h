// GLSharedObjectCollection: an ordered list of shared GL objects that the device owns, rebuilds
// after a change of context and sweeps of the objects no holder references any more.
#pragma once

#include <ZARazi/GLSharedObject.h>

#include <cstdint>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLDevice;

class GLSharedObjectCollection {
public:
    explicit GLSharedObjectCollection(GLDevice* pDevice) : m_pDevice(pDevice) {}
    // Runs Clear when the collection was not disposed.
    virtual ~GLSharedObjectCollection();
    GLSharedObjectCollection(const GLSharedObjectCollection&) = delete;
    GLSharedObjectCollection& operator=(const GLSharedObjectCollection&) = delete;

    // ---- the list: insertion order, duplicates allowed ----
    int32_t GetCount() const { return int32_t(m_arrObjects.size()); }
    // The element at nIndex; an index outside the list throws ArgumentException.
    GLSharedObject* operator[](int32_t nIndex) const;
    GLSharedObject* GetItem(int32_t nIndex) const { return (*this)[nIndex]; }
    // Appends and returns the object, which the collection owns from then on; a null object is
    // refused with ArgumentException.
    GLSharedObject* Add(std::unique_ptr<GLSharedObject> pObject);
    // Takes the element out of the list and hands it to the caller, undisposed.
    std::unique_ptr<GLSharedObject> RemoveAt(int32_t nIndex);

    // Disposes every element in order, then empties the list.
    virtual void Clear();
    // Every element referenced by no holder (a count of exactly 0) has its GL objects released,
    // is disposed and leaves the list.
    virtual void DisposeUnreferencedObjects();
    // The same as Clear; may be called twice.
    virtual void Dispose();

    // Every element's ClearGLResources or CreateGLResources, in order.
    void ClearGLResources();
    void CreateGLResources();

    GLDevice* GetDevice() const { return m_pDevice; }

protected:
    GLDevice* m_pDevice;
    std::vector<std::unique_ptr<GLSharedObject>> m_arrObjects;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
