// Reading a chart's JSON text in memory bounded by its size: the text is parsed event by event,
// the series' numbers (values, points, grid) go into flat tables rather than a tree of values,
// every array is held to the limit of its key as it grows, and where a value stands in the
// text is looked up only when a message needs it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZARaziCharts {

struct TextPosition {
    int line = 1, column = 1;
};

// A line ends at "\n", at "\r\n" (on its "\n") and at a lone "\r", as editors show them.
bool EndsLine(const std::string& text, size_t i);
TextPosition PositionOfByte(const std::string& text, size_t byte);

// Where a value (or the key of an object member) starts, by path ("/series/0/values"; keys as
// they are spelt). Each question walks the text from its start up to the value asked for, so
// that no map of every value's position is built; the text must be valid JSON up to there.
class PositionFinder {
public:
    explicit PositionFinder(const std::string& text) : m_Text(text) {}
    std::optional<TextPosition> ValueAt(const std::string& path) const { return Find(path, false); }
    std::optional<TextPosition> KeyAt(const std::string& path) const { return Find(path, true); }
    // The value at path, or its nearest enclosing value that the text holds (the numbers of an
    // array given beside the text are inside its null).
    TextPosition NearestAt(std::string path) const;

private:
    std::optional<TextPosition> Find(const std::string& path, bool bKey) const;
    const std::string& m_Text;
};

// The numbers of a series' "values" (one dimension) or "points" and "grid" (rows of equally
// many numbers), row after row.
struct NumberTable {
    std::vector<double> numbers;
    size_t rows = 0, columns = 1;
    int dimensions = 1;
};

struct ChartText {
    // The text's values; where a table was taken out, the tree holds null.
    nlohmann::json root;
    std::map<std::string, NumberTable> tables;
};

// A value over a limit of the format, found while parsing: its path and the message.
struct ChartTextFault : std::runtime_error {
    ChartTextFault(std::string sPath, const std::string& message) : std::runtime_error(message), path(std::move(sPath)) {}
    std::string path;
};

// The most entries of the arrays of each key, and of the whole text, while it is parsed.
struct ChartTextLimits {
    size_t nesting = 32;
    size_t series = 64;
    size_t categories = 10000;
    // Entries of one series' values or points, rows of a grid and numbers of a row.
    size_t values = 1000000, points = 1000000, gridSide = 1000;
    // Values, points and grid numbers of all series together (a point counts once).
    size_t total = 1000000;
    // Values the tree holds besides the tables: categories, colours, settings and numbers that
    // do not make a table.
    size_t tree = 200000;
};

// Parses the text (after any byte-order mark). Throws nlohmann::json::parse_error for text that
// is not JSON and ChartTextFault for a value over a limit or a number out of range.
ChartText ReadChartText(const std::string& text, const ChartTextLimits& limits);

}  // namespace ZARaziCharts
