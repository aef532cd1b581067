// The registry of the built-in sample scenes.
#include "scenes/Scenes.h"

#include "scenes/BarScenes.h"
#include "scenes/MarkerScenes.h"
#include "scenes/FillScenes.h"
#include "scenes/ShapeScenes.h"
#include "scenes/SliceScenes.h"
#include "scenes/TextScene.h"
#include "scenes/TexturedScenes.h"

namespace ZARaziRender {

using Vevoror::Chart::ZARazi::GLProjectionType;

const std::vector<SceneInfo>& Scenes() {
    static const std::vector<SceneInfo> scenes = {
        {"bar-chart", "a 3D bar chart: lit bars with outlines on a floor, grid lines and a trend line with markers",
         [](const CameraOptions& o) { return MakeBarChart(GLProjectionType::Perspective, o); }},
        {"bar-chart-gradient", "the bar chart on a gradient background, pale blue at the top to white at the bottom",
         [](const CameraOptions& o) {
             CameraOptions withGradient = o;
             if (!withGradient.background)
                 withGradient.background = ParseBackgroundSetting("gradient:Horizontal:Variant1:#9DB8E0:#FFFFFF");
             return MakeBarChart(GLProjectionType::Perspective, withGradient);
         }},
        {"bar-chart-oblique", "the bar chart in an orthogonal projection with oblique depth",
         [](const CameraOptions& o) { return MakeBarChart(GLProjectionType::Orthogonal, o); }},
        {"bar-chart-pixel", "the bar chart from the front in viewport pixels",
         [](const CameraOptions& o) { return MakeBarChart(GLProjectionType::OrthogonalViewport, o); }},
        {"textured-bars", "one bar per texture map layout, each showing the same picture (--texture FILE)",
         MakeTexturedBars},
        {"surface", "a lit surface mesh coloured by height, with its grid lines", MakeSurfaceChart},
        {"pie", "a pie chart with an exploded slice and outlines", MakePieChart},
        {"smooth-pie", "the pie chart with rounded edges", MakeSmoothPieChart},
        {"doughnut", "a doughnut chart of torus segments", MakeDoughnutChart},
        {"cones", "a bar chart of cones with outlines", MakeConeChart},
        {"cylinders", "a bar chart of cylinders with outlines", MakeCylinderChart},
        {"smooth-bars", "a bar chart of bars with rounded edges", MakeSmoothBarChart},
        {"spheres", "a scatter of spheres in three clusters with drop lines", MakeSphereScatter},
        {"cut-edge-bars", "a bar chart of bars with bevelled edges", MakeCutEdgeBarChart},
        {"pyramids", "a bar chart of pyramids with outlines", MakePyramidBarChart},
        {"funnel", "a funnel chart of stacked cone slices with outlines", MakeFunnelChart},
        {"pyramid-chart", "a pyramid chart of stacked pyramid slices with outlines", MakePyramidChart},
        {"markers", "a scatter chart of every scene marker with a legend of the overlay markers", MakeMarkerScatter},
        {"text", "kerned text, the nine alignments, turned labels, Latin, Greek and Cyrillic, and multi-line text",
         MakeTextScene},
        {"patterns", "the 48 hatch patterns, two colours each, on a wall of bars", MakePatternGallery},
        {"gradient-schemes", "the 24 advanced-gradient schemes on a wall of bars", MakeSchemeGallery},
        {"gradients", "the six gradient styles (columns) in their four variants (rows) on a wall of bars",
         MakeGradientGallery},
    };
    return scenes;
}

const SceneInfo* FindScene(const std::string& name) {
    for (const auto& s : Scenes())
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace ZARaziRender
