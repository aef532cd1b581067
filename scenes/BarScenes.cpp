// Sample charts built from the library's bars, flat polygons, lines and points: a 3D bar chart
// (in perspective, in an oblique orthogonal projection and from the front in pixels) and a
// surface mesh.
#include "scenes/BarScenes.h"

#include "charts/frame/ChartScene.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLLines.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ZARaziRender {

namespace {

constexpr int cSeries = 3;
constexpr int cCategories = 6;
constexpr float c_Values[cSeries][cCategories] = {
    {1.6f, 2.4f, 1.9f, 3.0f, 2.2f, 2.7f}, {1.1f, 1.8f, 2.6f, 1.5f, 2.9f, 2.0f}, {2.3f, 1.2f, 1.7f, 2.5f, 1.9f, 3.2f}};
constexpr float c_Trend[cCategories] = {1.9f, 2.2f, 2.4f, 2.8f, 3.1f, 3.4f};

// What the bar charts say about their data.
ChartLabels BarLabels(const std::array<Z::GLMaterial, cSeries>& materials) {
    ChartLabels l;
    l.title = "Monthly sales by region";
    l.valueAxisTitle = "Sales (M\xE2\x82\xAC)";
    l.categoryAxisTitle = "Month";
    l.valueMin = 0.0f;
    l.valueMax = 3.0f;
    l.valueStep = 1.0f;
    l.categories = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    l.series = {"North", "South", "West"};
    for (const Z::GLMaterial& m : materials) l.seriesColors.push_back(SwatchColor(m));
    return l;
}

// Categories one unit apart along x, series one unit apart along z, values up y from the floor.
float CategoryX(int c) { return float(c) - 0.5f * (cCategories - 1); }
float SeriesZ(int s) { return float(s) - 0.5f * (cSeries - 1); }

class BarChart : public ChartScene {
public:
    BarChart(Z::GLProjectionType projection, const CameraOptions& options)
        : ChartScene(projection, 24.0f, 14.0f, options) {
        m_vecDimensions = Z::GLVector(6.6f, 3.6f, 3.4f);
        m_vecOffset = Z::GLVector(0.0f, -1.7f, 0.0f);
        m_Camera.SetFitStrategy(Z::MarginFitStrategy::Fit);
        m_Camera.SetPerspectiveAngle(30.0f);
        // Room for the value labels on the left, the legend on the right, the title above and
        // the category labels below.
        m_Camera.SetLeftMargin(11.0f);
        m_Camera.SetRightMargin(80.0f);
        m_Camera.SetTopMargin(11.0f);
        m_Camera.SetBottomMargin(86.0f);
        m_arrMaterials = {SolidMaterial(0.85f, 0.25f, 0.2f), SolidMaterial(0.95f, 0.7f, 0.15f),
                          SolidMaterial(0.2f, 0.45f, 0.85f)};
        m_Floor = SolidMaterial(0.78f, 0.79f, 0.82f);
        // Tooltips in the legend's and the axis' names.
        const ChartLabels labels = BarLabels(m_arrMaterials);
        for (int s = 0; s < cSeries; ++s)
            m_arrSeries.push_back(std::make_unique<ChartObject>(s + 1, [labels, s](int32_t c) {
                return DataTooltip(labels, s, c, c_Values[s][c]);
            }, "https://example.com/series" + std::to_string(s + 1), s == 2));
    }

    void RenderScene() override {
        BeginFrame();
        if (m_Camera.GetProjection() == Z::GLProjectionType::OrthogonalViewport) {
            RenderFrontViewInPixels();
            return;
        }
        const float x0 = CategoryX(0) - 0.7f, x1 = CategoryX(cCategories - 1) + 0.7f;
        const float z0 = SeriesZ(0) - 0.7f, z1 = SeriesZ(cSeries - 1) + 0.7f;

        ActivatePolygonRendering();
        // The floor: a shallow tray whose inner floor lies at y = 0.
        SetMaterial(m_Floor);
        SetEventSink(&m_Floor3D, 0);
        Quad->FloorSpecialRender(x0, x1, z0, z1, 0.18f, 0.0f);
        for (int s = 0; s < cSeries; ++s) {
            SetMaterial(m_arrMaterials[size_t(s)]);
            for (int c = 0; c < cCategories; ++c) {
                SetEventSink(m_arrSeries[size_t(s)].get(), c);
                PlaceBar(CategoryX(c), SeriesZ(s), c_Values[s][c])->Render();
            }
        }
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;

        ActivateLineRendering();
        // Outlines of the bars.
        SetLineProperties(1.0f, 0xFFFF, 1);
        SetColor(0.15f, 0.15f, 0.18f, 0.9f);
        for (int s = 0; s < cSeries; ++s)
            for (int c = 0; c < cCategories; ++c) PlaceBar(CategoryX(c), SeriesZ(s), c_Values[s][c])->RenderBorder();
        // Grid lines on the back wall and on the side wall turned away from the viewer.
        SetColor(0.55f, 0.56f, 0.6f, 1.0f);
        const float xs = m_Camera.GetRotation() >= 0.0f ? x1 : x0;
        for (int v = 1; v <= 3; ++v) {
            LineArray->AddLine(x0, float(v), z0, x1, float(v), z0);
            LineArray->AddLine(xs, float(v), z0, xs, float(v), z1);
        }
        for (int c = 0; c <= cCategories; ++c)
            LineArray->AddLine(x0 + c * (x1 - x0) / cCategories, 0.0f, z0, x0 + c * (x1 - x0) / cCategories, 3.5f, z0);
        LineArray->AddLine(xs, 0.0f, z1, xs, 3.5f, z1);
        LineArray->RenderBorder();
        // A trend series in front of the bars: a line strip with point markers.
        SetLineProperties(2.0f, 0xFFFF, 1);
        SetColor(0.1f, 0.55f, 0.3f, 1.0f);
        for (int c = 0; c < cCategories; ++c) LineStrip->AddPoint(CategoryX(c), c_Trend[c], z1);
        LineStrip->RenderBorder();
        Point->BeginPoints(7.0f);
        for (int c = 0; c < cCategories; ++c) Z::GLVector(CategoryX(c), c_Trend[c], z1).RenderVertex();
        Point->EndPoints();
        SetLineProperties(1.0f, 0xFFFF, 1);
        DeactivateLineRendering();

        DrawChartLabels(BarLabels(m_arrMaterials), CategoryX, x0, z0, z1);
    }

private:
    Z::GLBar* PlaceBar(float x, float z, float value) {
        Bar->Center = Z::GLVector(x, value * 0.5f, z);
        Bar->Dimensions = Z::GLVector(0.6f, value, 0.6f);
        return Bar.get();
    }

    // The same chart from the front in viewport pixels: y grows downward and the viewer looks
    // along +z, so the values hang from a base line near the bottom of the picture.
    void RenderFrontViewInPixels() {
        const P::Size s = GetRenderSurface()->GetSurfaceDimensions();
        // Six groups of three bars with a gap of 0.4 bar widths between groups, across 66 % of
        // the width, leaving room for the labels and the legend.
        const float base = s.Height * 0.84f, unit = s.Height * 0.2f, slot = s.Width * 0.66f / (3.0f * 6 + 0.4f * 5);
        ActivatePolygonRendering();
        for (int series = 0; series < cSeries; ++series) {
            SetMaterial(m_arrMaterials[size_t(series)]);
            for (int c = 0; c < cCategories; ++c) {
                const float h = c_Values[series][c] * unit;
                Bar->Center = Z::GLVector(s.Width * 0.1f + slot * (c * 3.4f + series + 0.5f), base - h * 0.5f, 0.5f);
                Bar->Dimensions = Z::GLVector(slot * 0.85f, h, 0.5f);
                SetEventSink(m_arrSeries[size_t(series)].get(), c);
                Bar->Render();
            }
        }
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;

        // The axes and labels of a flat chart, in the same pixels.
        const ChartLabels labels = BarLabels(m_arrMaterials);
        const P::Color ink = P::Color::FromArgb(40, 42, 48), soft = P::Color::FromArgb(90, 92, 100);
        const float left = std::floor(s.Width * 0.1f) - 8.0f, right = std::floor(s.Width * 0.1f + slot * (3.4f * 6 - 0.4f)) + 8.0f;
        m_Overlay.Begin();
        std::vector<std::pair<P::PointF, P::PointF>> axes = {{{left, std::floor(base) + 0.5f}, {right, std::floor(base) + 0.5f}},
                                                             {{left + 0.5f, std::floor(base - 3.2f * unit)}, {left + 0.5f, std::floor(base)}}};
        Z::GL2DFont* pTick = m_Overlay.Font(12.0f);
        for (int v = 0; v <= 3; ++v) {
            const float y = std::floor(base - v * unit) + 0.5f;
            axes.push_back({{left - 5.0f, y}, {left, y}});
            m_Overlay.Text(pTick, left - 8.0f, y, std::to_string(v), Z::HorizontalAlign::Right, Z::VerticalAlign::Center, soft);
        }
        m_Overlay.Lines(axes, soft);
        for (int c = 0; c < cCategories; ++c)
            m_Overlay.Text(pTick, std::floor(s.Width * 0.1f + slot * (c * 3.4f + 1.5f)), std::floor(base) + 6.0f,
                           labels.categories[size_t(c)], Z::HorizontalAlign::Center, Z::VerticalAlign::Top, soft);
        Z::GL2DFont* pAxis = m_Overlay.Font(13.0f, true);
        m_Overlay.Text(pAxis, std::floor(0.5f * (left + right)), std::floor(base) + 12.0f + float(pTick->GetHeight()),
                       labels.categoryAxisTitle, Z::HorizontalAlign::Center, Z::VerticalAlign::Top, ink);
        m_Overlay.Text(pAxis, left - 8.0f - pTick->MeasureString("0").Width - 10.0f, std::floor(base - 1.6f * unit),
                       labels.valueAxisTitle, Z::HorizontalAlign::Center, Z::VerticalAlign::Bottom, ink, 90);
        m_Overlay.Title(labels.title);
        m_Overlay.Legend(labels.series, labels.seriesColors);
        m_Overlay.End();
    }

    std::array<Z::GLMaterial, cSeries> m_arrMaterials;
    Z::GLMaterial m_Floor;
    std::vector<std::unique_ptr<ChartObject>> m_arrSeries;
    ChartObject m_Floor3D{10, [](int32_t) { return std::string("Floor"); }};
};

// z = f(x, y) over a grid, coloured by height, with its grid lines on top.
class SurfaceChart : public ChartScene {
public:
    explicit SurfaceChart(const CameraOptions& options) : ChartScene(Z::GLProjectionType::Perspective, 35.0f, 30.0f, options) {
        m_vecDimensions = Z::GLVector(6.0f, 2.0f, 6.0f);
        m_vecOffset = Z::GLVector(0.0f, 0.0f, 0.0f);
        m_Camera.SetFitStrategy(Z::MarginFitStrategy::Fit);
        m_Camera.SetPerspectiveAngle(30.0f);
        m_Camera.SetLeftMargin(5.0f);
        m_Camera.SetRightMargin(95.0f);
        m_Camera.SetTopMargin(5.0f);
        m_Camera.SetBottomMargin(95.0f);
    }

    void RenderScene() override {
        BeginFrame();
        ActivatePolygonRendering();
        SetEventSink(&m_Surface, 0);
        // The surface shows from below too, so both sides are lit and nothing is culled.
        const bool bCulling = EnableTwoSidedRendering();
        EnableColorMaterial();
        Z::GLSurfacePolygon::BeginTriangles();
        for (int i = 0; i < cGrid; ++i)
            for (int j = 0; j < cGrid; ++j) {
                Vertex(i, j);
                Vertex(i + 1, j + 1);
                Vertex(i + 1, j);
                Vertex(i, j);
                Vertex(i, j + 1);
                Vertex(i + 1, j + 1);
            }
        Z::GLSurfacePolygon::End();
        DisableColorMaterial();
        DisableTwoSidedRendering(bCulling);
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;

        ActivateLineRendering();
        SetLineProperties(1.0f, 0xFFFF, 1);
        SetColor(0.2f, 0.2f, 0.25f, 0.6f);
        SurfacePolygon->BeginLines();
        for (int i = 0; i <= cGrid; i += 2)
            for (int j = 0; j < cGrid; ++j) {
                Point3(i, j).RenderVertex();
                Point3(i, j + 1).RenderVertex();
                Point3(j, i).RenderVertex();
                Point3(j + 1, i).RenderVertex();
            }
        Z::GLSurfacePolygon::End();
        DeactivateLineRendering();
        ChartLabels labels;
        labels.title = "Response surface z = f(x, y)";
        labels.series = {"high", "middle", "low"};
        labels.seriesColors = {HeightColor(0.9f), HeightColor(0.0f), HeightColor(-0.9f)};
        DrawTitleAndLegend(labels);
    }

private:
    static constexpr int cGrid = 28;
    ChartObject m_Surface{1, [](int32_t) { return std::string("Surface z = f(x, y)"); }};

    static float Height(float x, float z) {
        return 0.9f * float(std::sin(1.3 * x) * std::cos(1.1 * z)) * float(std::exp(-0.04 * (x * x + z * z)));
    }
    static float Coord(int i) { return -3.0f + 6.0f * float(i) / cGrid; }
    // Blue in the valleys through green to orange on the peaks.
    static P::Color HeightColor(float y) {
        const float t = (y + 0.9f) / 1.8f;
        return P::Color::FromArgb(uint8_t(40 + 210 * t), uint8_t(90 + 120 * (1 - std::fabs(2 * t - 1))), uint8_t(220 - 190 * t));
    }
    static Z::GLVector Point3(int i, int j) { return Z::GLVector(Coord(i), Height(Coord(i), Coord(j)) + 0.01f, Coord(j)); }

    void Vertex(int i, int j) const {
        const float x = Coord(i), z = Coord(j), e = 0.01f;
        const float y = Height(x, z);
        // The normal from the slopes along x and z.
        Z::GLVector n(-(Height(x + e, z) - Height(x - e, z)) / (2 * e), 1.0f, -(Height(x, z + e) - Height(x, z - e)) / (2 * e));
        n.Normalize();
        // Selection and mask renderings keep the colour the event sink set.
        if (IsImageRendering()) Z::GLSurfacePolygon::Color(HeightColor(y));
        n.RenderNormal();
        Z::GLVector(x, y, z).RenderVertex();
    }
};

}  // namespace

std::unique_ptr<Z::GLDevice> MakeBarChart(Z::GLProjectionType projection, const CameraOptions& o) {
    return std::make_unique<BarChart>(projection, o);
}
std::unique_ptr<Z::GLDevice> MakeSurfaceChart(const CameraOptions& o) { return std::make_unique<SurfaceChart>(o); }

}  // namespace ZARaziRender
