// A scatter chart with one series per scene marker (rectangle, ellipse, cut-corner rectangle,
// star, cross, diagonal cross) in front of a grid, and a legend in the 2D overlay drawn with
// the overlay markers on a rounded panel.
#include "scenes/MarkerScenes.h"

#include "charts/frame/FittedChart.h"

#include <ZARazi/GLLines.h>
#include <ZARazi/GLMarkers.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ZARaziRender {

namespace {

constexpr int cSeries = 6;
constexpr int cPoints = 7;
// The series colours as the overlay takes them (unlit): those of the palette.
constexpr float c_Colors[cSeries][3] = {{0.85f, 0.25f, 0.2f}, {0.95f, 0.7f, 0.15f}, {0.2f, 0.45f, 0.85f},
                                        {0.3f, 0.7f, 0.35f},  {0.6f, 0.35f, 0.75f}, {0.15f, 0.65f, 0.7f}};
const char* const c_Names[cSeries] = {"Harbour", "Airport", "Old town", "Ridge", "Valley", "Coast"};

class MarkerScatter : public FittedChart {
public:
    explicit MarkerScatter(const CameraOptions& o)
        : FittedChart(8.0f, 8.0f, o, Z::GLVector(8.6f, 4.4f, 2.0f), Z::GLVector(-1.1f, -2.0f, 0.0f)) {
        // Points from a small fixed generator, so every run is alike: each series in a band of
        // its own, climbing gently with some scatter.
        uint32_t seed = 2024;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int s = 0; s < cSeries; ++s)
            for (int i = 0; i < cPoints; ++i) {
                const float x = -2.7f + 5.4f * (float(i) + 0.5f * next()) / float(cPoints);
                const float y = 0.35f + 0.5f * float(s) + 0.11f * float(i) + 0.3f * next();
                m_arrPoints[size_t(s)][size_t(i)] = Z::GLVector(x, y, -0.6f + 0.22f * float(s));
            }
        m_LegendCamera.CreateNonSerializedObjects();
        m_LegendCamera.SetDevice(this);
        m_LegendCamera.SetSceneDimensionsCallback(this);
        m_LegendCamera.SetProjection(Z::GLProjectionType::OrthogonalViewport);
    }

    void RenderScene() override {
        BeginFrame();
        ActivatePolygonRendering();
        for (int s = 0; s < 3; ++s) {
            SetMaterial(Palette()[size_t(s)]);
            for (int i = 0; i < cPoints; ++i) {
                SetEventSink(&m_arrSeries[size_t(s)], i);
                Marker(s, m_arrPoints[size_t(s)][size_t(i)]).Render();
            }
        }
        DeactivatePolygonRendering();
        // The line markers are the drawing of their series; grid, rims and legend are for the
        // picture only.
        if (!IsImageRendering()) {
            ActivateLineRendering();
            SetLineProperties(2.0f, 0xFFFF, 1);
            for (int s = 3; s < cSeries; ++s)
                for (int i = 0; i < cPoints; ++i) {
                    SetEventSink(&m_arrSeries[size_t(s)], i);
                    Marker(s, m_arrPoints[size_t(s)][size_t(i)]).RenderBorder();
                }
            SetLineProperties(1.0f, 0xFFFF, 1);
            DeactivateLineRendering();
            return;
        }

        ActivateLineRendering();
        DrawGrid();
        // The filled markers get a dark rim, the line markers are drawn in their colour.
        SetColor(0.12f, 0.12f, 0.15f, 0.9f);
        for (int s = 0; s < 3; ++s)
            for (const Z::GLVector& p : m_arrPoints[size_t(s)]) Marker(s, p).RenderBorder();
        SetLineProperties(2.0f, 0xFFFF, 1);
        for (int s = 3; s < cSeries; ++s) {
            SetColor(c_Colors[s][0], c_Colors[s][1], c_Colors[s][2], 1.0f);
            for (const Z::GLVector& p : m_arrPoints[size_t(s)]) Marker(s, p).RenderBorder();
        }
        SetLineProperties(1.0f, 0xFFFF, 1);
        DeactivateLineRendering();

        DrawLegend();
    }

private:
    Z::GLAxisParallelPrimitive& Marker(int s, const Z::GLVector& p) {
        Z::GLAxisParallelPrimitive* pMarker = nullptr;
        switch (s) {
            case 0: pMarker = Rectangle.get(); break;
            case 1: pMarker = Ellipse.get(); break;
            case 2:
                CutEdgeRect->SetEdgePercent(30.0f);
                pMarker = CutEdgeRect.get();
                break;
            case 3: pMarker = Star.get(); break;
            case 4: pMarker = Cross.get(); break;
            default: pMarker = DiagonalCross.get(); break;
        }
        pMarker->Center = p;
        pMarker->Dimensions = Z::GLVector(0.3f, 0.3f, 0.0f);
        return *pMarker;
    }

    // A floor and a back wall of grid lines behind the points.
    void DrawGrid() {
        SetColor(0.6f, 0.61f, 0.65f, 1.0f);
        const float x0 = -3.0f, x1 = 3.0f, z0 = -1.0f, z1 = 1.0f;
        for (int v = 0; v <= 4; ++v) LineArray->AddLine(x0, float(v), z0, x1, float(v), z0);
        for (int c = 0; c <= 6; ++c) {
            const float x = x0 + float(c) * (x1 - x0) / 6.0f;
            LineArray->AddLine(x, 0.0f, z0, x, 4.0f, z0);
            LineArray->AddLine(x, 0.0f, z0, x, 0.0f, z1);
        }
        LineArray->AddLine(x0, 0.0f, z1, x1, 0.0f, z1);
        LineArray->RenderBorder();
    }

    Z::GLAxisParallelPrimitive& LegendMarker(int s) {
        Z::GLAxisParallelPrimitive* const arrMarkers[cSeries] = {Rectangle2D.get(), Ellipse2D.get(),
                                                                 CutEdgeRect2D.get(), Diamond2D.get(),
                                                                 Triangle2D.get(),    InvertedTriangle2D.get()};
        return *arrMarkers[s];
    }

    // The legend in the overlay, in pixels from the top left: a rounded panel with one row per
    // series, its marker and the series' name.
    void DrawLegend() {
        const P::Size sz = GetRenderSurface()->GetSurfaceDimensions();
        const float fRow = float(sz.Height) * 0.075f, fSize = fRow * 0.6f;
        const float fWidth = fRow * 4.2f, fHeight = fRow * (float(cSeries) + 0.6f);
        const float fLeft = float(sz.Width) - fWidth - fRow * 0.4f, fTop = fRow * 0.4f;
        const auto rowCentre = [&](int s) { return fTop + fRow * (float(s) + 0.8f); };
        m_LegendCamera.Activate();
        Activate2DRendering();
        Activate2DPolygons(true);
        SetColor(1.0f, 1.0f, 1.0f, 0.88f);
        SmoothEdgeRect2D->Center = Z::GLVector(fLeft + fWidth * 0.5f, fTop + fHeight * 0.5f, 0.5f);
        SmoothEdgeRect2D->Dimensions = Z::GLVector(fWidth, fHeight, 0.0f);
        SmoothEdgeRect2D->SetEdgePercent(22.0f);
        SmoothEdgeRect2D->Render();
        for (int s = 0; s < cSeries; ++s) {
            SetColor(c_Colors[s][0], c_Colors[s][1], c_Colors[s][2], 1.0f);
            Z::GLAxisParallelPrimitive& m = LegendMarker(s);
            m.Center = Z::GLVector(fLeft + fRow * 0.75f, rowCentre(s), 0.5f);
            m.Dimensions = Z::GLVector(fSize, fSize, 0.0f);
            m.Render();
        }
        Deactivate2DPolygons();
        Activate2DLines(true);
        SetColor(0.35f, 0.36f, 0.4f, 1.0f);
        SmoothEdgeRect2D->RenderBorder();
        for (int s = 0; s < cSeries; ++s) LegendMarker(s).RenderBorder();
        Deactivate2DLines();
        Deactivate2DRendering();
        if (!IsImageRendering()) return;
        // The series' names beside their markers, and the chart's title.
        m_Overlay.Begin();
        Z::GL2DFont* pFont = m_Overlay.Font(std::floor(fRow * 0.42f / GetScale2DObjects()));
        for (int s = 0; s < cSeries; ++s)
            m_Overlay.Text(pFont, std::floor(fLeft + fRow * 1.4f), std::floor(rowCentre(s)), c_Names[s], Z::HorizontalAlign::Left,
                           Z::VerticalAlign::Center, P::Color::FromArgb(40, 42, 48));
        m_Overlay.Title("Sensor readings by site");
        m_Overlay.End();
    }

    std::array<std::array<Z::GLVector, cPoints>, cSeries> m_arrPoints;
    // "Ridge, point 4: (-0.93, 2.07)": the series' name as the legend shows it.
    ChartObject SeriesObject(int s) {
        return ChartObject(s + 1, [this, s](int32_t i) {
            if (i < 0 || i >= cPoints) return std::string();
            const Z::GLVector& p = m_arrPoints[size_t(s)][size_t(i)];
            char text[64];
            std::snprintf(text, sizeof text, ", point %d: (%.2f, %.2f)", int(i) + 1, double(p.x), double(p.y));
            return c_Names[s] + std::string(text);
        });
    }
    std::array<ChartObject, cSeries> m_arrSeries{SeriesObject(0), SeriesObject(1), SeriesObject(2),
                                                 SeriesObject(3), SeriesObject(4), SeriesObject(5)};
    // The legend's camera: viewport pixels with the origin at the top left.
    Z::GLCamera m_LegendCamera;
};

}  // namespace

std::unique_ptr<Z::GLDevice> MakeMarkerScatter(const CameraOptions& o) { return std::make_unique<MarkerScatter>(o); }

}  // namespace ZARaziRender
