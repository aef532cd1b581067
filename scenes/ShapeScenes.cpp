// Sample charts of the chart shapes: pies (exploded, smooth-edged, a doughnut of torus
// segments), bar charts of cones, cylinders, smooth-edge and cut-edge bars and pyramids, and a
// scatter of spheres.
#include "scenes/ShapeScenes.h"

#include "charts/frame/FittedChart.h"

#include <ZARazi/GLCones.h>
#include <ZARazi/GLCutEdgeBar.h>
#include <ZARazi/GLLines.h>
#include <ZARazi/GLPies.h>
#include <ZARazi/GLPyramids.h>
#include <ZARazi/GLSmoothEdgeBar.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLTorusSegment.h>
#include <ZARazi/GLUtils.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ZARaziRender {

namespace {

// A legend of the palette's first n colours.
ChartLabels PaletteLabels(const std::string& title, std::vector<std::string> names, size_t first = 0) {
    ChartLabels l;
    l.title = title;
    for (size_t i = 0; i < names.size(); ++i) l.seriesColors.push_back(SwatchColor(Palette()[first + i]));
    l.series = std::move(names);
    return l;
}

// ---- pies ----

constexpr int cSlices = 5;
constexpr float c_Shares[cSlices] = {0.28f, 0.22f, 0.18f, 0.2f, 0.12f};
const char* const c_SliceNames[cSlices] = {"Hardware", "Software", "Services", "Support", "Training"};

// A slice's share in whole percent.
std::string SharePercent(int i) { return std::to_string(int(c_Shares[i] * 100.0f + 0.5f)) + " %"; }

// The legend of the pies and the doughnut: each slice's name and share.
std::vector<std::string> ShareNames() {
    std::vector<std::string> names;
    for (int i = 0; i < cSlices; ++i) names.push_back(std::string(c_SliceNames[i]) + " " + SharePercent(i));
    return names;
}

// Calls f(i, begin, end, middle) for each slice of the shares, angles in radians from +x.
template <class F>
void ForEachSlice(F&& f) {
    float a = 0.0f;
    for (int i = 0; i < cSlices; ++i) {
        const float b = a + c_Shares[i] * Z::fRad360;
        f(i, a, b, 0.5f * (a + b));
        a = b;
    }
}

// "Software: 22 %": the slice's name and share, as the legend shows them.
std::string SliceTooltip(int32_t i) {
    if (i < 0 || i >= cSlices) return {};
    return std::string(c_SliceNames[i]) + ": " + SharePercent(i);
}

// The pies lie in the x-y plane with their thickness along z; the chart turns them onto the
// floor (x-z) so that the camera's elevation looks down on them.
class PieChart : public FittedChart {
public:
    PieChart(bool smooth, const CameraOptions& o)
        : FittedChart(0.0f, 35.0f, o, Z::GLVector(2.6f, 0.5f, 2.6f), Z::GLVector()), m_bSmooth(smooth) {}

    void RenderScene() override {
        BeginFrame();
        ActivatePolygonRendering();
        BeginTransform();
        SetRotation(-90.0f, 1.0f, 0.0f, 0.0f);
        ForEachSlice([&](int i, float a, float b, float m) {
            SetMaterial(Palette()[size_t(i)]);
            SetEventSink(&m_Pie, i);
            // The first slice is pulled out of the pie.
            const float out = i == 0 ? 0.18f : 0.0f;
            const Z::GLVector centre(out * float(std::cos(m)), out * float(std::sin(m)), 0.0f);
            if (m_bSmooth) {
                SmoothEdgePie->Center = centre;
                SmoothEdgePie->SetAngles(a, b);
                SmoothEdgePie->m_fRadius = 1.0f;
                SmoothEdgePie->m_fDepth = 0.3f;
                SmoothEdgePie->SetEdgePercent(30);
                SmoothEdgePie->Render();
            } else {
                Pie->Center = centre;
                Pie->SetAngles(a, b);
                Pie->m_fRadius = 1.0f;
                Pie->m_fDepth = 0.3f;
                Pie->Render();
            }
        });
        EndTransform();
        DeactivatePolygonRendering();
        // Outlines and labels are for the picture, not for hit tests.
        if (!IsImageRendering()) return;
        if (!m_bSmooth) RenderOutlines();
        DrawTitleAndLegend(PaletteLabels("Revenue by business line", ShareNames()));
    }

private:
    void RenderOutlines() {
        ActivateLineRendering();
        SetColor(0.15f, 0.15f, 0.18f, 0.8f);
        BeginTransform();
        SetRotation(-90.0f, 1.0f, 0.0f, 0.0f);
        ForEachSlice([&](int i, float a, float b, float m) {
            const float out = i == 0 ? 0.18f : 0.0f;
            Pie->Center = Z::GLVector(out * float(std::cos(m)), out * float(std::sin(m)), 0.0f);
            Pie->SetAngles(a, b);
            Pie->RenderBorder();
        });
        EndTransform();
        DeactivateLineRendering();
    }

    bool m_bSmooth;
    ChartObject m_Pie{1, SliceTooltip, "https://example.com/pie"};
};

class DoughnutChart : public FittedChart {
public:
    explicit DoughnutChart(const CameraOptions& o)
        : FittedChart(0.0f, 35.0f, o, Z::GLVector(2.8f, 0.7f, 2.8f), Z::GLVector()) {}

    void RenderScene() override {
        BeginFrame();
        ActivatePolygonRendering();
        BeginTransform();
        SetRotation(-90.0f, 1.0f, 0.0f, 0.0f);
        ForEachSlice([&](int i, float a, float b, float) {
            SetMaterial(Palette()[size_t(i)]);
            SetEventSink(&m_Doughnut, i);
            TorusSegment->Center = Z::GLVector();
            TorusSegment->SetAngles(a, b);
            TorusSegment->m_fRadius1 = 1.0f;
            TorusSegment->m_fRadius2 = 0.35f;
            TorusSegment->SetElevationAngles(0.0f, Z::fRad360);
            TorusSegment->Render();
        });
        EndTransform();
        DeactivatePolygonRendering();
        DrawTitleAndLegend(PaletteLabels("Revenue by business line", ShareNames()));
    }

private:
    ChartObject m_Doughnut{1, SliceTooltip};
};

// ---- bar charts of other shapes ----

constexpr int cSeries = 3;
constexpr int cCategories = 5;
constexpr float c_Values[cSeries][cCategories] = {
    {1.6f, 2.4f, 1.9f, 3.0f, 2.2f}, {1.1f, 1.8f, 2.6f, 1.5f, 2.9f}, {2.3f, 1.2f, 1.7f, 2.5f, 1.9f}};

enum class Shape { Cone, Cylinder, SmoothBar, CutEdgeBar, Pyramid };

class ShapeBarChart : public FittedChart {
public:
    ShapeBarChart(Shape shape, const CameraOptions& o)
        : FittedChart(24.0f, 14.0f, o, Z::GLVector(5.4f, 3.2f, 3.2f), Z::GLVector(0.0f, -1.5f, 0.0f)), m_nShape(shape) {
        const ChartLabels labels = Labels();
        for (int s = 0; s < cSeries; ++s)
            m_arrSeries.push_back(std::make_unique<ChartObject>(s + 1, [labels, s](int32_t c) {
                return DataTooltip(labels, s, c, c_Values[s][c]);
            }));
    }

    void RenderScene() override {
        BeginFrame();
        ActivatePolygonRendering();
        for (int s = 0; s < cSeries; ++s) {
            SetMaterial(Palette()[size_t(s)]);
            for (int c = 0; c < cCategories; ++c) {
                SetEventSink(m_arrSeries[size_t(s)].get(), c);
                Element(s, c).Render();
            }
        }
        DeactivatePolygonRendering();
        // Outlines and labels are for the picture, not for hit tests.
        if (!IsImageRendering()) return;
        // The edged bars have no outline; the other shapes do.
        if (m_nShape != Shape::SmoothBar && m_nShape != Shape::CutEdgeBar) {
            ActivateLineRendering();
            SetColor(0.15f, 0.15f, 0.18f, 0.8f);
            for (int s = 0; s < cSeries; ++s)
                for (int c = 0; c < cCategories; ++c) Element(s, c).RenderBorder();
            DeactivateLineRendering();
        }
        DrawChartLabels(Labels(), [](int c) { return float(c) - 2.0f; }, -2.5f, -1.5f, 1.5f);
    }

private:
    static ChartLabels Labels() {
        ChartLabels labels = PaletteLabels("Units shipped per quarter", {"2022", "2023", "2024"});
        labels.valueAxisTitle = "Units (thousands)";
        labels.categoryAxisTitle = "Quarter";
        labels.valueMin = 0.0f;
        labels.valueMax = 3.0f;
        labels.valueStep = 1.0f;
        labels.categories = {"Q1", "Q2", "Q3", "Q4", "Q5"};
        return labels;
    }

    Z::GLPrimitive& Element(int s, int c) {
        const float v = c_Values[s][c];
        const Z::GLVector centre(float(c) - 2.0f, v * 0.5f, float(s) - 1.0f), size(0.7f, v, 0.7f);
        Z::GLAxisParallelPrimitive* p = nullptr;
        switch (m_nShape) {
            case Shape::Cone: p = Cone.get(); break;
            case Shape::Cylinder: p = Cylinder.get(); break;
            case Shape::SmoothBar:
                SmoothEdgeBar->SetEdgePercent(20);
                SmoothEdgeBar->m_bHasTopEdge = true;
                SmoothEdgeBar->SetLevelOfDetail(6);
                p = SmoothEdgeBar.get();
                break;
            case Shape::CutEdgeBar:
                CutEdgeBar->SetEdgePercent(22);
                CutEdgeBar->m_bHasTopEdge = true;
                CutEdgeBar->m_bHasBottomEdge = false;
                p = CutEdgeBar.get();
                break;
            case Shape::Pyramid: p = Pyramid.get(); break;
        }
        p->Center = centre;
        p->Dimensions = size;
        return *p;
    }

    Shape m_nShape;
    std::vector<std::unique_ptr<ChartObject>> m_arrSeries;
};

// ---- spheres ----

class SphereScatter : public FittedChart {
public:
    explicit SphereScatter(const CameraOptions& o)
        : FittedChart(30.0f, 18.0f, o, Z::GLVector(4.4f, 3.0f, 4.4f), Z::GLVector(0.0f, -1.5f, 0.0f)) {
        // Three clusters of points, placed by a small fixed generator so every run is alike.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        const float centres[3][3] = {{-1.0f, 1.0f, -0.8f}, {0.9f, 2.0f, 0.3f}, {-0.2f, 0.9f, 1.2f}};
        for (int cluster = 0; cluster < 3; ++cluster)
            for (int i = 0; i < 14; ++i) {
                Point3 p;
                p.cluster = cluster;
                // One draw per statement: the order of a call's arguments is the compiler's choice.
                const float fZ = centres[cluster][2] + (next() - 0.5f) * 1.6f;
                const float fY = centres[cluster][1] + (next() - 0.5f) * 1.4f;
                const float fX = centres[cluster][0] + (next() - 0.5f) * 1.6f;
                p.position = Z::GLVector(fX, fY, fZ);
                p.size = 0.15f + 0.2f * next();
                m_arrPoints.push_back(p);
            }
    }

    void RenderScene() override {
        BeginFrame();
        ActivatePolygonRendering();
        for (int cluster = 0; cluster < 3; ++cluster) {
            SetMaterial(Palette()[size_t(cluster + 2)]);
            for (size_t i = 0; i < m_arrPoints.size(); ++i) {
                const Point3& p = m_arrPoints[i];
                if (p.cluster != cluster) continue;
                SetEventSink(&m_arrClusters[size_t(cluster)], int32_t(i));
                Sphere->Center = p.position;
                Sphere->Dimensions = Z::GLVector(p.size, p.size, p.size);
                Sphere->Render();
            }
        }
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;
        // Drop lines from every point to the floor.
        ActivateLineRendering();
        SetColor(0.45f, 0.46f, 0.5f, 0.7f);
        for (const Point3& p : m_arrPoints)
            LineArray->AddLine(p.position.x, p.position.y, p.position.z, p.position.x, 0.0f, p.position.z);
        LineArray->RenderBorder();
        DeactivateLineRendering();
        DrawTitleAndLegend(PaletteLabels("Customer clusters", ClusterNames(), 2));
    }

private:
    struct Point3 {
        Z::GLVector position;
        float size = 0.2f;
        int cluster = 0;
    };
    std::vector<Point3> m_arrPoints;
    std::array<ChartObject, 3> m_arrClusters{ClusterObject(0), ClusterObject(1), ClusterObject(2)};

    static std::vector<std::string> ClusterNames() { return {"Retail", "Wholesale", "Online"}; }

    // "Wholesale, point 17: (0.91, 2.13, 0.25)": the cluster's name as the legend shows it.
    ChartObject ClusterObject(int cluster) {
        return ChartObject(cluster + 1, [this, cluster](int32_t i) {
            if (i < 0 || size_t(i) >= m_arrPoints.size()) return std::string();
            const Point3& p = m_arrPoints[size_t(i)];
            char text[96];
            std::snprintf(text, sizeof text, ", point %d: (%.2f, %.2f, %.2f)", int(i) + 1, double(p.position.x),
                          double(p.position.y), double(p.position.z));
            return ClusterNames()[size_t(cluster)] + text;
        });
    }
};

}  // namespace

std::unique_ptr<Z::GLDevice> MakePieChart(const CameraOptions& o) { return std::make_unique<PieChart>(false, o); }
std::unique_ptr<Z::GLDevice> MakeSmoothPieChart(const CameraOptions& o) { return std::make_unique<PieChart>(true, o); }
std::unique_ptr<Z::GLDevice> MakeDoughnutChart(const CameraOptions& o) { return std::make_unique<DoughnutChart>(o); }
std::unique_ptr<Z::GLDevice> MakeConeChart(const CameraOptions& o) { return std::make_unique<ShapeBarChart>(Shape::Cone, o); }
std::unique_ptr<Z::GLDevice> MakeCylinderChart(const CameraOptions& o) {
    return std::make_unique<ShapeBarChart>(Shape::Cylinder, o);
}
std::unique_ptr<Z::GLDevice> MakeSmoothBarChart(const CameraOptions& o) {
    return std::make_unique<ShapeBarChart>(Shape::SmoothBar, o);
}
std::unique_ptr<Z::GLDevice> MakeCutEdgeBarChart(const CameraOptions& o) {
    return std::make_unique<ShapeBarChart>(Shape::CutEdgeBar, o);
}
std::unique_ptr<Z::GLDevice> MakePyramidBarChart(const CameraOptions& o) {
    return std::make_unique<ShapeBarChart>(Shape::Pyramid, o);
}
std::unique_ptr<Z::GLDevice> MakeSphereScatter(const CameraOptions& o) { return std::make_unique<SphereScatter>(o); }

}  // namespace ZARaziRender
