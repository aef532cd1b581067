// Plain value records of the platform layer: colour, sizes, points and rectangles.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

// An 8-bit-per-channel colour with alpha (A, R, G, B).
struct Color {
    // The default colour has every channel at 0, so it is fully transparent black rather than
    // opaque black.
    uint8_t A = 0;
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;

    constexpr Color() = default;
    constexpr Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : A(a), R(r), G(g), B(b) {}

    // Three arguments are R, G, B with alpha fixed at 255, four arguments put alpha first:
    // FromArgb(255, 0, 0) is opaque red. Channels are uint8_t, so an int variable holding 256
    // would arrive as 0; FromArgbChecked rejects such values instead.
    static constexpr Color FromArgb(uint8_t r, uint8_t g, uint8_t b) { return Color(255, r, g, b); }
    static constexpr Color FromArgb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return Color(a, r, g, b); }
    // Builds a colour from integer channels; any channel outside 0..255 throws std::invalid_argument.
    static Color FromArgbChecked(int a, int r, int g, int b);

    // Packs alpha into the top byte and blue into the lowest: (255, 16, 32, 48) gives 0xFF102030.
    // Each channel is widened to uint32_t before shifting, because a uint8_t promotes to signed
    // int and 255 << 24 does not fit there.
    constexpr uint32_t ToArgb() const {
        return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
    }
    // Alpha takes part, so two fully transparent colours with different R, G or B are unequal.
    constexpr bool operator==(const Color& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }
};

// Both extents are signed and unchecked, and the default is 0 by 0; code that divides by an extent
// has to test for zero first, as the drag operations do.
struct Size {
    int32_t Width = 0;
    int32_t Height = 0;
    constexpr Size() = default;
    constexpr Size(int32_t w, int32_t h) : Width(w), Height(h) {}
    constexpr bool operator==(const Size& o) const { return Width == o.Width && Height == o.Height; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
};

struct Point {
    int32_t X = 0;
    int32_t Y = 0;
    constexpr Point() = default;
    constexpr Point(int32_t x, int32_t y) : X(x), Y(y) {}
    constexpr bool operator==(const Point& o) const { return X == o.X && Y == o.Y; }
    constexpr bool operator!=(const Point& o) const { return !(*this == o); }
};

struct PointF {
    float X = 0;
    float Y = 0;
    constexpr PointF() = default;
    constexpr PointF(float x, float y) : X(x), Y(y) {}
    // Exact float comparison without a tolerance: results that differ only by rounding are
    // unequal, and a point holding a NaN is unequal even to itself.
    constexpr bool operator==(const PointF& o) const { return X == o.X && Y == o.Y; }
    constexpr bool operator!=(const PointF& o) const { return !(*this == o); }
};

struct SizeF {
    float Width = 0;
    float Height = 0;
    constexpr SizeF() = default;
    constexpr SizeF(float w, float h) : Width(w), Height(h) {}
    constexpr bool operator==(const SizeF& o) const { return Width == o.Width && Height == o.Height; }
    constexpr bool operator!=(const SizeF& o) const { return !(*this == o); }
};

// Right = X + Width, Bottom = Y + Height.
struct Rectangle {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    constexpr Rectangle() = default;
    constexpr Rectangle(int32_t x, int32_t y, int32_t w, int32_t h) : X(x), Y(y), Width(w), Height(h) {}
    constexpr int32_t Left() const { return X; }
    constexpr int32_t Top() const { return Y; }
    // Derived on each call, so it follows changes to X or Width: X = 10 and Width = 5 give 15. The
    // sum must fit in int32_t.
    constexpr int32_t Right() const { return X + Width; }
    constexpr int32_t Bottom() const { return Y + Height; }
    constexpr bool operator==(const Rectangle& o) const {
        return X == o.X && Y == o.Y && Width == o.Width && Height == o.Height;
    }
    constexpr bool operator!=(const Rectangle& o) const { return !(*this == o); }
};

// Edges are rounded to float precision, so a small extent can vanish at a large origin: X =
// 16777216 and Width = 1 give a Right() equal to Left().
struct RectangleF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
    constexpr RectangleF() = default;
    constexpr RectangleF(float x, float y, float w, float h) : X(x), Y(y), Width(w), Height(h) {}
    constexpr float Left() const { return X; }
    constexpr float Top() const { return Y; }
    constexpr float Right() const { return X + Width; }
    constexpr float Bottom() const { return Y + Height; }
    constexpr bool operator==(const RectangleF& o) const {
        return X == o.X && Y == o.Y && Width == o.Width && Height == o.Height;
    }
    constexpr bool operator!=(const RectangleF& o) const { return !(*this == o); }
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
