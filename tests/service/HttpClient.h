// A small HTTP/1.1 client over blocking sockets on 127.0.0.1, for the service's tests and load
// tool: it sends exactly the bytes it is given when asked to, so that malformed and pipelined
// requests can be written as they travel.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace ZARaziTest {

struct Response {
    int status = 0;
    // Field names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
    std::string Header(const std::string& name) const {
        const auto i = headers.find(name);
        return i == headers.end() ? std::string() : i->second;
    }
};

// A connected socket to the port on 127.0.0.1, or -1.
inline int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t k = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (k <= 0) return false;
        done += size_t(k);
    }
    return true;
}

// Reads one response (skipping 1xx ones) from fd, with what was read past earlier responses in
// buffer; nothing when the connection ends first or seconds pass.
inline std::optional<Response> ReadResponse(int fd, std::string& buffer, double seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto more = [&]() {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) return false;
        char chunk[65536];
        const ssize_t k = recv(fd, chunk, sizeof chunk, 0);
        if (k <= 0) return false;
        buffer.append(chunk, size_t(k));
        return true;
    };
    for (;;) {
        size_t head;
        while ((head = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!more()) return std::nullopt;
        Response r;
        const std::string top = buffer.substr(0, head);
        size_t at = top.find("\r\n");
        const std::string statusLine = top.substr(0, at);
        if (statusLine.size() < 12) return std::nullopt;
        r.status = std::atoi(statusLine.c_str() + 9);
        while (at != std::string::npos && at < top.size()) {
            const size_t next = top.find("\r\n", at + 2);
            const std::string line = top.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos ? line.size() : line.find_first_not_of(' ', colon + 1));
            }
            at = next;
        }
        const size_t length = size_t(std::atoll(r.Header("content-length").c_str()));
        while (buffer.size() < head + 4 + length)
            if (!more()) return std::nullopt;
        r.body = buffer.substr(head + 4, length);
        buffer.erase(0, head + 4 + length);
        if (r.status >= 200) return r;
    }
}

// One request on a connection that is kept while the service keeps it.
class HttpClient {
public:
    explicit HttpClient(int port, double seconds = 60) : m_nPort(port), m_fSeconds(seconds) {}
    ~HttpClient() { Disconnect(); }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::optional<Response> Get(const std::string& path) { return Request("GET", path, "", false); }
    std::optional<Response> Post(const std::string& path, const std::string& body) { return Request("POST", path, body, true); }
    void Disconnect() {
        if (m_Fd >= 0) close(m_Fd);
        m_Fd = -1;
        m_Buffer.clear();
    }

private:
    std::optional<Response> Request(const std::string& method, const std::string& path, const std::string& body, bool withBody) {
        std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (withBody) text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        text += "\r\n" + body;
        // A kept connection the service has closed meanwhile is opened again, once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool fresh = m_Fd < 0;
            if (fresh) m_Fd = Connect(m_nPort);
            if (m_Fd < 0) return std::nullopt;
            if (SendAll(m_Fd, text)) {
                auto r = ReadResponse(m_Fd, m_Buffer, m_fSeconds);
                if (r) {
                    if (r->Header("connection") == "close") Disconnect();
                    return r;
                }
            }
            Disconnect();
            if (fresh) return std::nullopt;
        }
        return std::nullopt;
    }

    const int m_nPort;
    const double m_fSeconds;
    int m_Fd = -1;
    std::string m_Buffer;
};

}  // namespace ZARaziTest
