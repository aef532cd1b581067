// The generic collection of shared GL objects: list operations, the sweep of unreferenced
// objects, and the rebuild of every element's GL objects.
#include <ZARazi/GLSharedObjectCollection.h>

#include <ZARazi/Platform/Exceptions.h>

#include <string>

namespace Vevoror::Chart::ZARazi {

namespace {
void CheckIndex(int32_t nIndex, size_t nCount, const char* pOperation) {
    if (nIndex < 0 || size_t(nIndex) >= nCount) {
        throw Platform::ArgumentException(std::string(pOperation) + ": index " + std::to_string(nIndex) +
                                          " is outside a list of " + std::to_string(nCount));
    }
}
}  // namespace

GLSharedObjectCollection::~GLSharedObjectCollection() {
    // Plain disposal of what is left: Clear is virtual, and a derived part is gone by now.
    for (auto& pObject : m_arrObjects) pObject->Dispose();
}

GLSharedObject* GLSharedObjectCollection::operator[](int32_t nIndex) const {
    CheckIndex(nIndex, m_arrObjects.size(), "GLSharedObjectCollection::operator[]");
    return m_arrObjects[size_t(nIndex)].get();
}

GLSharedObject* GLSharedObjectCollection::Add(std::unique_ptr<GLSharedObject> pObject) {
    if (!pObject) throw Platform::ArgumentException("GLSharedObjectCollection::Add: no object");
    m_arrObjects.push_back(std::move(pObject));
    return m_arrObjects.back().get();
}

std::unique_ptr<GLSharedObject> GLSharedObjectCollection::RemoveAt(int32_t nIndex) {
    CheckIndex(nIndex, m_arrObjects.size(), "GLSharedObjectCollection::RemoveAt");
    std::unique_ptr<GLSharedObject> pObject = std::move(m_arrObjects[size_t(nIndex)]);
    m_arrObjects.erase(m_arrObjects.begin() + nIndex);
    return pObject;
}

void GLSharedObjectCollection::Clear() {
    // Emptied first, so that an element whose Dispose throws is not disposed twice later.
    std::vector<std::unique_ptr<GLSharedObject>> arrObjects = std::move(m_arrObjects);
    m_arrObjects.clear();
    for (auto& pObject : arrObjects) pObject->Dispose();
}

void GLSharedObjectCollection::DisposeUnreferencedObjects() {
    for (size_t i = 0; i < m_arrObjects.size();) {
        if (m_arrObjects[i]->GetReferenceCount() != 0) {
            ++i;
            continue;
        }
        std::unique_ptr<GLSharedObject> pObject = std::move(m_arrObjects[i]);
        m_arrObjects.erase(m_arrObjects.begin() + ptrdiff_t(i));
        pObject->ClearGLResources();
        pObject->Dispose();
    }
}

void GLSharedObjectCollection::Dispose() { Clear(); }

void GLSharedObjectCollection::ClearGLResources() {
    for (auto& pObject : m_arrObjects) pObject->ClearGLResources();
}

void GLSharedObjectCollection::CreateGLResources() {
    for (auto& pObject : m_arrObjects) pObject->CreateGLResources();
}

}  // namespace Vevoror::Chart::ZARazi
