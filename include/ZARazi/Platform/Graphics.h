// 2D drawing onto a bitmap, built on Cairo. Later drawing operations (lines, rectangles,
// stretched images, text) are added here as the library needs them.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

class Graphics {
public:
    // A drawing object on the bitmap, which must outlive it. Works for every pixel format and
    // row order: coordinates are always pixels from the top left, y down.
    static std::unique_ptr<Graphics> FromImage(Bitmap& target);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics();
    // Releases the Cairo objects; further drawing does nothing. Safe to call twice.
    void Dispose();

    Bitmap& GetTarget() { return *m_pTarget; }

    void ResetTransform();
    void TranslateTransform(float dx, float dy);

    // Fills the whole target with the colour (a plain store, no blending).
    void Clear(Color color);
    // Draws the source unscaled with its top left at (x, y) under the current transform,
    // blending by the source's alpha (source over).
    void DrawImage(const Bitmap& source, float x, float y);
    // Copies a width × height block of the source, from its (srcX, srcY), to (x, y) of the target
    // under the current transform, replacing the pixels (no blending), clipped to both bitmaps.
    void CopyImage(const Bitmap& source, int32_t x, int32_t y, int32_t srcX, int32_t srcY,
                   int32_t width, int32_t height);

private:
    explicit Graphics(Bitmap& target);
    struct Impl;
    Bitmap* m_pTarget;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
