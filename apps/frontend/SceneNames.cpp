// The sample scenes' names and descriptions, in the order of ZARaziRender::Scenes(): what
// --list prints without the renderer. The command tests compare the front ends' lists with the
// full commands', which come from the scenes themselves.
#include "Help.h"

namespace ZARaziFrontEnd {

namespace {

// The array's length comes from its entries, so a new scene needs only a new entry, placed where
// the scene stands in the renderer's order. Keep both strings free of newlines, since the front
// ends print one line per entry. The viewer's list pads names to 20 characters:
// bar-chart-gradient, the longest at 18, still lines up, while a name over 20 would not be cut but
// would push its description to the right.
constexpr SceneName c_SceneNames[] = {
    {"bar-chart",
     "a 3D bar chart: lit bars with outlines on a floor, grid lines and a trend line with markers"},
    {"bar-chart-gradient",
     "the bar chart on a gradient background, pale blue at the top to white at the bottom"},
    {"bar-chart-oblique",
     "the bar chart in an orthogonal projection with oblique depth"},
    {"bar-chart-pixel",
     "the bar chart from the front in viewport pixels"},
    {"textured-bars",
     "one bar per texture map layout, each showing the same picture (--texture FILE)"},
    {"surface",
     "a lit surface mesh coloured by height, with its grid lines"},
    {"pie",
     "a pie chart with an exploded slice and outlines"},
    {"smooth-pie",
     "the pie chart with rounded edges"},
    {"doughnut",
     "a doughnut chart of torus segments"},
    {"cones",
     "a bar chart of cones with outlines"},
    {"cylinders",
     "a bar chart of cylinders with outlines"},
    {"smooth-bars",
     "a bar chart of bars with rounded edges"},
    {"spheres",
     "a scatter of spheres in three clusters with drop lines"},
    {"cut-edge-bars",
     "a bar chart of bars with bevelled edges"},
    {"pyramids",
     "a bar chart of pyramids with outlines"},
    {"funnel",
     "a funnel chart of stacked cone slices with outlines"},
    {"pyramid-chart",
     "a pyramid chart of stacked pyramid slices with outlines"},
    {"markers",
     "a scatter chart of every scene marker with a legend of the overlay markers"},
    {"text",
     "kerned text, the nine alignments, turned labels, Latin, Greek and Cyrillic, and multi-line text"},
    {"patterns",
     "the 48 hatch patterns, two colours each, on a wall of bars"},
    {"gradient-schemes",
     "the 24 advanced-gradient schemes on a wall of bars"},
    {"gradients",
     "the six gradient styles (columns) in their four variants (rows) on a wall of bars"},
};

}  // namespace

// The span takes its length from the array's type and copies nothing. It may be kept for the life
// of the program, because the array and the literals it points to have static storage and are set
// before any code runs.
std::span<const SceneName> SceneNames() { return c_SceneNames; }

}  // namespace ZARaziFrontEnd
