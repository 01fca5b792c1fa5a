// Beast's asynchronous reads and writes, with every connection's time and size bounded and the
// number of connections too.
#include "web/loopback_server.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <deque>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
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
  const SOCKET handle = socket.native_handle();
  SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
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
  // A repeated name replaces the earlier value, so only the last one is sent.
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  // Comes after the reply's own headers, so that a handler cannot replace the fixed ones.
  addSecurityHeaders(response);
  response.keep_alive(keepAlive);
  response.body() = reply.body;
  // Sets Content-Length from the body, so the body must be in place before this.
  response.prepare_payload();
  return response;
}

// The message goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters.
HttpReply plainError(int status, const char* message) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::string("{\"error\":\"") + message + "\"}";
  return reply;
}

// Answers after which the connection is closed: a client that was refused, or sent what it
// should not have, gets no kept connection to go on with (and a body it may still be sending is
// never read).
bool closesConnection(int status) {
  return status == 400 || status == 401 || status == 403 || status == 404 || status == 413;
}

// The process has no descriptor (or no memory) for one more connection.
bool outOfDescriptors(const beast::error_code& error) {
  return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
         error == asio::error::no_memory
#ifndef _WIN32
         || error == beast::error_code(ENFILE, asio::error::get_system_category())
#endif
      ;
}

#ifndef _WIN32
// Descriptors left free whatever the connections: for the session file, the memory file and the
// runs, which must go on while someone floods the port.
constexpr std::size_t kSpareDescriptors = 16;

// How many connections the process can hold, of the `wanted`, with the spare descriptors kept
// free; `lastOpen` is the highest descriptor open so far (the listening socket's).
std::size_t connectionRoom(std::size_t wanted, long lastOpen) {
  rlimit limit = {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const long free =
        static_cast<long>(limit.rlim_cur) - (lastOpen + 1) - static_cast<long>(kSpareDescriptors);
    const std::size_t room = free > 2 ? static_cast<std::size_t>(free) : 2;
    return std::min(wanted, room);
  }
  return wanted;
}
#endif

template <typename Fields>
std::string headerText(const Fields& fields, http::field field) {
  const auto found = fields.find(field);
  return found == fields.end() ? std::string() : std::string(found->value());
}

using Clock = std::chrono::steady_clock;
class Connection;

// What the connections share: the handlers, the limits, and the one turn to read a large body.
struct ConnectionShared {
  RequestHandler handler;
  HeaderScreen screen;
  ServerLimits limits;
  bool bodyTurnTaken = false;
  // Held here, not weakly: a connection waiting for its turn has no read going that would
  // keep it alive.
  std::deque<std::shared_ptr<Connection>> waitingForBodyTurn;

  void takeBodyTurn(const std::shared_ptr<Connection>& connection);
  void giveBackBodyTurn();
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ConnectionShared& shared)
      : stream_(std::move(socket)),
        shared_(shared),
        lifetimeEnd_(Clock::now() + shared.limits.connectionTime) {}

  void start() { readHeader(); }

  // Whether a request of this connection carried the token.
  bool holdsToken() const { return holdsToken_; }
  bool isOpen() const { return !closed_; }

  void close() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
    if (holdsBodyTurn_) {
      holdsBodyTurn_ = false;
      shared_.giveBackBodyTurn();
    }
  }

  // The turn to read a large body has come to this connection.
  void bodyTurnGiven() {
    holdsBodyTurn_ = true;
    stream_.expires_at(deadline());
    readBody();
  }

 private:
  Clock::time_point deadline() const {
    return std::min(Clock::now() + shared_.limits.requestTime, lifetimeEnd_);
  }

  void readHeader() {
    bodyParser_.reset();
    headerParser_.emplace();
    headerParser_->header_limit(static_cast<std::uint32_t>(shared_.limits.headerBytes));
    // The size is judged once the screen has let the request on. (Not boost::none: this Beast
    // compares a Content-Length with an empty limit as larger.)
    headerParser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_at(deadline());
    http::async_read_header(stream_, buffer_, *headerParser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->onHeader(error);
                            });
  }

  static bool gone(const beast::error_code& error) {
    return error == http::error::end_of_stream || error == beast::error::timeout ||
           error == asio::error::operation_aborted || error == asio::error::connection_reset ||
           error == asio::error::eof;
  }

  void onHeader(beast::error_code error) {
    if (closed_) return;
    if (gone(error)) {
      // Gone, or too slow: nothing was handed to the handler, so nothing was started.
      close();
      return;
    }
    if (error) {
      answer(plainError(400, "the request is not well-formed HTTP"), 11, false);
      return;
    }
    const auto& request = headerParser_->get();
    const std::string target(request.target());
    if (target.empty() || target[0] != '/') {
      answer(plainError(400, "the request target is not a path"), request.version(), false);
      return;
    }
    if (request.count(http::field::host) > 1) {
      answer(plainError(400, "the request has more than one Host header"), request.version(),
             false);
      return;
    }
    view_ = {};
    view_.method = std::string(request.method_string());
    view_.target = target;
    view_.host = headerText(request, http::field::host);
    view_.origin = headerText(request, http::field::origin);
    view_.contentType = headerText(request, http::field::content_type);
    const auto token = request.find(kTokenHeader);
    if (token != request.end()) view_.token = std::string(token->value());

    HeaderVerdict verdict = shared_.screen(view_);
    holdsToken_ = holdsToken_ || verdict.holdsToken;
    if (verdict.refusal) {
      answer(*verdict.refusal, request.version(), false);
      return;
    }
    // Only the user has anything to send: without the token no body is read, on a page file's
    // path either, so that nobody else takes the turn for a large body or the memory for many.
    if (!verdict.holdsToken && !headerParser_->is_done()) {
      answer(plainError(413, "a request without the token carries no body"), request.version(),
             false);
      return;
    }
    const auto length = headerParser_->content_length();
    if (length && *length > shared_.limits.bodyBytes) {
      answer(plainError(413, "the request body is larger than the workbench takes"),
             request.version(), false);
      return;
    }
    bodyParser_.emplace(std::move(*headerParser_));
    headerParser_.reset();
    bodyParser_->body_limit(shared_.limits.bodyBytes);
    // A body of unknown length (chunked) may be as large as any.
    if (bodyParser_->is_done()) {
      onBody({});
    } else if (length && *length <= shared_.limits.smallBodyBytes) {
      readBody();
    } else {
      shared_.takeBodyTurn(shared_from_this());
    }
  }

  void readBody() {
    http::async_read(
        stream_, buffer_, *bodyParser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->onBody(error); });
  }

  void onBody(beast::error_code error) {
    if (closed_) return;
    if (holdsBodyTurn_) {
      holdsBodyTurn_ = false;
      shared_.giveBackBodyTurn();
    }
    if (gone(error)) {
      close();
      return;
    }
    const unsigned version = bodyParser_->get().version();
    if (error == http::error::body_limit) {
      answer(plainError(413, "the request body is larger than the workbench takes"), version,
             false);
      return;
    }
    if (error) {
      answer(plainError(400, "the request is not well-formed HTTP"), version, false);
      return;
    }
    view_.body = std::move(bodyParser_->get().body());
    const bool keepAlive = bodyParser_->get().keep_alive();
    const HttpReply reply = shared_.handler(view_);
    view_ = {};
    answer(reply, version, keepAlive);
  }

  void answer(const HttpReply& reply, unsigned version, bool keepAlive) {
    keepAlive = keepAlive && !closesConnection(reply.status) && Clock::now() < lifetimeEnd_;
    auto response = std::make_shared<http::response<http::string_body>>(
        makeResponse(reply, version, keepAlive));
    bodyParser_.reset();
    headerParser_.reset();
    stream_.expires_after(shared_.limits.requestTime);
    http::async_write(
        stream_, *response,
        [self = shared_from_this(), response, keepAlive](beast::error_code error, std::size_t) {
          if (error || !keepAlive) {
            self->close();
            return;
          }
          self->readHeader();
        });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> headerParser_;
  std::optional<http::request_parser<http::string_body>> bodyParser_;
  HttpRequestView view_;
  ConnectionShared& shared_;
  const Clock::time_point lifetimeEnd_;
  bool holdsToken_ = false;
  bool holdsBodyTurn_ = false;
  bool closed_ = false;
};

void ConnectionShared::takeBodyTurn(const std::shared_ptr<Connection>& connection) {
  if (bodyTurnTaken) {
    waitingForBodyTurn.push_back(connection);
    return;
  }
  bodyTurnTaken = true;
  connection->bodyTurnGiven();
}

void ConnectionShared::giveBackBodyTurn() {
  while (!waitingForBodyTurn.empty()) {
    const auto next = waitingForBodyTurn.front();
    waitingForBodyTurn.pop_front();
    if (next && next->isOpen()) {
      next->bodyTurnGiven();
      return;
    }
  }
  bodyTurnTaken = false;
}

}  // namespace

struct LoopbackServer::Impl {
  Impl(RequestHandler handler, HeaderScreen screen, ServerLimits limits)
      : shared{std::move(handler), std::move(screen), limits, false, {}} {}

  void accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (error == asio::error::connection_aborted || error == asio::error::interrupted ||
          error == asio::error::would_block) {
        accept();
        return;
      }
      if (error) {
        // Out of descriptors: a stranger's connection makes room for the next, else a pause.
        if (outOfDescriptors(error) && dropOldestStranger()) {
          accept();
        } else {
          pause.expires_after(shared.limits.acceptPause);
          pause.async_wait([this](beast::error_code waited) {
            if (!waited) accept();
          });
        }
        return;
      }
      keepFromChildren(socket);
      admit(std::move(socket));
      accept();
    });
  }

  void admit(tcp::socket socket) {
    std::erase_if(connections, [](const std::weak_ptr<Connection>& weak) {
      const auto connection = weak.lock();
      return !connection || !connection->isOpen();
    });
    if (connections.size() >= connectionCap && !dropOldestStranger()) {
      beast::error_code ignored;
      socket.close(ignored);
      return;
    }
    auto connection = std::make_shared<Connection>(std::move(socket), shared);
    connections.push_back(connection);
    connection->start();
  }

  // Closes the oldest open connection that has not shown the token; false when there is none.
  bool dropOldestStranger() {
    for (const auto& weak : connections) {
      const auto connection = weak.lock();
      if (connection && connection->isOpen() && !connection->holdsToken()) {
        connection->close();
        return true;
      }
    }
    return false;
  }

  ConnectionShared shared;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer pause{io};
  std::uint16_t port = 0;
  std::size_t connectionCap = 0;
  // Oldest first.
  std::vector<std::weak_ptr<Connection>> connections;
  std::thread thread;
};

LoopbackServer::LoopbackServer(RequestHandler handler, HeaderScreen screen, ServerLimits limits)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(screen), limits)) {}

LoopbackServer::~LoopbackServer() {
  // Needed before Impl goes: destroying a thread that is still joinable ends the program.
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
#ifdef _WIN32
  impl_->connectionCap = impl_->shared.limits.connections;
#else
  impl_->connectionCap = connectionRoom(impl_->shared.limits.connections,
                                        static_cast<long>(impl_->acceptor.native_handle()));
#endif
  impl_->accept();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

void LoopbackServer::stop() {
  if (!impl_->thread.joinable()) return;
  asio::post(impl_->io, [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->pause.cancel();
    for (const auto& weak : impl_->connections) {
      if (const auto connection = weak.lock()) connection->close();
    }
    // Their sockets go while the io_context they belong to is still there.
    impl_->shared.waitingForBodyTurn.clear();
  });
  impl_->thread.join();
  impl_->io.stop();
}
