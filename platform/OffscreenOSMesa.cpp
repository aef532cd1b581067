// The off-screen renderer on OSMesa, for hosts built with ZARAZI_OFFSCREEN=OSMesa on a Mesa
// before 25.0 (later Mesas have no OSMesa). The renderer draws straight into the frame's
// memory: nothing is taken in or read back.
#include "platform/OffscreenRenderer.h"

#include <GL/osmesa.h>

#include <functional>
#include <thread>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

struct OffscreenContext {
    OSMesaContext hContext = nullptr;
};

struct OffscreenDrawable {};

namespace {
constexpr int cDepthBits = 24;
constexpr int cAccumChannelBits = 16;
}  // namespace

void OffscreenDrawableDeleter::operator()(OffscreenDrawable* p) const { delete p; }

OffscreenContext* CreateOffscreenContext() {
    OSMesaContext h = OSMesaCreateContextExt(OSMESA_BGRA, cDepthBits, 0, cAccumChannelBits, nullptr);
    return h ? new OffscreenContext{h} : nullptr;
}

void DestroyOffscreenContext(OffscreenContext* context) {
    if (!context) return;
    OSMesaDestroyContext(context->hContext);
    delete context;
}

bool BindOffscreen(OffscreenContext* context, OffscreenDrawablePtr&, const FrameMemory& frame, TakeIn) {
    if (!context) return false;
    if (!OSMesaMakeCurrent(context->hContext, frame.pPixels, GL_UNSIGNED_BYTE, frame.nWidth, frame.nHeight))
        return false;
    OSMesaPixelStore(OSMESA_Y_UP, frame.bBottomUp ? 1 : 0);
    return true;
}

void ReleaseOffscreen(const FrameMemory&) { OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0); }

bool OffscreenDrawableKeepsPixels() { return false; }

unsigned OffscreenColorBuffer() { return GL_FRONT; }

bool OffscreenHasAccumulation() { return true; }

void (*OffscreenProcAddress(const char* name))() { return OSMesaGetProcAddress(name); }

void OnProbeContext(const std::function<void()>& f) {
    std::thread([&f] {
        OSMesaContext probe = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
        if (!probe) return;
        uint32_t pixel = 0;
        if (OSMesaMakeCurrent(probe, &pixel, GL_UNSIGNED_BYTE, 1, 1)) {
            f();
            OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        }
        OSMesaDestroyContext(probe);
    }).join();
}

Size QueryOffscreenMaxSize() {
    // The renderer answers its size limits without a context, or else on one.
    GLint w = 0, h = 0;
    OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &w);
    OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &h);
    if (w <= 0 || h <= 0) OnProbeContext([&] {
        OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &w);
        OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &h);
    });
    return w > 0 && h > 0 ? Size(w, h) : Size(0, 0);
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
