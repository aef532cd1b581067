// A test aid linked into the test programs and into the commands of a sanitizer build (render,
// viewer and serve, whose workers are the same programs), not part of the library: every OpenGL
// context the process makes (off-screen, EGL or OSMesa, or GLX) holds a small block that only the
// context's destruction frees. The block's address is kept disguised, so the leak checker sees
// nothing pointing at it: a context never destroyed leaves a leak allocated from the code that
// made the context.
//
// The renderer's own leaks cannot be told apart from a leaked context: Mesa and fontconfig carry
// no names for their internal functions and keep no frame pointers, so their allocation stacks
// end in their first frame, and tests/lsan.supp has to silence them by library. This block lies
// outside them, and no suppression names it.
//
// The functions below take the place of the renderer's for the whole program (a definition in
// the program comes before a shared library's) and hand each call on to the real one.
#include <EGL/egl.h>
#include <GL/glx.h>
#ifdef ZARAZI_OSMESA
#include <GL/osmesa.h>
#endif

#include <dlfcn.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

// What the leak checker shows of a context never destroyed.
struct UndestroyedContext {
    const void* handle;
};

// One record for the process, as the functions it stands behind are the process's: a device may
// move between threads, so a context can be destroyed on another thread than the one that made
// it. Kept for the life of the process, so that contexts destroyed by static destructors still
// find it.
struct Sentinels {
    std::mutex mutex;
    std::unordered_map<const void*, uintptr_t> disguised;
};
constexpr uintptr_t cDisguise = ~uintptr_t(0);

Sentinels& Live() {
    static Sentinels* s = new Sentinels;
    return *s;
}

void Watch(const void* handle) {
    if (!handle) return;
    auto* block = new UndestroyedContext{handle};
    Sentinels& s = Live();
    std::lock_guard lock(s.mutex);
    s.disguised[handle] = reinterpret_cast<uintptr_t>(block) ^ cDisguise;
}

void Forget(const void* handle) {
    Sentinels& s = Live();
    std::lock_guard lock(s.mutex);
    auto it = s.disguised.find(handle);
    if (it == s.disguised.end()) return;
    delete reinterpret_cast<UndestroyedContext*>(it->second ^ cDisguise);
    s.disguised.erase(it);
}

template <class F>
F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext shareContext, const EGLint* attributes) {
    static const auto real = Real<decltype(&eglCreateContext)>("eglCreateContext");
    EGLContext context = real(display, config, shareContext, attributes);
    if (context != EGL_NO_CONTEXT) Watch(context);
    return context;
}

EGLBoolean eglDestroyContext(EGLDisplay display, EGLContext context) {
    static const auto real = Real<decltype(&eglDestroyContext)>("eglDestroyContext");
    Forget(context);
    return real(display, context);
}

#ifdef ZARAZI_OSMESA
OSMesaContext OSMesaCreateContextExt(GLenum format, GLint depthBits, GLint stencilBits, GLint accumBits,
                                     OSMesaContext sharelist) {
    static const auto real = Real<decltype(&OSMesaCreateContextExt)>("OSMesaCreateContextExt");
    OSMesaContext context = real(format, depthBits, stencilBits, accumBits, sharelist);
    Watch(context);
    return context;
}

void OSMesaDestroyContext(OSMesaContext context) {
    static const auto real = Real<decltype(&OSMesaDestroyContext)>("OSMesaDestroyContext");
    Forget(context);
    real(context);
}
#endif

GLXContext glXCreateContext(Display* display, XVisualInfo* visual, GLXContext shareList, Bool direct) {
    static const auto real = Real<decltype(&glXCreateContext)>("glXCreateContext");
    GLXContext context = real(display, visual, shareList, direct);
    Watch(context);
    return context;
}

void glXDestroyContext(Display* display, GLXContext context) {
    static const auto real = Real<decltype(&glXDestroyContext)>("glXDestroyContext");
    Forget(context);
    real(display, context);
}

}  // extern "C"
