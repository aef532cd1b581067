// Linear gradients: the step colours, the lines of each style and variant, and the gradient
// texture.
#include <ZARazi/GLGradient.h>

#include <algorithm>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {

uint8_t StepChannel(uint8_t c1, uint8_t c2, int32_t nCurrent, int32_t nTotal) {
    const float f = float((int32_t(c2) - int32_t(c1)) * nCurrent) / float(nTotal);
    return uint8_t(int32_t(c1) + int32_t(double(f) + 0.5));
}

}  // namespace

Color GLGradientCreator::GetColor(int32_t nCurrent, int32_t nTotal, Color rgbColor1, Color rgbColor2) {
    // A one-pixel picture has bands of no width; they all take the first colour.
    if (nTotal <= 0) return Color(255, rgbColor1.R, rgbColor1.G, rgbColor1.B);
    return Color(255, StepChannel(rgbColor1.R, rgbColor2.R, nCurrent, nTotal),
                 StepChannel(rgbColor1.G, rgbColor2.G, nCurrent, nTotal),
                 StepChannel(rgbColor1.B, rgbColor2.B, nCurrent, nTotal));
}

void GLGradientCreator::DrawLine(Graphics& graphics, Point pt1, Point pt2, Color rgbColor) {
    graphics.DrawLine(Pen{rgbColor, 1.0f}, pt1, pt2);
}

std::unique_ptr<Bitmap> GLGradientCreator::CreateGradient(const GLGradientDescription& rGradientDescription,
                                                          Size szBitmap, bool bDither) {
    m_GradientDescription = rGradientDescription;
    const bool bAsIs = szBitmap.Width == szBitmap.Height && !bDither;
    const int32_t n = std::max(szBitmap.Width, szBitmap.Height);
    auto pSquare = std::make_unique<Bitmap>(n, n, PixelFormat::Format32bppArgb);
    {
        std::unique_ptr<Graphics> pGraphics = Graphics::FromImage(*pSquare);
        Paint(*pGraphics, n);
    }
    if (bAsIs) return pSquare;
    return pSquare->CloneStretched(szBitmap, PixelFormat::Format32bppArgb);
}

void GLGradientCreator::Paint(Graphics& graphics, int32_t n) {
    m_arrLines.clear();
    switch (m_GradientDescription.m_nStyle) {
    case GradientStyle::Horizontal: PaintHorizontal(n, false); break;
    case GradientStyle::Vertical: PaintHorizontal(n, true); break;
    case GradientStyle::DiagonalUp: PaintDiagonalUp(n); break;
    case GradientStyle::DiagonalDown: PaintDiagonalDown(n); break;
    case GradientStyle::FromCorner: PaintFromCorner(n); break;
    case GradientStyle::FromCenter: PaintFromCenter(graphics, n); break;
    }
    graphics.DrawLines(m_arrLines);
    m_arrLines.clear();
}

void GLGradientCreator::PaintHorizontal(int32_t n, bool bVertical) {
    const Color C1 = m_GradientDescription.m_rgbColor1, C2 = m_GradientDescription.m_rgbColor2;
    // Band k runs across the square: a row, or for the vertical style a column.
    const auto band = [&](int32_t k, Color c) {
        if (bVertical)
            AddLine(k, 0, k, n, c);
        else
            AddLine(0, k, n, k, c);
    };
    const int32_t h = n / 2;
    switch (m_GradientDescription.m_nVariant) {
    case GradientVariant::Variant1:
        for (int32_t k = 0; k < n; ++k) band(k, GetColor(k, n, C1, C2));
        break;
    case GradientVariant::Variant2:
        for (int32_t k = 0; k < n; ++k) band(k, GetColor(k, n, C2, C1));
        break;
    case GradientVariant::Variant3:
    case GradientVariant::Variant4: {
        const bool b3 = m_GradientDescription.m_nVariant == GradientVariant::Variant3;
        const Color A = b3 ? C1 : C2, B = b3 ? C2 : C1;
        for (int32_t k = h; k >= 0; --k) band(k, GetColor(k, h, A, B));
        for (int32_t k = h; k < n; ++k) band(k, GetColor(k - h, h, B, A));
        break;
    }
    }
}

void GLGradientCreator::GetDiagonalColors(Color& A, Color& B, Color& E) const {
    const Color C1 = m_GradientDescription.m_rgbColor1, C2 = m_GradientDescription.m_rgbColor2;
    switch (m_GradientDescription.m_nVariant) {
    case GradientVariant::Variant1: A = C1, B = GetColor(1, 2, C1, C2), E = C2; break;
    case GradientVariant::Variant2: A = C2, B = GetColor(1, 2, C1, C2), E = C1; break;
    case GradientVariant::Variant3: A = C1, B = C2, E = C1; break;
    case GradientVariant::Variant4: A = C2, B = C1, E = C2; break;
    }
}

void GLGradientCreator::PaintDiagonalUp(int32_t n) {
    Color A, B, E;
    GetDiagonalColors(A, B, E);
    // Bands of x + y = i from the top-left corner, then x + y = n - 1 + j to the bottom-right.
    for (int32_t i = 0; i < n; ++i) AddLine(0, i, i + 1, -1, GetColor(i, n, A, B));
    for (int32_t j = 0; j < n; ++j) AddLine(j, n - 1, n, j, GetColor(j, n, B, E));
}

void GLGradientCreator::PaintDiagonalDown(int32_t n) {
    Color A, B, E;
    GetDiagonalColors(A, B, E);
    // Bands of x - y = i towards the top-right corner and of y - x = i towards the bottom-left.
    for (int32_t i = n; i >= 0; --i) {
        const int32_t j = n - i;
        AddLine(i, 0, n, j, GetColor(i, n, B, A));
        AddLine(0, i, j, n, GetColor(i, n, B, E));
    }
}

void GLGradientCreator::PaintFromCorner(int32_t n) {
    const Color C1 = m_GradientDescription.m_rgbColor1, C2 = m_GradientDescription.m_rgbColor2;
    // Each step is an L whose bend lies on the diagonal from the corner. The steps run to the
    // far edge for every corner: for the top-right and bottom-left corners they go on to
    // i = 0 and i = n, which paint the left column and the top row in colour 2.
    switch (m_GradientDescription.m_nVariant) {
    case GradientVariant::Variant1:
        for (int32_t i = 0; i < n; ++i) {
            const Color c = GetColor(i, n, C1, C2);
            AddLine(0, i, i, i, c);
            AddLine(i, i, i, -1, c);
        }
        break;
    case GradientVariant::Variant2:
        for (int32_t i = n; i >= 0; --i) {
            const int32_t j = n - i;
            const Color c = GetColor(i, n, C2, C1);
            AddLine(i, 0, i, j, c);
            AddLine(i, j, n, j, c);
        }
        break;
    case GradientVariant::Variant3:
        for (int32_t i = 0; i <= n; ++i) {
            const int32_t j = n - i;
            const Color c = GetColor(i, n, C1, C2);
            AddLine(0, j, i, j, c);
            AddLine(i, j, i, n, c);
        }
        break;
    case GradientVariant::Variant4:
        for (int32_t i = n; i >= 0; --i) {
            const Color c = GetColor(i, n, C2, C1);
            AddLine(n, i, i, i, c);
            AddLine(i, i, i, n, c);
        }
        break;
    }
}

void GLGradientCreator::PaintFromCenter(Graphics& graphics, int32_t n) {
    const Color C1 = m_GradientDescription.m_rgbColor1, C2 = m_GradientDescription.m_rgbColor2;
    const int32_t h = (n + 1) / 2;
    const GradientVariant nVariant = m_GradientDescription.m_nVariant;
    const bool bFirstAtCenter = nVariant == GradientVariant::Variant1 || nVariant == GradientVariant::Variant3;
    const Color A = bFirstAtCenter ? C1 : C2, B = bFirstAtCenter ? C2 : C1;
    // Concentric squares from the outside in, ring k at k steps from the centre. Variant1 and
    // Variant2 run from A at the centre to B at the border; Variant3 and Variant4 run out and
    // back, as they do for the other styles: A at the centre and at the border, B on the ring
    // half-way out.
    const bool bOutAndBack = nVariant == GradientVariant::Variant3 || nVariant == GradientVariant::Variant4;
    const int32_t m = h / 2;
    std::vector<ColoredRectangle> arrSquares;
    arrSquares.reserve(size_t(h) + 1);
    for (int32_t k = h; k >= 0; --k) {
        Color c;
        if (!bOutAndBack)
            c = GetColor(k, h, A, B);
        else if (k <= m)
            c = GetColor(k, m, A, B);
        else
            c = GetColor(k - m, h - m, B, A);
        arrSquares.push_back({Rectangle(h - k, h - k, 2 * k, 2 * k), c});
    }
    graphics.FillRectangles(arrSquares);
}

void GLGradientTexture::Create(const GLGradientDescription& rGradientDescription, bool bHasBorder,
                               Color BorderColor) {
    m_GradientDescription = rGradientDescription;
    GLGradientCreator creator;
    const std::unique_ptr<Bitmap> pBitmap =
        creator.CreateGradient(rGradientDescription, Size(cPaintSize, cPaintSize), false);
    CreateFromBitmap(*pBitmap, bHasBorder, BorderColor, InterpolationMode::Default);
}

bool GLGradientTexture::Equals(const GLSharedObject& other) const {
    const auto* pOther = dynamic_cast<const GLGradientTexture*>(&other);
    return pOther && pOther->m_GradientDescription == m_GradientDescription &&
           pOther->GetBorderColor() == GetBorderColor() && pOther->GetHasBorder() == GetHasBorder();
}

}  // namespace Vevoror::Chart::ZARazi
