// Graphics: 2D drawing onto a bitmap. Cairo draws on a 32-bit scratch copy of the part of the
// target an operation can touch; afterwards only the pixels that changed are converted back, so
// every format and row order draws alike and untouched pixels keep their exact values.
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Font.h>
#include <ZARazi/Platform/Graphics.h>

#include "platform/FontFace.h"
#include "platform/PixelCodec.h"
#include "platform/WorkingCopy.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform {

using Internal::DecodePixel;
using Internal::EncodePixel;

namespace {

// Larger areas are drawn tile by tile, which keeps scratch surfaces small and within Cairo's
// limit of 32767 pixels per side.
constexpr int32_t cTileSize = 4096;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* pSurface) const { cairo_surface_destroy(pSurface); }
};
struct ContextDeleter {
    void operator()(cairo_t* pContext) const { cairo_destroy(pContext); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// Pixels [m_nX0, m_nX1) x [m_nY0, m_nY1).
struct PixelRect {
    int32_t m_nX0 = 0;
    int32_t m_nY0 = 0;
    int32_t m_nX1 = 0;
    int32_t m_nY1 = 0;
    bool IsEmpty() const { return m_nX0 >= m_nX1 || m_nY0 >= m_nY1; }
    int32_t Width() const { return m_nX1 - m_nX0; }
    int32_t Height() const { return m_nY1 - m_nY0; }
};

// The pixels covering the box (x0, y0)-(x1, y1), widened by nMargin and clipped to
// [0, nWidth) x [0, nHeight); empty when a coordinate is not finite.
PixelRect CoveringPixels(double dX0, double dY0, double dX1, double dY1, int32_t nMargin, int32_t nWidth,
                         int32_t nHeight) {
    if (!std::isfinite(dX0) || !std::isfinite(dY0) || !std::isfinite(dX1) || !std::isfinite(dY1)) return {};
    const auto clampTo = [](double d, int32_t nMax) { return int32_t(std::clamp(d, 0.0, double(nMax))); };
    PixelRect r;
    r.m_nX0 = clampTo(std::floor(dX0) - nMargin, nWidth);
    r.m_nY0 = clampTo(std::floor(dY0) - nMargin, nHeight);
    r.m_nX1 = clampTo(std::ceil(dX1) + nMargin, nWidth);
    r.m_nY1 = clampTo(std::ceil(dY1) + nMargin, nHeight);
    return r;
}

void ThrowOnCairoError(cairo_status_t status, const char* pOperation) {
    if (status == CAIRO_STATUS_SUCCESS) return;
    if (status == CAIRO_STATUS_NO_MEMORY) {
        throw OutOfMemoryException(std::string("Cannot allocate drawing memory in Graphics::") + pOperation);
    }
    throw std::runtime_error(std::string("Graphics::") + pOperation + ": " + cairo_status_to_string(status));
}

SurfacePtr CreateSurface(cairo_format_t format, int32_t nWidth, int32_t nHeight, const char* pOperation) {
    SurfacePtr pSurface(cairo_image_surface_create(format, nWidth, nHeight));
    ThrowOnCairoError(cairo_surface_status(pSurface.get()), pOperation);
    return pSurface;
}

// Cairo's ARGB32 pixel: a native-endian word holding premultiplied A, R, G, B.
uint32_t Premultiply(Color c) {
    const auto scale = [nA = uint32_t(c.A)](uint8_t v) { return (uint32_t(v) * nA + 127) / 255; };
    return uint32_t(c.A) << 24 | scale(c.R) << 16 | scale(c.G) << 8 | scale(c.B);
}

Color Unpremultiply(uint32_t nPixel) {
    const uint32_t nA = nPixel >> 24;
    if (nA == 0) return Color();
    const auto unscale = [nA](uint32_t v) { return uint8_t(std::min<uint32_t>(255, (v * 255 + nA / 2) / nA)); };
    return Color(uint8_t(nA), unscale(nPixel >> 16 & 0xff), unscale(nPixel >> 8 & 0xff), unscale(nPixel & 0xff));
}

// Cairo's RGB24 pixel; the top byte is ignored by Cairo and masked off when comparing.
uint32_t OpaquePixel(Color c) { return 0xff000000u | uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | uint32_t(c.B); }

uint32_t* SurfaceRow(uint8_t* pData, int32_t nStride, int32_t y) {
    return reinterpret_cast<uint32_t*>(pData + ptrdiff_t(y) * nStride);
}

// The area of a bitmap as a premultiplied ARGB32 surface.
SurfacePtr SurfaceFromBitmap(const Bitmap& bitmap, const PixelRect& area, const char* pOperation) {
    SurfacePtr pSurface = CreateSurface(CAIRO_FORMAT_ARGB32, area.Width(), area.Height(), pOperation);
    cairo_surface_flush(pSurface.get());
    uint8_t* pData = cairo_image_surface_get_data(pSurface.get());
    const int32_t nStride = cairo_image_surface_get_stride(pSurface.get());
    const PixelFormat format = bitmap.GetPixelFormat();
    const std::vector<Color>& palette = bitmap.GetPalette();
    for (int32_t y = 0; y < area.Height(); ++y) {
        const uint8_t* pRow = bitmap.GetRow(area.m_nY0 + y);
        uint32_t* pOut = SurfaceRow(pData, nStride, y);
        for (int32_t x = 0; x < area.Width(); ++x) {
            pOut[x] = Premultiply(DecodePixel(pRow, area.m_nX0 + x, format, palette));
        }
    }
    cairo_surface_mark_dirty(pSurface.get());
    return pSurface;
}

// Remembers the last colour looked up in an 8-bit palette; runs of one colour are common.
class PaletteLookup {
public:
    explicit PaletteLookup(const std::vector<Color>& palette) : m_pPalette(&palette) {}
    uint8_t operator()(Color color) {
        if (!m_bValid || color != m_clrLast) {
            m_clrLast = color;
            m_nLastIndex = Internal::NearestPaletteIndex(*m_pPalette, color);
            m_bValid = true;
        }
        return m_nLastIndex;
    }

private:
    const std::vector<Color>* m_pPalette;
    Color m_clrLast;
    uint8_t m_nLastIndex = 0;
    bool m_bValid = false;
};

void StorePixel(Bitmap& target, uint8_t* pRow, int32_t x, Color color, PaletteLookup& lookup) {
    if (target.GetPixelFormat() == PixelFormat::Format8bppIndexed) {
        pRow[x] = lookup(color);
    } else {
        EncodePixel(pRow, x, target.GetPixelFormat(), color, target.GetPalette());
    }
}

// The layout box of a laid-out text: its widest line, and a line height per line.
double LayoutHeight(const Internal::LaidOutText& layout, const Font& font) {
    return double(layout.arrLines.size()) * font.GetTextMetrics().tmHeight;
}

}  // namespace

const StringFormat& StringFormat::GenericTypographic() {
    static const StringFormat format;
    return format;
}

struct Graphics::Impl {
    cairo_matrix_t m_matUser;

    Impl() { cairo_matrix_init_identity(&m_matUser); }

    // The target pixels a user-space rectangle can touch.
    PixelRect DeviceBounds(const Bitmap& target, double dX, double dY, double dWidth, double dHeight) const {
        double arrX[4] = {dX, dX + dWidth, dX, dX + dWidth};
        double arrY[4] = {dY, dY, dY + dHeight, dY + dHeight};
        for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&m_matUser, &arrX[i], &arrY[i]);
        return CoveringPixels(*std::min_element(arrX, arrX + 4), *std::min_element(arrY, arrY + 4),
                              *std::max_element(arrX, arrX + 4), *std::max_element(arrY, arrY + 4), 0,
                              target.GetWidth(), target.GetHeight());
    }

    // Runs draw(cr, tile) for each tile of the area, with the context's transform mapping user
    // coordinates onto the tile. Every Cairo drawing operation goes through here, with the device
    // area it can touch (the whole target when that is not known).
    template <class DrawFn>
    void Draw(Bitmap& target, const PixelRect& area, const char* pOperation, DrawFn&& draw) const {
        for (int32_t y = area.m_nY0; y < area.m_nY1; y += std::min(cTileSize, area.m_nY1 - y)) {
            for (int32_t x = area.m_nX0; x < area.m_nX1; x += std::min(cTileSize, area.m_nX1 - x)) {
                const PixelRect tile{x, y, x + std::min(cTileSize, area.m_nX1 - x),
                                     y + std::min(cTileSize, area.m_nY1 - y)};
                DrawTile(target, tile, pOperation, draw);
            }
        }
    }

    template <class DrawFn>
    void DrawTile(Bitmap& target, const PixelRect& tile, const char* pOperation, DrawFn& draw) const {
        const PixelFormat format = target.GetPixelFormat();
        const std::vector<Color>& palette = target.GetPalette();
        const bool bAlpha = format == PixelFormat::Format32bppArgb;
        const uint32_t nCompareMask = bAlpha ? 0xffffffffu : 0x00ffffffu;
        const auto toSurface = [bAlpha](Color c) { return bAlpha ? Premultiply(c) : OpaquePixel(c); };

        SurfacePtr pSurface =
            CreateSurface(bAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, tile.Width(), tile.Height(), pOperation);
        cairo_surface_flush(pSurface.get());
        uint8_t* pData = cairo_image_surface_get_data(pSurface.get());
        const int32_t nStride = cairo_image_surface_get_stride(pSurface.get());
        for (int32_t y = 0; y < tile.Height(); ++y) {
            const uint8_t* pRow = target.GetRow(tile.m_nY0 + y);
            uint32_t* pOut = SurfaceRow(pData, nStride, y);
            for (int32_t x = 0; x < tile.Width(); ++x) {
                pOut[x] = toSurface(DecodePixel(pRow, tile.m_nX0 + x, format, palette));
            }
        }
        cairo_surface_mark_dirty(pSurface.get());

        {
            ContextPtr pContext(cairo_create(pSurface.get()));
            ThrowOnCairoError(cairo_status(pContext.get()), pOperation);
            cairo_matrix_t matShift, matDevice;
            cairo_matrix_init_translate(&matShift, -tile.m_nX0, -tile.m_nY0);
            cairo_matrix_multiply(&matDevice, &m_matUser, &matShift);
            cairo_set_matrix(pContext.get(), &matDevice);
            draw(pContext.get(), tile);
            ThrowOnCairoError(cairo_status(pContext.get()), pOperation);
        }
        cairo_surface_flush(pSurface.get());

        // A pixel whose scratch value still equals its own converted value was not drawn on; it
        // keeps its bytes, which matters for straight alpha and for palette indices.
        PaletteLookup lookup(palette);
        for (int32_t y = 0; y < tile.Height(); ++y) {
            uint8_t* pRow = target.GetRow(tile.m_nY0 + y);
            const uint32_t* pIn = SurfaceRow(pData, nStride, y);
            for (int32_t x = 0; x < tile.Width(); ++x) {
                const int32_t nX = tile.m_nX0 + x;
                const uint32_t nAfter = pIn[x];
                if (((toSurface(DecodePixel(pRow, nX, format, palette)) ^ nAfter) & nCompareMask) == 0) continue;
                const Color color = bAlpha ? Unpremultiply(nAfter)
                                           : Color(255, uint8_t(nAfter >> 16), uint8_t(nAfter >> 8), uint8_t(nAfter));
                StorePixel(target, pRow, nX, color, lookup);
            }
        }
    }
};

Graphics::Graphics(Bitmap& target) : m_pTarget(&target), m_pImpl(std::make_unique<Impl>()) {}

Graphics::~Graphics() = default;

std::unique_ptr<Graphics> Graphics::FromImage(Bitmap& target) {
    return std::unique_ptr<Graphics>(new Graphics(target));
}

void Graphics::Dispose() { m_pImpl.reset(); }

void Graphics::ResetTransform() {
    if (m_pImpl) cairo_matrix_init_identity(&m_pImpl->m_matUser);
}

void Graphics::TranslateTransform(float dx, float dy) {
    if (m_pImpl) cairo_matrix_translate(&m_pImpl->m_matUser, dx, dy);
}

PointF Graphics::GetTranslation() const {
    if (!m_pImpl) return PointF();
    return PointF(float(m_pImpl->m_matUser.x0), float(m_pImpl->m_matUser.y0));
}

void Graphics::DrawString(const std::string& text, const Font& font, const Brush& brush, float x, float y,
                          const StringFormat&) {
    if (!m_pImpl) return;
    const Internal::LaidOutText layout = Internal::LayOutText(font, text);
    if (layout.arrLines.empty()) return;
    const auto* pSolid = dynamic_cast<const SolidBrush*>(&brush);
    const Color color = pSolid ? pSolid->GetColor() : Color::FromArgb(0, 0, 0);
    // Ink may reach beyond the layout box (bearings, accents, descenders): a margin of a line
    // height on every side covers it.
    const double dMargin = font.GetTextMetrics().tmHeight + 2.0;
    const TextMetric& tm = font.GetTextMetrics();
    const PixelRect area = m_pImpl->DeviceBounds(*m_pTarget, x - dMargin, y - dMargin, layout.fWidth + 2 * dMargin,
                                                 LayoutHeight(layout, font) + 2 * dMargin);
    if (area.IsEmpty()) return;
    m_pImpl->Draw(*m_pTarget, area, "DrawString", [&](cairo_t* pContext, const PixelRect&) {
        cairo_set_source_rgba(pContext, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
        // Each glyph's coverage is a mask at whole pixels: the pen's position rounded, moved by
        // the glyph's bearings.
        for (size_t nLine = 0; nLine < layout.arrLines.size(); ++nLine) {
            const double dBaseline = double(y) + double(nLine) * tm.tmHeight + tm.tmAscent;
            for (const Internal::PlacedGlyph& glyph : layout.arrLines[nLine].arrGlyphs) {
                const Internal::GlyphCoverage& g = Internal::CoverageOf(font, glyph);
                if (g.arrCoverage.empty()) continue;
                double dX = double(x) + glyph.fX, dY = dBaseline + glyph.fY;
                cairo_user_to_device(pContext, &dX, &dY);
                SurfacePtr pMask(cairo_image_surface_create_for_data(const_cast<uint8_t*>(g.arrCoverage.data()),
                                                                     CAIRO_FORMAT_A8, g.nWidth, g.nHeight, g.nStride));
                cairo_save(pContext);
                cairo_identity_matrix(pContext);
                cairo_mask_surface(pContext, pMask.get(), std::floor(dX + 0.5) + g.nLeft, std::floor(dY + 0.5) - g.nTop);
                cairo_restore(pContext);
            }
        }
    });
}

SizeF Graphics::MeasureString(const std::string& text, const Font& font, SizeF layoutArea, const StringFormat&) {
    const Internal::LaidOutText layout = Internal::LayOutText(font, text);
    return SizeF(float(std::min<double>(layout.fWidth, layoutArea.Width)),
                 float(std::min<double>(LayoutHeight(layout, font), layoutArea.Height)));
}

void Graphics::Clear(Color color) {
    if (!m_pImpl) return;
    Bitmap& target = *m_pTarget;
    uint8_t* pFirst = target.GetRow(0);
    if (target.GetPixelFormat() == PixelFormat::Format8bppIndexed) {
        std::memset(pFirst, Internal::NearestPaletteIndex(target.GetPalette(), color), size_t(target.GetWidth()));
    } else {
        for (int32_t x = 0; x < target.GetWidth(); ++x) {
            EncodePixel(pFirst, x, target.GetPixelFormat(), color, target.GetPalette());
        }
    }
    for (int32_t y = 1; y < target.GetHeight(); ++y) std::memcpy(target.GetRow(y), pFirst, size_t(target.GetStride()));
}

void Graphics::DrawImage(const Bitmap& source, float x, float y) {
    if (!m_pImpl) return;
    // Drawn tile by tile, an image drawn onto itself would read pixels already drawn over.
    std::unique_ptr<Bitmap> pSnapshot;
    const Bitmap* pSource = &source;
    if (pSource == m_pTarget) {
        pSnapshot = source.Clone(source.GetPixelFormat(), source.GetRowOrder());
        pSource = pSnapshot.get();
    }
    const double dX = x, dY = y, dWidth = pSource->GetWidth(), dHeight = pSource->GetHeight();
    const PixelRect area = m_pImpl->DeviceBounds(*m_pTarget, dX, dY, dWidth, dHeight);
    m_pImpl->Draw(*m_pTarget, area, "DrawImage", [&](cairo_t* pContext, const PixelRect& tile) {
        // Only the part of the source this tile samples is converted, with a margin for filtering.
        double arrX[4] = {0, double(tile.Width()), 0, double(tile.Width())};
        double arrY[4] = {0, 0, double(tile.Height()), double(tile.Height())};
        for (int i = 0; i < 4; ++i) cairo_device_to_user(pContext, &arrX[i], &arrY[i]);
        const PixelRect part =
            CoveringPixels(*std::min_element(arrX, arrX + 4) - dX, *std::min_element(arrY, arrY + 4) - dY,
                           *std::max_element(arrX, arrX + 4) - dX, *std::max_element(arrY, arrY + 4) - dY, 2,
                           pSource->GetWidth(), pSource->GetHeight());
        if (part.IsEmpty()) return;
        SurfacePtr pImage = SurfaceFromBitmap(*pSource, part, "DrawImage");
        cairo_set_source_surface(pContext, pImage.get(), dX + part.m_nX0, dY + part.m_nY0);
        // The rectangle's coverage already softens edges at fractional positions; padding keeps the
        // filter from fading them a second time against the transparent outside.
        cairo_pattern_set_extend(cairo_get_source(pContext), CAIRO_EXTEND_PAD);
        cairo_rectangle(pContext, dX, dY, dWidth, dHeight);
        cairo_fill(pContext);
    });
}

namespace {

void SetSourceColor(cairo_t* pContext, Color c) {
    cairo_set_source_rgba(pContext, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

// The user-space box that holds every point of the shapes, for the area a batch can touch.
struct Box {
    double m_dX0 = 0, m_dY0 = 0, m_dX1 = 0, m_dY1 = 0;
    bool m_bEmpty = true;
    void Add(double dX, double dY) {
        if (m_bEmpty) {
            m_dX0 = m_dX1 = dX;
            m_dY0 = m_dY1 = dY;
            m_bEmpty = false;
            return;
        }
        m_dX0 = std::min(m_dX0, dX);
        m_dY0 = std::min(m_dY0, dY);
        m_dX1 = std::max(m_dX1, dX);
        m_dY1 = std::max(m_dY1, dY);
    }
};

}  // namespace

void Graphics::DrawLine(const Pen& pen, Point pt1, Point pt2) { DrawLines({ColoredLine{pt1, pt2, pen.color}}, pen.width); }

void Graphics::DrawLines(const std::vector<ColoredLine>& arrLines, float fWidth) {
    if (!m_pImpl || arrLines.empty() || !(fWidth > 0.0f) || !std::isfinite(fWidth)) return;
    Box box;
    for (const ColoredLine& line : arrLines) {
        box.Add(line.pt1.X, line.pt1.Y);
        box.Add(line.pt2.X, line.pt2.Y);
    }
    // Square caps reach half the width beyond the end pixels' centres.
    const double dMargin = std::ceil(double(fWidth)) + 1.0;
    const PixelRect area = m_pImpl->DeviceBounds(*m_pTarget, box.m_dX0 - dMargin, box.m_dY0 - dMargin,
                                                 box.m_dX1 - box.m_dX0 + 2 * dMargin,
                                                 box.m_dY1 - box.m_dY0 + 2 * dMargin);
    if (area.IsEmpty()) return;
    m_pImpl->Draw(*m_pTarget, area, "DrawLines", [&](cairo_t* pContext, const PixelRect&) {
        cairo_set_antialias(pContext, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(pContext, fWidth);
        // Square caps take in both end pixels, and draw a single pixel for a line of no length.
        cairo_set_line_cap(pContext, CAIRO_LINE_CAP_SQUARE);
        for (const ColoredLine& line : arrLines) {
            SetSourceColor(pContext, line.color);
            // Pixel (x, y) is the unit square from (x, y); its centre is where the line runs.
            cairo_move_to(pContext, line.pt1.X + 0.5, line.pt1.Y + 0.5);
            cairo_line_to(pContext, line.pt2.X + 0.5, line.pt2.Y + 0.5);
            cairo_stroke(pContext);
        }
    });
}

void Graphics::FillRectangle(Color color, const Rectangle& rect) { FillRectangles({ColoredRectangle{rect, color}}); }

void Graphics::FillRectangles(const std::vector<ColoredRectangle>& arrRectangles) {
    if (!m_pImpl) return;
    Box box;
    for (const ColoredRectangle& r : arrRectangles) {
        if (r.rect.Width <= 0 || r.rect.Height <= 0) continue;
        box.Add(r.rect.X, r.rect.Y);
        box.Add(double(r.rect.X) + r.rect.Width, double(r.rect.Y) + r.rect.Height);
    }
    if (box.m_bEmpty) return;
    const PixelRect area = m_pImpl->DeviceBounds(*m_pTarget, box.m_dX0, box.m_dY0, box.m_dX1 - box.m_dX0,
                                                 box.m_dY1 - box.m_dY0);
    if (area.IsEmpty()) return;
    m_pImpl->Draw(*m_pTarget, area, "FillRectangles", [&](cairo_t* pContext, const PixelRect&) {
        cairo_set_antialias(pContext, CAIRO_ANTIALIAS_NONE);
        for (const ColoredRectangle& r : arrRectangles) {
            if (r.rect.Width <= 0 || r.rect.Height <= 0) continue;
            SetSourceColor(pContext, r.color);
            cairo_rectangle(pContext, r.rect.X, r.rect.Y, r.rect.Width, r.rect.Height);
            cairo_fill(pContext);
        }
    });
}

void Graphics::CopyImage(const Bitmap& source, int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t width,
                         int32_t height) {
    if (!m_pImpl || width <= 0 || height <= 0) return;
    Bitmap& target = *m_pTarget;
    // A block copy moves whole pixels, so the translation is rounded to the nearest pixel. The
    // user transform is only ever a translation.
    const double dOffsetX = std::floor(m_pImpl->m_matUser.x0 + 0.5);
    const double dOffsetY = std::floor(m_pImpl->m_matUser.y0 + 0.5);
    constexpr double cFarAway = 1e12;
    if (!(std::fabs(dOffsetX) < cFarAway && std::fabs(dOffsetY) < cFarAway)) return;

    int64_t nDstX = int64_t(x) + int64_t(dOffsetX), nDstY = int64_t(y) + int64_t(dOffsetY);
    int64_t nSrcX = srcX, nSrcY = srcY, nWidth = width, nHeight = height;
    const auto clipStart = [](int64_t& nStart, int64_t& nOther, int64_t& nLength) {
        if (nStart < 0) {
            nOther -= nStart;
            nLength += nStart;
            nStart = 0;
        }
    };
    clipStart(nSrcX, nDstX, nWidth);
    clipStart(nSrcY, nDstY, nHeight);
    clipStart(nDstX, nSrcX, nWidth);
    clipStart(nDstY, nSrcY, nHeight);
    nWidth = std::min({nWidth, int64_t(source.GetWidth()) - nSrcX, int64_t(target.GetWidth()) - nDstX});
    nHeight = std::min({nHeight, int64_t(source.GetHeight()) - nSrcY, int64_t(target.GetHeight()) - nDstY});
    if (nWidth <= 0 || nHeight <= 0) return;

    const PixelFormat srcFormat = source.GetPixelFormat(), dstFormat = target.GetPixelFormat();
    if (&source != &target && dstFormat != PixelFormat::Format8bppIndexed) {
        // A 24-bit frame still in the renderer's pixels is copied from them.
        target.GetBits();
        const Internal::StaleFrameRows frame(source);
        if (frame) {
            for (int32_t j = 0; j < int32_t(nHeight); ++j) {
                const uint8_t* pSrc = frame.Row(int32_t(nSrcY) + j) + size_t(nSrcX) * 4;
                uint8_t* pDst = target.GetRow(int32_t(nDstY) + j);
                if (dstFormat == PixelFormat::Format24bppRgb) {
                    Internal::PackRowBGR(pSrc, pDst + size_t(nDstX) * 3, int32_t(nWidth));
                    continue;
                }
                uint32_t* pOut = reinterpret_cast<uint32_t*>(pDst) + nDstX;
                for (int64_t i = 0; i < nWidth; ++i) {
                    uint32_t v;
                    std::memcpy(&v, pSrc + i * 4, 4);
                    pOut[i] = v | 0xff000000u;
                }
            }
            return;
        }
    }
    if (srcFormat == dstFormat &&
        (dstFormat != PixelFormat::Format8bppIndexed || source.GetPalette() == target.GetPalette())) {
        // Rows are visited away from the destination so that a copy within one bitmap never
        // reads a row it has already overwritten; memmove covers overlap within a row.
        const size_t nPixelBytes = size_t(GetPixelFormatSize(dstFormat) / 8);
        const bool bBottomFirst = nDstY > nSrcY;
        for (int64_t j = 0; j < nHeight; ++j) {
            const int32_t nRow = int32_t(bBottomFirst ? nHeight - 1 - j : j);
            std::memmove(target.GetRow(int32_t(nDstY) + nRow) + size_t(nDstX) * nPixelBytes,
                         source.GetRow(int32_t(nSrcY) + nRow) + size_t(nSrcX) * nPixelBytes,
                         size_t(nWidth) * nPixelBytes);
        }
        return;
    }
    // Different layouts mean different bitmaps, so source and target cannot overlap here.
    PaletteLookup lookup(target.GetPalette());
    for (int32_t j = 0; j < int32_t(nHeight); ++j) {
        const uint8_t* pSrc = source.GetRow(int32_t(nSrcY) + j);
        uint8_t* pDst = target.GetRow(int32_t(nDstY) + j);
        for (int32_t i = 0; i < int32_t(nWidth); ++i) {
            const Color c = DecodePixel(pSrc, int32_t(nSrcX) + i, srcFormat, source.GetPalette());
            StorePixel(target, pDst, int32_t(nDstX) + i, c, lookup);
        }
    }
}

}  // namespace Vevoror::Chart::ZARazi::Platform
