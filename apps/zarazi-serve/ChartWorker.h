// The service's worker side: a request is a chart description and the answer's format; the
// reply is its picture, its page, or the reason it was refused or failed.
#pragma once

#include "charts/description/DataAccess.h"
#include "Workers.h"

#include <cstdint>
#include <string>

namespace ZARaziServe {

enum class Format : char { Png = 'p', Html = 'h' };

// What a worker must know, sent to it as its options record.
struct WorkerOptions {
    std::string dataDir;
    uint64_t maxPixels = uint64_t(4096) * 4096;

    std::string Record() const;
    static WorkerOptions FromRecord(const std::string& record);
};

std::string MakeRequest(Format format, const std::string& chart);

// Renders one request: a reply of status Ok holds the PNG file or HTML page, any other a
// one-line message. abandoned() says the client has gone.
ZARaziWorkers::Message Render(const std::string& request, const WorkerOptions& options, const ZARaziWorkers::Abandoned& abandoned);

// The worker's loop over its socket; warms the renderer first (fonts, shaders).
int RunWorker(int fd);

}  // namespace ZARaziServe
