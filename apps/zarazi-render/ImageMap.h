// HTML image maps of a selection rendering: one polygon area per registered (object, element)
// pair, traced from the pixels drawn in its colour.
#pragma once

#include <ZARazi/GLImageMapState.h>

#include <string>
#include <vector>

namespace ZARaziRender {

struct MapPoint {
    double x = 0, y = 0;
};

// The outlines of the pixels for which inside(x, y) holds, in pixel-corner coordinates (top-left
// origin): one closed polygon per piece, holes as polygons of their own, each simplified to a
// few dozen points. Traced with potrace.
std::vector<std::vector<MapPoint>> TraceOutlines(int width, int height, const std::vector<bool>& inside);

// Writes an HTML page showing the picture with a client-side image map of every pair the
// selection rendering registered; texts from the objects are escaped.
void WriteImageMap(Vevoror::Chart::ZARazi::GLImageMapState& state, const std::string& sPictureName,
                   const std::string& sHtmlPath);

// The page itself: the picture from sPictureSource (a file name, or a data: address that holds
// it) under the title sTitle.
std::string ImageMapPage(Vevoror::Chart::ZARazi::GLImageMapState& state, const std::string& sPictureSource,
                         const std::string& sTitle);

std::string EscapeHtml(const std::string& s);

}  // namespace ZARaziRender
