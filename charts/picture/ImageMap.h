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

// One connected piece of pixels: its outer outline and the outlines of the holes in it.
struct MapOutline {
    std::vector<MapPoint> outer;
    std::vector<std::vector<MapPoint>> holes;
};

// The outlines of the pixels for which inside(x, y) holds, in pixel-corner coordinates (top-left
// origin): one piece per connected part (a part inside another's hole is a piece of its own),
// every outline simplified to a few dozen points. Traced with potrace.
std::vector<MapOutline> TraceOutlines(int width, int height, const std::vector<bool>& inside);

// Whether a link may become an area's href: an http, https or mailto URL, or a reference
// without a scheme (relative to the page). The scheme is read as a browser reads it: after
// leading spaces and control characters, with tabs and line breaks removed, in any case.
bool IsWritableLink(const std::string& sURL);

// What writing an image map left out: links of other schemes (javascript:, data:, ...), whose
// areas keep their titles but get no href.
struct ImageMapReport {
    int nLinksLeftOut = 0;
    // Each scheme once, in lower case, in the order met.
    std::vector<std::string> arrSchemesLeftOut;
    // One line for the user, or empty when nothing was left out.
    std::string Warning() const;
};

// Writes an HTML page showing the picture with a client-side image map of the pairs the
// selection rendering registered. An area is written for a pair that says something: a tooltip
// (the area's title), a link or attributes of its own; a background without them has none.
// Areas follow the pixels, holes included, and an area comes before any area around it, so that
// a browser finds what --hit finds. Texts from the objects are escaped.
ImageMapReport WriteImageMap(Vevoror::Chart::ZARazi::GLImageMapState& state, const std::string& sPictureName,
                             const std::string& sHtmlPath);
// The same page as text: the picture from sPictureSource (a file name or a data: URL), the map
// named sMapName (pages that are parts of a larger one give each map a name of its own); what
// was left out goes into *pReport when it is given.
std::string ImageMapPage(Vevoror::Chart::ZARazi::GLImageMapState& state, const std::string& sPictureSource,
                         const std::string& sTitle, const std::string& sMapName = "chart",
                         ImageMapReport* pReport = nullptr);

// The picture as a data: URL (base64), for a page that carries its picture inline.
std::string PngDataUrl(const std::string& png);

std::string EscapeHtml(const std::string& s);

}  // namespace ZARaziRender
