// The service's worker side: a request is a chart description and the answer's format; the
// reply is its picture, its page, or the reason it was refused or failed.
#pragma once

#include "charts/spec/DataAccess.h"

#include <cstdint>
#include <string>

namespace ZARaziServe {

enum class Format : char { Png = 'p', Html = 'h' };
// The first byte of a reply.
enum class Reply : char { Ok = 'O', BadRequest = 'B', Failed = 'E' };

std::string MakeRequest(Format format, const std::string& chart);

// Renders one request: the reply's first byte is a Reply, the rest the PNG file or HTML page,
// or a one-line message.
std::string Render(const std::string& request, const ZARaziCharts::DataAccess& access);

// The worker's loop over its socket; warms the renderer first (fonts, shaders).
int RunWorker(int fd, const ZARaziCharts::DataAccess& access);

}  // namespace ZARaziServe
