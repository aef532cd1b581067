// The off-screen renderer's back end: how an OpenGL context is made, bound to a frame held in
// memory and released, whatever library provides it. Two back ends implement it, one of them
// built in (CMake option ZARAZI_OFFSCREEN): EGL pbuffers (OffscreenEGL.cpp, the default) and
// OSMesa (OffscreenOSMesa.cpp, for Mesa before 25.0). The device contexts, the context pool and
// the working buffers (DeviceContext.cpp) never ask which one they have.
//
// A frame is 4-byte pixels (B, G, R, A in memory), rows either bottom-up or top-down. OSMesa
// draws straight into that memory; EGL draws into a pbuffer of the frame's size that the device
// context keeps, takes the memory's pixels in when it is bound (when asked: the pbuffer may hold
// them already) and reads the frame back into the memory when it is released.
#pragma once

#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// A context of the back end; opaque.
struct OffscreenContext;
// What a device context draws into between bindings (a pbuffer); empty for OSMesa.
struct OffscreenDrawable;
struct OffscreenDrawableDeleter {
    void operator()(OffscreenDrawable* p) const;
};
using OffscreenDrawablePtr = std::unique_ptr<OffscreenDrawable, OffscreenDrawableDeleter>;

struct FrameMemory {
    uint8_t* pPixels = nullptr;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    bool bBottomUp = true;
};

// A new context (24-bit depth buffer; an accumulation buffer where the back end has one), or
// null when the renderer refuses.
OffscreenContext* CreateOffscreenContext();
void DestroyOffscreenContext(OffscreenContext* context);
// What a binding must put into a drawable that does not hold the frame's pixels already.
enum class TakeIn {
    Nothing,  // the drawable holds them
    Zeros,    // the memory is all zero
    Pixels,   // the memory's pixels
};
// Makes the context current on this thread for the frame. The drawable is made or remade for
// the frame's size; a new one takes in at least zeros. A back end that draws into the memory
// itself has its pixels already.
bool BindOffscreen(OffscreenContext* context, OffscreenDrawablePtr& drawable, const FrameMemory& frame, TakeIn takeIn);
// Leaves the finished frame in its memory and releases the context current on this thread.
void ReleaseOffscreen(const FrameMemory& frame);
// Whether the drawable keeps its pixels between bindings (so that bTakeIn can be skipped when
// it holds the frame's pixels already).
bool OffscreenDrawableKeepsPixels();
// The colour buffer a new context draws into and reads from (GL_FRONT or GL_BACK).
unsigned OffscreenColorBuffer();
// Whether the back end's contexts have an accumulation buffer.
bool OffscreenHasAccumulation();
// An OpenGL entry point beyond 1.1, or null.
void (*OffscreenProcAddress(const char* name))();
// The largest frame the renderer draws, per side; (0, 0) when it cannot say.
Size QueryOffscreenMaxSize();
// Runs f with a throw-away context current, on a thread of its own, so that whatever is current
// on the caller's thread (an off-screen or a window context) stays bound; f does not run when
// no context can be had.
void OnProbeContext(const std::function<void()>& f);

// The size of the frame the context current on this thread draws (its bitmap or window), or
// (0, 0) when none is current.
Size CurrentDrawableSize();

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
