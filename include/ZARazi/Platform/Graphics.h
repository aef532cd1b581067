// 2D drawing onto a bitmap, built on Cairo: images, and lines and rectangles in solid colours.
// Later drawing operations (stretched images, text) are added here as the library needs them.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

class Brush;
class Font;

// A solid pen: colour and line width in pixels.
struct Pen {
    Color color;
    float width = 1.0f;
};

// One line of a batch, from pt1 to pt2 in its own colour.
struct ColoredLine {
    Point pt1;
    Point pt2;
    Color color;
};

// One rectangle of a batch in its own colour.
struct ColoredRectangle {
    Rectangle rect;
    Color color;
};

// How text is laid out. The typographic format puts no padding around the text: a line is as
// wide as its characters' advances and kerning, and as high as the font's line height.
class StringFormat {
public:
    static const StringFormat& GenericTypographic();
};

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
    // Where the user-space origin lands on the target.
    PointF GetTranslation() const;

    // Fills the whole target with the colour (a plain store, no blending).
    void Clear(Color color);
    // Draws the source unscaled with its top left at (x, y) under the current transform,
    // blending by the source's alpha (source over).
    void DrawImage(const Bitmap& source, float x, float y);
    // Copies a width × height block of the source, from its (srcX, srcY), to (x, y) of the target
    // under the current transform, replacing the pixels (no blending), clipped to both bitmaps.
    void CopyImage(const Bitmap& source, int32_t x, int32_t y, int32_t srcX, int32_t srcY,
                   int32_t width, int32_t height);

    // Draws UTF-8 text (see DecodeCharacterCodes) with its layout box's top left at (x, y):
    // each line starts at x, the first baseline lies the font's ascent below y, and every
    // further line one line height lower; carriage returns take no room. The pen moves by
    // each character's whole-pixel advance plus the kerning of the pair before it. The brush
    // gives the colour (a solid brush's; black for any other).
    void DrawString(const std::string& text, const Font& font, const Brush& brush, float x, float y,
                    const StringFormat& format);
    // The layout box of the text as DrawString lays it out (the widest line, and the line
    // height times the number of lines), limited to the layout size; (0, 0) for an empty text.
    SizeF MeasureString(const std::string& text, const Font& font, SizeF layoutArea, const StringFormat& format);
    // Lines in solid colours, without anti-aliasing, blended by the colour's alpha (source
    // over). Integer points are pixels: a line of width 1 covers the pixels it passes through,
    // both end pixels included, so a line from (0, y) to (n - 1, y) fills row y from x = 0 to
    // n - 1 and a line from a point to itself sets that one pixel. Parts outside the target are
    // cut off.
    void DrawLine(const Pen& pen, Point pt1, Point pt2);
    // The lines in order, each drawn over the ones before it, at one width: the same pixels as
    // one DrawLine per line, in one pass over the target.
    void DrawLines(const std::vector<ColoredLine>& arrLines, float fWidth = 1.0f);
    // Fills the pixels x .. x + width - 1, y .. y + height - 1 (under the current transform),
    // without anti-aliasing, blended by the colour's alpha. An empty rectangle draws nothing.
    void FillRectangle(Color color, const Rectangle& rect);
    // The rectangles in order, each over the ones before it, in one pass over the target.
    void FillRectangles(const std::vector<ColoredRectangle>& arrRectangles);

private:
    explicit Graphics(Bitmap& target);
    struct Impl;
    Bitmap* m_pTarget;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
