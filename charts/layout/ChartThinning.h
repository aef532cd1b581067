// Drawing large series at the picture's resolution: which points of a series are worth drawing
// once many of them fall into the same pixels, and which category labels fit; and a line's
// pieces between its gaps and within its axis' ends.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace ZARaziCharts {

// The points of a polyline that draw the same picture as all of them: while consecutive points
// fall into the same pixel column, only the first, the lowest, the highest and the last of them
// (in their order), so that a spike among millions of points survives. at(i) gives point i's
// place (x, y) in pixels, asked once for each point in order; the indexes kept are in
// increasing order. With no more points than the columns they cover, all are kept.
using PixelPlace = std::function<std::pair<float, float>(size_t)>;
std::vector<size_t> ThinPerColumn(size_t n, const PixelPlace& at);

// The points of a scatter series worth drawing: the first point in each pixel of a picture of
// width by height pixels; points off the picture are kept. The indexes are in increasing order.
std::vector<size_t> ThinPerPixel(size_t n, const PixelPlace& at, int width, int height);

// Every how many categories a label is drawn so that labels spaced `spacing` pixels apart do
// not overlap: 1, 2, 5, 10, 20, 50 ... times the categories' spacing gives room for the widest
// label drawn (width(c) in pixels) and a gap.
size_t LabelStep(size_t count, float spacing, const std::function<float(size_t)>& width, float gap = 6.0f);

// The pieces of a line through the points (x[i], f[i]) as drawn within 0 <= f <= 1 (f a place
// up the value axis): it stops at a point with no value (NaN) and starts again at the next
// one; where it leaves the band it runs to the edge and stops, and where it comes back it
// starts at the edge. Each piece is its points in order, at least two.
using LinePiece = std::vector<std::pair<double, double>>;
std::vector<LinePiece> LinePieces(const std::vector<double>& x, const std::vector<double>& f);

}  // namespace ZARaziCharts
