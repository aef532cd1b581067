// Chart description files: any text is read into a chart or refused with a ChartFileError,
// never a crash, a hang or another exception. CSV files it names are looked for in a folder
// that does not exist.
#include "charts/description/ChartFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        (void)ZARaziCharts::ParseChart(text, "fuzz.json", "/nonexistent-fuzz-folder");
    } catch (const ZARaziCharts::ChartFileError&) {
    }
    return 0;
}
