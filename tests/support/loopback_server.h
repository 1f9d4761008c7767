#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 with a random port for client tests.
//
// Routes answer with a configured status, headers and body, optionally after a
// delay, or misbehave on purpose: close without answering, send garbage, cut
// the body halfway or stall in the middle of it. Every request is recorded
// (method, path, query, headers, body). Each connection serves one request
// and is closed ("Connection: close"), which keeps the faults simple and exact.
//
// It speaks sockets directly rather than through an HTTP library because the
// faults need control over the raw bytes on the wire.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zk::test {

struct RecordedRequest
{
    std::string method;
    std::string path;  // without the query
    std::string query; // after "?", empty when none
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // First value of a header, name compared ignoring case.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct Route
{
    enum class Fault
    {
        None,
        CloseWithoutAnswer, // read the request, then close the socket
        Garbage,            // answer with bytes that are not HTTP
        TruncatedBody,      // announce the whole body, send half, close
        StallMidBody,       // send half the body, wait stallMs, send the rest
    };

    int status = 200;
    std::string reason; // empty: a standard reason phrase
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int delayMs = 0; // before the first byte of the answer
    Fault fault = Fault::None;
    int stallMs = 0;

    static Route ok(std::string body, std::string contentType = "application/json");
    static Route withStatus(int status, std::string body = {});
    static Route redirect(int status, std::string location);
    static Route fault_(Fault f);
};

class LoopbackServer
{
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    QString url(const std::string& path = "/") const;

    // Sets the answer for method ("*" for any) and path (exact, without query).
    // Unknown paths answer 404.
    void on(const std::string& method, const std::string& path, Route route);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // The newest request; an empty one when none arrived.
    RecordedRequest lastRequest() const;
    // A port on 127.0.0.1 where nothing listens (for refused connections).
    static int closedPort();

private:
    struct Entry
    {
        std::string method;
        std::string path;
        Route route;
    };

    void acceptLoop();
    void serve(int socket);
    Route routeFor(const std::string& method, const std::string& path) const;
    // Sleeps up to ms, returning early when the server stops.
    void pause(int ms);

    int listenSocket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable stopSignal_;
    std::vector<Entry> routes_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> workers_;
};

} // namespace zk::test
