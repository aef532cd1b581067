// Painting an advanced gradient pixel by pixel, and the texture made from a painting.
//
// The painting is row by row: each row starts as the background, then every point is blended
// over the whole row in list order, with a loop specialised for the point's shape. A pixel
// sees the same blends in the same order as when it is painted alone, so the result is the
// per-pixel definition exactly; the loops just carry no per-pixel call, branch on the shape or
// allocation. Large paintings split their rows into bands on a few threads of their own,
// joined before the painting returns.
#include <ZARazi/GLAdvancedGradient.h>

#include "platform/Parallel.h"
#include "textures/AdvancedGradientLayer.h"

#include <algorithm>
#include <vector>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;
using ZARazi::Internal::AdvancedGradientLayer;

namespace {

// Red, green and blue of each pixel of a row, 0..255.
struct RowColor {
    float r, g, b;
};

template <PointShape kShape>
void BlendRow(const AdvancedGradientLayer& layer, int32_t y, RowColor* pRow, int32_t n) {
    // Written without branches (selects, minimum and maximum) so that the compiler can
    // vectorise it; the values are those of AdvancedGradientLayer::Alpha and the blend of
    // GLInternalColor::MergeColor. Out of reach, the factors 0 and 1 leave the pixel exactly
    // as it was.
    const float fReach = layer.m_fReach;
    // A reach of 0 or less is only reached at distance 0, where the ratio is 0.
    const float fDivisor = fReach > 0.0f ? fReach : 1.0f;
    for (int32_t x = 0; x < n; ++x) {
        const float d = layer.Distance<kShape>(x, y);
        const float fRatio = d / fDivisor;
        const float fAlpha = std::min(std::max((1.0f - fRatio) * 255.0f, 0.0f), 255.0f);
        const float fs = d <= fReach ? ZARazi::Internal::AlphaFactor(fAlpha) : 0.0f, fd = 1.0f - fs;
        RowColor& c = pRow[x];
        c.r = std::min(std::max(layer.m_fRed * fs + c.r * fd, 0.0f), 255.0f);
        c.g = std::min(std::max(layer.m_fGreen * fs + c.g * fd, 0.0f), 255.0f);
        c.b = std::min(std::max(layer.m_fBlue * fs + c.b * fd, 0.0f), 255.0f);
    }
}

// Paints rows [nFirst, nEnd) of the n × n bitmap; pRow has room for one row.
// Paints rows nFirst to nEnd of the locked picture; the threads of one picture share the view.
void PaintRows(const BitmapData& view, int32_t n, Color background, const std::vector<AdvancedGradientLayer>& arrLayers,
               int32_t nFirst, int32_t nEnd, RowColor* pRow) {
    const RowColor start{float(background.R), float(background.G), float(background.B)};
    for (int32_t y = nFirst; y < nEnd; ++y) {
        std::fill(pRow, pRow + n, start);
        for (const AdvancedGradientLayer& layer : arrLayers) {
            switch (layer.m_nShape) {
            case PointShape::Circle: BlendRow<PointShape::Circle>(layer, y, pRow, n); break;
            case PointShape::Rectangle: BlendRow<PointShape::Rectangle>(layer, y, pRow, n); break;
            case PointShape::Line: BlendRow<PointShape::Line>(layer, y, pRow, n); break;
            // A shape outside the three measures no distance: full strength everywhere.
            default: BlendRow<PointShape(-1)>(layer, y, pRow, n); break;
            }
        }
        // 32-bit ARGB: B, G, R, A in memory.
        uint8_t* pOut = view.Scan0 + ptrdiff_t(y) * view.Stride;
        for (int32_t x = 0; x < n; ++x, pOut += 4) {
            pOut[0] = uint8_t(pRow[x].b);
            pOut[1] = uint8_t(pRow[x].g);
            pOut[2] = uint8_t(pRow[x].r);
            pOut[3] = 255;
        }
    }
}

}  // namespace

std::unique_ptr<Bitmap> GLAdvancedGradientCreator::Create(const GLAdvancedGradientDescription& AdvancedGradientDescription,
                                                          Size szBitmap, bool bDither) {
    const bool bAsIs = szBitmap.Width == szBitmap.Height && !bDither;
    const int32_t n = std::max(szBitmap.Width, szBitmap.Height);
    auto pSquare = std::make_unique<Bitmap>(n, n, PixelFormat::Format32bppArgb);
    DrawGradient(*pSquare, n, AdvancedGradientDescription);
    if (bAsIs) return pSquare;
    return pSquare->CloneStretched(szBitmap, PixelFormat::Format32bppArgb);
}

void GLAdvancedGradientCreator::DrawGradient(Bitmap& bitmap, int32_t nSquareSize,
                                             const GLAdvancedGradientDescription& AdvancedGradientDescription) {
    const int32_t n = std::min({nSquareSize, bitmap.GetWidth(), bitmap.GetHeight()});
    if (n <= 0) return;
    // The points in pixels: position scaled in integers, reach in single precision.
    std::vector<AdvancedGradientLayer> arrLayers;
    const GLAdvancedGradientPointList& points = AdvancedGradientDescription.Points;
    arrLayers.reserve(size_t(points.GetCount()));
    for (int32_t i = 0; i < points.GetCount(); ++i) {
        const GLAdvancedGradientPoint& point = points[i];
        arrLayers.emplace_back(point, int32_t(int64_t(point.GetX()) * n / 100), int32_t(int64_t(point.GetY()) * n / 100),
                               point.GetIntensity() * float(n) * 0.01f);
    }
    const Color background = AdvancedGradientDescription.GetBackgroundColor();

    const int64_t nWork = int64_t(n) * n * std::max<int64_t>(1, int64_t(arrLayers.size()));
    int32_t nThreads = 1;
    if (nWork >= cParallelWork) {
        nThreads = std::min({cMaxPaintThreads, int32_t(Platform::Internal::CoreCount()), n});
    }
    std::vector<RowColor> arrRows(size_t(n) * size_t(nThreads));
    // The rows' addresses are taken here, once: the threads write pixels, not the bitmap.
    BitmapData view;
    view.Scan0 = bitmap.GetRow(0);
    view.Stride = bitmap.GetRowOrder() == RowOrder::TopDown ? bitmap.GetStride() : -bitmap.GetStride();
    const auto band = [&](int32_t t) {
        PaintRows(view, n, background, arrLayers, int32_t(int64_t(n) * t / nThreads),
                  int32_t(int64_t(n) * (t + 1) / nThreads), arrRows.data() + size_t(n) * size_t(t));
    };
    Platform::Internal::RunParallel(nThreads, band);
}

GLAdvancedGradientTexture::GLAdvancedGradientTexture(GLDevice* pDevice)
    : GLTexture(pDevice), m_pDescription(std::make_unique<GLAdvancedGradientDescription>()) {}

void GLAdvancedGradientTexture::Create(const GLAdvancedGradientDescription& rDescription, bool bHasBorder,
                                       Color BorderColor) {
    GLAdvancedGradientCreator creator;
    const std::unique_ptr<Bitmap> pBitmap = creator.Create(rDescription, Size(cPaintSize, cPaintSize), false);
    *m_pDescription = rDescription;
    CreateFromBitmap(*pBitmap, bHasBorder, BorderColor, InterpolationMode::Default);
}

bool GLAdvancedGradientTexture::Equals(const GLSharedObject& other) const {
    const auto* pOther = dynamic_cast<const GLAdvancedGradientTexture*>(&other);
    return pOther && *pOther->m_pDescription == *m_pDescription && pOther->GetBorderColor() == GetBorderColor() &&
           pOther->GetHasBorder() == GetHasBorder();
}

}  // namespace Vevoror::Chart::ZARazi
