/*
 * Runs the loopback HTTP server. The constructor binds a listening socket to a kernel-chosen port
 * and starts acceptLoop. acceptLoop polls and gives each accepted connection its own worker thread
 * running serve. serve reads one request, records it, finds its route and sends the answer or the
 * route's fault, then closes the socket. Routes, recorded requests and the worker list share one
 * mutex, and stopping_ with stopSignal_ lets the destructor wake paused workers and join every
 * thread.
 */
#include "support/loopback_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace zk::test {
namespace {

bool equalsNoCase(const std::string& a, const std::string& b)
{
    // Lengths are compared first. The casts to unsigned char keep std::tolower defined for bytes
    // above 127.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Leading space and tab are cut, and trailing CR and LF as well. For example, "  text/plain \r"
// has first = 2 and last = 11, giving substr(2, 10) == "text/plain"; an all-blank string gives "".
std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Any status not listed here gets the phrase "Status", so 418 is sent as "HTTP/1.1 418 Status".
const char* standardReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed peer
// into an error return instead of SIGPIPE.
bool sendAll(int socket, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until the end of the headers and the announced body; false when the
// peer went away or took too long.
bool readRequest(int socket, RecordedRequest& out)
{
    std::string data;
    char buffer[8192];
    std::size_t headerEnd = std::string::npos;
    // Reads until the blank line that ends the headers. Bytes already read past it belong to the
    // body and are kept in rest.
    while (headerEnd == std::string::npos) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
        headerEnd = data.find("\r\n\r\n");
    }
    const std::string head = data.substr(0, headerEnd);
    std::string rest = data.substr(headerEnd + 4);

    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.find(' ', sp1 + 1);
    // The request line must hold method, target and version separated by spaces. Otherwise the
    // request is rejected, and serve closes the socket without an answer.
    if (sp1 == std::string::npos || sp2 == std::string::npos)
        return false;
    out.method = requestLine.substr(0, sp1);
    const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // For example, "/a?x=1" gives path "/a" and query "x=1". With no '?', substr(0, npos) keeps
    // the whole target as the path.
    const auto q = target.find('?');
    out.path = target.substr(0, q);
    out.query = q == std::string::npos ? std::string() : target.substr(q + 1);

    // Each header line starts two bytes past the previous CRLF. The last line has no CRLF because
    // headerEnd excluded it, so find returns npos and the loop ends. Lines without a colon are
    // skipped, and repeated names are all kept in order.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            out.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }

    if (equalsNoCase(out.header("Transfer-Encoding"), "chunked")) {
        // Enough of chunked decoding for a client test.
        std::string body;
        for (;;) {
            auto crlf = rest.find("\r\n");
            while (crlf == std::string::npos) {
                const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false;
                rest.append(buffer, static_cast<std::size_t>(n));
                crlf = rest.find("\r\n");
            }
            // The size is hex, so "1a\r\n" means 26; stoul stops at the first non-hex character.
            const std::size_t size = std::stoul(rest.substr(0, crlf), nullptr, 16);
            // Waits for the size line, the data and the data's CRLF. A 26-byte chunk with crlf at
            // 2 needs 2 + 2 + 26 + 2 = 32 bytes.
            while (rest.size() < crlf + 2 + size + 2) {
                const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false;
                rest.append(buffer, static_cast<std::size_t>(n));
            }
            body += rest.substr(crlf + 2, size);
            rest.erase(0, crlf + 2 + size + 2);
            // A zero-size chunk ends the body.
            if (size == 0)
                break;
        }
        out.body = body;
        return true;
    }
    const std::string lengthText = out.header("Content-Length");
    // Without Content-Length the body is empty. Bytes beyond the announced length are dropped.
    const std::size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
    while (rest.size() < length) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        rest.append(buffer, static_cast<std::size_t>(n));
    }
    out.body = rest.substr(0, length);
    return true;
}

} // namespace

// Returns the first match, so a missing header and an empty one both give "". hasHeader tells the
// two apart.
std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& h : headers) {
        if (equalsNoCase(h.first, name))
            return h.second;
    }
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsNoCase(h.first, name); });
}

Route Route::ok(std::string body, std::string contentType)
{
    Route r;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

Route Route::withStatus(int status, std::string body)
{
    Route r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// The route has no body; status is the code given, such as 301 or 302.
Route Route::redirect(int status, std::string location)
{
    Route r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

// Only the fault is set; status stays 200 and the body stays empty.
Route Route::fault_(Fault f)
{
    Route r;
    r.fault = f;
    return r;
}

LoopbackServer::LoopbackServer()
{
    // SOCK_CLOEXEC keeps the socket out of child processes that a test starts.
    listenSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenSocket_ < 0)
        throw std::runtime_error("socket() failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    if (::bind(listenSocket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenSocket_, 64) != 0) {
        ::close(listenSocket_);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, after port_ is known and every member is ready.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the lock means a worker in pause() cannot check the predicate and
        // then miss the notify.
        stopping_ = true;
    }
    stopSignal_.notify_all();
    // The accept thread is joined first, so no new worker can be added after the swap.
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    // Workers are joined outside the lock because serve takes mutex_ itself.
    for (auto& w : workers)
        w.join();
    ::close(listenSocket_);
}

QString LoopbackServer::url(const std::string& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromStdString(path);
}

void LoopbackServer::on(const std::string& method, const std::string& path, Route route)
{
    std::lock_guard lock(mutex_);
    // A route set again for the same method and path replaces the old one and moves to the end.
    // "*" is stored as its own method.
    routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                                 [&](const Entry& e) { return e.method == method && e.path == path; }),
                  routes_.end());
    routes_.push_back({method, path, std::move(route)});
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

RecordedRequest LoopbackServer::lastRequest() const
{
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

int LoopbackServer::closedPort()
{
    // Bind a port, then close it without listening: nothing answers there.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

Route LoopbackServer::routeFor(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(mutex_);
    // The first match in list order wins. If a path has both an exact-method entry and a "*"
    // entry, the one added earlier answers.
    for (const auto& e : routes_) {
        if (e.path == path && (e.method == method || e.method == "*"))
            return e.route;
    }
    return Route::withStatus(404, "not found");
}

void LoopbackServer::pause(int ms)
{
    // A zero or negative delay returns at once, without taking the lock.
    if (ms <= 0)
        return;
    std::unique_lock lock(mutex_);
    stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void LoopbackServer::acceptLoop()
{
    while (!stopping_) {
        pollfd pfd{listenSocket_, POLLIN, 0};
        // The 20 ms poll timeout bounds how long the loop takes to see stopping_.
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        const int client = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard lock(mutex_);
        // One thread per connection, kept so the destructor can join it.
        workers_.emplace_back([this, client] { serve(client); });
    }
}

void LoopbackServer::serve(int socket)
{
    // With a 5-second receive timeout, a client that never finishes its request makes recv fail,
    // and the worker ends.
    timeval tv{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    RecordedRequest request;
    if (!readRequest(socket, request)) {
        ::close(socket);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before routing, so faulted and 404 requests still show in requests().
        requests_.push_back(request);
    }
    const Route route = routeFor(request.method, request.path);
    pause(route.delayMs);
    // stopping_ is checked after the delay, so a server that is shutting down closes without
    // answering.
    if (stopping_ || route.fault == Route::Fault::CloseWithoutAnswer) {
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return;
    }
    if (route.fault == Route::Fault::Garbage) {
        // A fixed 40-byte payload that is not an HTTP status line, with its length given
        // explicitly.
        sendAll(socket, std::string("\x16\x03garbage that is not HTTP at all\r\n\r\n\xff\xfe", 40));
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " +
                       (route.reason.empty() ? standardReason(route.status) : route.reason) + "\r\n";
    for (const auto& h : route.headers)
        head += h.first + ": " + h.second + "\r\n";
    // HEAD, 204 and 304 get headers only, although Content-Length still states the route body's
    // size.
    const bool noBody = request.method == "HEAD" || route.status == 204 || route.status == 304;
    // Content-Length always announces the full body, which is what makes TruncatedBody and
    // StallMidBody visible to the client.
    head += "Content-Length: " + std::to_string(route.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (!sendAll(socket, head) || noBody) {
        ::close(socket);
        return;
    }
    // For example, an 11-byte body gives half = 5: the first 5 bytes are sent, then the remaining
    // 6.
    const std::size_t half = route.body.size() / 2;
    switch (route.fault) {
    case Route::Fault::TruncatedBody:
        sendAll(socket, route.body.substr(0, half));
        ::shutdown(socket, SHUT_RDWR);
        break;
    case Route::Fault::StallMidBody:
        sendAll(socket, route.body.substr(0, half));
        pause(route.stallMs);
        // If the server stopped during the stall, the rest of the body is never sent.
        if (!stopping_)
            sendAll(socket, route.body.substr(half));
        break;
    default:
        sendAll(socket, route.body);
        break;
    }
    ::close(socket);
}

} // namespace zk::test
