// Beast's asynchronous reads and writes, with every connection's time and size bounded.
#include "web/loopback_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// No child process gets the socket: a browser started from the workbench would otherwise hold
// the port, and every connection, after the workbench has ended. Asio makes them inheritable.
template <typename Socket>
void keepFromChildren(Socket& socket) {
#ifdef _WIN32
  SetHandleInformation(reinterpret_cast<HANDLE>(socket.native_handle()), HANDLE_FLAG_INHERIT, 0);
#else
  ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
#endif
}

// Every answer, whatever it is: only our own page's files may run in it, nothing frames it,
// nothing is cached, no address leaks to another site. No CORS header is ever sent.
void addSecurityHeaders(http::response<http::string_body>& response) {
  response.set("Content-Security-Policy",
               "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
               "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
               "frame-ancestors 'none'");
  response.set(http::field::x_frame_options, "DENY");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  response.set(http::field::cache_control, "no-store");
}

http::response<http::string_body> makeResponse(const HttpReply& reply, unsigned version,
                                               bool keepAlive) {
  http::response<http::string_body> response{static_cast<http::status>(reply.status), version};
  response.set(http::field::server, "zekucode-workbench");
  response.set(http::field::content_type, reply.contentType);
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  addSecurityHeaders(response);
  response.keep_alive(keepAlive);
  response.body() = reply.body;
  response.prepare_payload();
  return response;
}

HttpReply plainError(int status, const char* message) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::string("{\"error\":\"") + message + "\"}";
  return reply;
}

std::string headerText(const http::request<http::string_body>& request, http::field field) {
  const auto found = request.find(field);
  return found == request.end() ? std::string() : std::string(found->value());
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const RequestHandler& handler, const ServerLimits& limits)
      : stream_(std::move(socket)), handler_(handler), limits_(limits) {}

  void start() { readRequest(); }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

 private:
  void readRequest() {
    parser_.emplace();
    parser_->body_limit(limits_.bodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(limits_.headerBytes));
    stream_.expires_after(limits_.requestTime);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRead(error); });
  }

  void onRead(beast::error_code error) {
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset ||
        error == asio::error::eof) {
      // Gone, or too slow: nothing was handed to the handler, so nothing was started.
      close();
      return;
    }
    if (error == http::error::body_limit) {
      answer(plainError(413, "the request body is larger than the workbench takes"), 11, false);
      return;
    }
    if (error) {
      answer(plainError(400, "the request is not well-formed HTTP"), 11, false);
      return;
    }
    const http::request<http::string_body>& request = parser_->get();
    const std::string target(request.target());
    if (target.empty() || target[0] != '/') {
      answer(plainError(400, "the request target is not a path"), request.version(), false);
      return;
    }
    HttpRequestView view;
    view.method = std::string(request.method_string());
    view.target = target;
    view.host = headerText(request, http::field::host);
    view.origin = headerText(request, http::field::origin);
    view.contentType = headerText(request, http::field::content_type);
    const auto token = request.find(kTokenHeader);
    if (token != request.end()) view.token = std::string(token->value());
    view.body = request.body();
    answer(handler_(view), request.version(), request.keep_alive());
  }

  void answer(const HttpReply& reply, unsigned version, bool keepAlive) {
    auto response = std::make_shared<http::response<http::string_body>>(
        makeResponse(reply, version, keepAlive));
    stream_.expires_after(limits_.requestTime);
    http::async_write(
        stream_, *response,
        [self = shared_from_this(), response, keepAlive](beast::error_code error, std::size_t) {
          if (error || !keepAlive) {
            self->close();
            return;
          }
          self->readRequest();
        });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  const RequestHandler& handler_;
  const ServerLimits& limits_;
};

}  // namespace

struct LoopbackServer::Impl {
  Impl(RequestHandler h, ServerLimits l) : handler(std::move(h)), limits(l) {}

  void accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error) {
        if (error != asio::error::operation_aborted) accept();
        return;
      }
      keepFromChildren(socket);
      auto connection = std::make_shared<Connection>(std::move(socket), handler, limits);
      connections.push_back(connection);
      // Forget the ones that are gone, so a long session does not collect them.
      std::erase_if(connections, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
      connection->start();
      accept();
    });
  }

  RequestHandler handler;
  ServerLimits limits;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::vector<std::weak_ptr<Connection>> connections;
  std::thread thread;
};

LoopbackServer::LoopbackServer(RequestHandler handler, ServerLimits limits)
    : impl_(std::make_unique<Impl>(std::move(handler), limits)) {}

LoopbackServer::~LoopbackServer() {
  stop();
}

bool LoopbackServer::listen(const std::string& host, std::uint16_t port, bool tryNext,
                            std::string& error) {
  beast::error_code code;
  const asio::ip::address address = asio::ip::make_address(host, code);
  if (code) {
    error = host + " is not an address: " + code.message();
    return false;
  }
  const int attempts = tryNext && port != 0 ? 20 : 1;
  for (int attempt = 0; attempt < attempts && port + attempt <= 65535; ++attempt) {
    const tcp::endpoint endpoint(address, static_cast<std::uint16_t>(port + attempt));
    tcp::acceptor& acceptor = impl_->acceptor;
    if (acceptor.is_open()) acceptor.close(code);
    acceptor.open(endpoint.protocol(), code);
    if (code) break;
    keepFromChildren(acceptor);
#ifdef _WIN32
    // On Windows SO_REUSEADDR lets a second program take a port in use; exclusive use is the
    // safe default there.
    acceptor.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true),
                        code);
#else
    // Lets a restarted workbench take its port at once while old connections linger.
    acceptor.set_option(asio::socket_base::reuse_address(true), code);
#endif
    acceptor.bind(endpoint, code);
    if (code) continue;
    acceptor.listen(asio::socket_base::max_listen_connections, code);
    if (code) break;
    impl_->port = acceptor.local_endpoint().port();
    return true;
  }
  error = "cannot listen on " + host + " port " + std::to_string(port) +
          (attempts > 1 ? " or the next ones" : "") + ": " + code.message();
  if (impl_->acceptor.is_open()) impl_->acceptor.close(code);
  return false;
}

std::uint16_t LoopbackServer::port() const {
  return impl_->port;
}

void LoopbackServer::start() {
  impl_->accept();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

void LoopbackServer::stop() {
  if (!impl_->thread.joinable()) return;
  asio::post(impl_->io, [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    for (const auto& weak : impl_->connections) {
      if (const auto connection = weak.lock()) connection->close();
    }
  });
  impl_->thread.join();
  impl_->io.stop();
}
