// Stand-ins for the host utilities library's rebindable-object contract (Vevoror.Chart.Utilities):
// an object in the host's object tree knows the parent that owns it and rebuilds its back
// pointers and its unsaved members when it is attached, restored or copied.
#pragma once

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

// The owner of rebindable children. Carries nothing itself; a child asks it, by converting it
// (dynamic_cast), for the objects it needs: a camera converts its parent to GLDevice.
class IRebindableParent {
public:
    virtual ~IRebindableParent() = default;
};

// An object that can be re-attached to a parent after construction, restoring or copying.
class IRebindable {
public:
    virtual ~IRebindable() = default;

    // Stores the parent and takes from it whatever back pointers the object keeps.
    virtual void UpdateBackpointers(IRebindableParent* pParent) = 0;
    // Forgets the parent.
    virtual void ClearBackpointers() = 0;
    virtual IRebindableParent* GetParent() const = 0;
    virtual void SetParent(IRebindableParent* pParent) = 0;
    // Creates the members that are not saved; called after construction, restoring and copying.
    virtual void CreateNonSerializedObjects() = 0;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
