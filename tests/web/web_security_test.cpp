// The workbench lets in only the holder of its token, from its own page and address, and
// answers anything else with a proper HTTP error without touching the adapter.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "tests/cli/cli_process.h"
#include "tests/web/workbench_client.h"
#include "web/listen_address.h"

namespace {

// Starts a real workbench process and talks to it over HTTP, comparing status codes, headers and
// error texts with tables of cases. Each fixture test has its own directory, trace file and
// server; inside a test the cases run in order against that one server, so an empty trace at the
// end speaks for all of them. httpExchange sends request text exactly as written, for forms a
// proper client would not send, while web.get and web.post fill in the right Host and token. The
// last group starts the command line itself and checks addresses, ports and exit codes. Header
// names are looked up in lower case, as the client stores them.
std::string headerOf(const HttpAnswer& answer, const std::string& name) {
  const auto found = answer.headers.find(name);
  return found == answer.headers.end() ? "" : found->second;
}

// A workbench on a virtual console whose every register access is traced, so a test can tell
// that nothing reached the adapter.
class GuardedWorkbench : public ::testing::Test {
 protected:
  // The options in the first list go before the web command, and the empty second list is for
  // options after it. The WorkbenchProcess constructor returns only once the server has printed
  // its address, so port, host and token are ready when a test body begins.
  GuardedWorkbench()
      : web({"--sim", dir.file("ram.bin"), "--trace", dir.file("trace.txt")}, {},
            dir.path().string()) {}

  // No register access so far.
  bool adapterUntouched() const { return readFile(dir.file("trace.txt")).empty(); }

  // Must stay declared before web. Members are built in order and destroyed in reverse, so the
  // directory is there before the child starts writing to it and the child is stopped before dir
  // is destroyed.
  TempDir dir;
  WorkbenchProcess web;
};

TEST_F(GuardedWorkbench, EveryApiRequestNeedsTheToken) {
  struct Case {
    const char* method;
    const char* path;
    std::string token;
    int status;
  };
  // Besides no token and a wrong one, the table tries the first 31 digits of the real token and
  // the real token with a digit added, which a comparison of prefixes would let through. The
  // unknown path gives 401 and not 404, so without the token an answer does not tell which paths
  // exist. The last case shows that the same request form works with the right token.
  const Case cases[] = {
      {"GET", "/api/v1/state", "", 401},
      {"GET", "/api/v1/state", "0123456789abcdef0123456789abcdef", 401},
      {"GET", "/api/v1/state", web.token().substr(0, 31), 401},
      {"GET", "/api/v1/state", web.token() + "0", 401},
      {"POST", "/api/v1/adapter/check", "", 401},
      {"POST", "/api/v1/memory/read", "", 401},
      {"GET", "/api/v1/no-such-path", "", 401},
      {"GET", "/api/v1/state", web.token(), 200},
  };
  for (const Case& c : cases) {
    // The POST cases carry a body that memory/read could use, so that its 401 comes from the
    // missing token and not from a malformed request.
    const std::string body =
        std::string(c.method) == "POST" ? "{\"address\":\"801F0000\",\"length\":\"10\"}" : "";
    const HttpAnswer answer =
        httpExchange(web.port(), requestText(c.method, c.path, web.host(), c.token, body));
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << " token '" << c.token << "'";
  }
  EXPECT_EQ(web.token().size(), 32u);  // 128 bits in hex
  // Holds although the last case was answered with 200: reading the state makes no register
  // access.
  EXPECT_TRUE(adapterUntouched());
}

TEST_F(GuardedWorkbench, EachStartHasAFreshToken) {
  const TempDir other;
  // The second server runs beside the fixture's and needs a directory of its own, because the
  // client writes to fixed names, web.out and web.err, in the directory it is given.
  const WorkbenchProcess second({"--sim", other.file("ram.bin")}, {}, other.path().string());
  EXPECT_NE(second.token(), web.token());
}

TEST_F(GuardedWorkbench, HostHeaderMustNameTheListeningAddress) {
  const std::string port = std::to_string(web.port());
  struct Case {
    std::string host;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LOCALHOST:" + port, 200},
      {"evil.example:" + port, 403},
      {"evil.example", 403},
      {"127.0.0.1", 403},
      {"127.0.0.1:1" + port, 403},
      {"localhost.evil.example:" + port, 403},
      {"", 403},
  };
  for (const Case& c : cases) {
    // The page needs no token but must pass the same Host check as the API. The right token is
    // sent with both paths, which leaves the Host as the only possible reason for a refusal.
    for (const char* path : {"/", "/api/v1/state"}) {
      const HttpAnswer answer =
          httpExchange(web.port(), requestText("GET", path, c.host, web.token()));
      EXPECT_EQ(answer.status, c.status) << "Host '" << c.host << "' " << path;
    }
  }
  // No Host header at all.
  const HttpAnswer none = httpExchange(
      web.port(), "GET /api/v1/state HTTP/1.1\r\nX-Zekucode-Token: " + web.token() + "\r\n\r\n");
  EXPECT_EQ(none.status, 403);
}

TEST_F(GuardedWorkbench, ASecondHostHeaderIsMalformedWhicheverComesFirst) {
  const std::string own = "Host: " + web.host() + "\r\n";
  const std::string other = "Host: evil.example\r\n";
  // Two equal headers are refused like two different ones, so it is the count that matters and not
  // whether the values agree. Trying both orders shows that the answer does not depend on which
  // header the server reads first.
  for (const std::string& hosts : {own + other, other + own, own + own}) {
    const HttpAnswer answer =
        httpExchange(web.port(), "GET /api/v1/state HTTP/1.1\r\n" + hosts +
                                     "X-Zekucode-Token: " + web.token() + "\r\n\r\n");
    EXPECT_EQ(answer.status, 400) << hosts;
    // The answer must also announce the end of the connection, so that nothing sent after a
    // malformed head is taken as a further request.
    EXPECT_EQ(headerOf(answer, "connection"), "close") << hosts;
  }
}

TEST_F(GuardedWorkbench, ADownloadNameKeepsNoPathAndNoControlCharacters) {
  struct Case {
    const char* name;  // as the query gives it
    const char* disposition;
  };
  // Slash, backslash, quote, DEL and control characters each become an underscore in the plain
  // name, and so does each byte outside ASCII: three kana of three bytes each and a slash give ten
  // underscores before the 1. Only names with such bytes also get filename*, which keeps the
  // characters in percent form. There the slash is still replaced, but the quote stays as %22,
  // since it cannot end the value in that form.
  const Case cases[] = {
      {"game.cht", "attachment; filename=\"game.cod\""},
      {"..%2F..%2Fetc%2Fpasswd.txt", "attachment; filename=\".._.._etc_passwd.cod\""},
      {"a%5Cb%22c%7Fd%01.txt", "attachment; filename=\"a_b_c_d_.cod\""},
      {"%E3%82%B2%E3%83%BC%E3%83%A0%2F1.txt",
       "attachment; filename=\"__________1.cod\"; "
       "filename*=UTF-8''%E3%82%B2%E3%83%BC%E3%83%A0_1.cod"},
      {"caf%C3%A9%20%22x%22.txt",
       "attachment; filename=\"caf__ _x_.cod\"; filename*=UTF-8''caf%C3%A9%20%22x%22.cod"},
  };
  for (const Case& c : cases) {
    // Opening the codes sets the name that the download below reports. The assertion ends the test
    // if an open fails, as the next check would otherwise compare the name left by the case
    // before. The name goes into the query undecoded.
    ASSERT_EQ(web.post(std::string("/api/v1/codes/open?name=") + c.name, "801F1234 0001\r\n",
                       "application/octet-stream")
                  .status,
              200)
        << c.name;
    // The extension follows the format asked for and not the opened name: .cht and .txt both come
    // back as .cod.
    const HttpAnswer file = web.get("/api/v1/codes/file?format=code");
    EXPECT_EQ(headerOf(file, "content-disposition"), c.disposition) << c.name;
  }
}

TEST_F(GuardedWorkbench, StateChangesOnlyFromTheOwnPage) {
  const std::string port = std::to_string(web.port());
  struct Case {
    std::string origin;
    int status;
  };
  // Scheme, host and port must all match. The second case begins with the full right origin and
  // goes on with another domain, so a comparison of prefixes would accept it; https on the right
  // address and port is refused too. Both loopback names are accepted, and 202 says that the read
  // was taken on as a run.
  const Case cases[] = {
      {"http://evil.example", 403},
      {"http://127.0.0.1:" + port + ".evil.example", 403},
      {"https://127.0.0.1:" + port, 403},
      {"http://127.0.0.1:1", 403},
      {"null", 403},
      {"http://127.0.0.1:" + port, 202},
      {"http://localhost:" + port, 202},
  };
  const std::string body = R"({"address":"801F0000","length":"10"})";
  for (const Case& c : cases) {
    const HttpAnswer answer =
        httpExchange(web.port(), requestText("POST", "/api/v1/memory/read", web.host(), web.token(),
                                             body, "Origin: " + c.origin + "\r\n"));
    EXPECT_EQ(answer.status, c.status) << "Origin '" << c.origin << "'";
    // The refused origins must stay ahead of the accepted ones in the table. Once an accepted read
    // has run, the trace is no longer empty and this check would fail for any refusal after it.
    if (c.status == 403) {
      EXPECT_TRUE(adapterUntouched()) << c.origin;
    }
  }
}

TEST_F(GuardedWorkbench, SendsNoCorsHeaderAndTheSecurityHeaders) {
  // The requests take different ways through the server: the page, an API call with a foreign
  // Origin, a browser's preflight and a call without a token. The headers are expected on each
  // answer, whatever its status.
  const std::vector<std::string> requests = {
      requestText("GET", "/", web.host(), ""),
      requestText("GET", "/api/v1/state", web.host(), web.token(), "",
                  "Origin: http://evil.example\r\n"),
      requestText("OPTIONS", "/api/v1/memory/write", web.host(), "", "",
                  "Origin: http://evil.example\r\nAccess-Control-Request-Method: POST\r\n"
                  "Access-Control-Request-Headers: x-zekucode-token\r\n"),
      requestText("POST", "/api/v1/adapter/check", web.host(), "", ""),
  };
  for (const std::string& request : requests) {
    const HttpAnswer answer = httpExchange(web.port(), request);
    // Without this, an exchange that got no answer would have no headers, and the loop below would
    // pass with nothing to look at.
    ASSERT_NE(answer.status, 0) << request;
    for (const auto& [name, value] : answer.headers) {
      // Searching from position 0 only makes this a test for the prefix. As long as none of these
      // headers is sent, a browser keeps the answers from pages of other origins and does not send
      // their requests that need a preflight.
      EXPECT_NE(name.rfind("access-control-", 0), 0u) << name << " in answer to " << request;
    }
    EXPECT_NE(headerOf(answer, "content-security-policy").find("default-src 'self'"),
              std::string::npos);
    EXPECT_EQ(headerOf(answer, "x-content-type-options"), "nosniff");
  }
  EXPECT_TRUE(adapterUntouched());
}

TEST_F(GuardedWorkbench, BodiesOverTheLimitAre413AndATwoMebibyteUploadFits) {
  // 2,097,152 bytes, enough to fill the console's memory from 80000000 to its end, which is why
  // the whole of ram.bin can be compared with the image below.
  const std::string image(2u << 20, '\x5A');
  const HttpAnswer fits =
      web.post("/api/v1/memory/upload?address=80000000", image, "application/octet-stream");
  ASSERT_EQ(fits.status, 202) << fits.body;
  const auto id = nlohmann::json::parse(fits.body)["id"].get<std::uint64_t>();
  // The 202 only says that the upload was accepted. The image file may be compared only after the
  // run has ended.
  EXPECT_EQ(web.waitForRun(id)["state"], "done");
  EXPECT_EQ(readFile(dir.file("ram.bin")), image);

  // 2,097,152 + 65,536 + 1 = 2,162,689 bytes. The upload above must pass and this one must not, so
  // the server's limit has to lie between the two sizes.
  const std::string tooLarge((2u << 20) + (64u << 10) + 1, '\0');
  const HttpAnswer refused =
      web.post("/api/v1/memory/upload?address=80000000", tooLarge, "application/octet-stream");
  EXPECT_EQ(refused.status, 413);
  // Only a header that announces the size: refused before the body comes.
  const HttpAnswer announced =
      httpExchange(web.port(), "POST /api/v1/memory/write HTTP/1.1\r\nHost: " + web.host() +
                                   "\r\nX-Zekucode-Token: " + web.token() +
                                   "\r\nContent-Length: 999999999\r\n\r\n{");
  // One body byte is sent of the 999,999,999 announced. A server that waited for the rest would
  // leave the client without a status.
  EXPECT_EQ(announced.status, 413);
}

TEST_F(GuardedWorkbench, MalformedBodiesAndFieldsAre400WithAMessageAndNothingRuns) {
  struct Case {
    const char* path;
    const char* body;
    const char* message;
  };
  // Some values sit right at a limit. From 801FFFF0 to the end at 801FFFFF there are 16 bytes, too
  // few for a length of 20; at 801FFFFF one byte is left for an upload of two; 256 is one more
  // than 8 bits hold. In the last case the raw string leaves the escape to the JSON parser, which
  // makes it a NUL between 37 and 8, so the C string in the table is not cut short.
  const Case cases[] = {
      {"/api/v1/memory/read", "", "not a JSON object"},
      {"/api/v1/memory/read", "{", "not a JSON object"},
      {"/api/v1/memory/read", "[1,2]", "not a JSON object"},
      {"/api/v1/memory/read", R"({"address":"801F0000"})", "length: missing"},
      {"/api/v1/memory/read", R"({"address":true,"length":"10"})", "address: must be a string"},
      {"/api/v1/memory/read", R"({"address":"80x","length":"10"})",
       "memory read: ADDRESS '80x' is not a hexadecimal number"},
      {"/api/v1/memory/read", R"({"address":"801FFFF0","length":"20"})",
       "runs past the end of console memory"},
      {"/api/v1/memory/read", R"({"address":"801F0000","length":"0"})",
       "LENGTH must be at least 1"},
      {"/api/v1/memory/write", R"({"address":"801F0000","bytes":"1"})", "even number of hex"},
      {"/api/v1/memory/write", R"({"address":"801F0000","bytes":"zz"})", "'zz' is not a hex byte"},
      {"/api/v1/memory/write", R"({"address":"901F0000","bytes":"00"})",
       "lies outside console memory"},
      {"/api/v1/memory/upload", "x", "ADDRESS: missing"},
      {"/api/v1/memory/upload?address=801FFFFF", "xy",
       "to the end of memory at 801FFFFF there are 1"},
      {"/api/v1/search/new", R"({"size":"12"})", "is not 8, 16 or 32"},
      {"/api/v1/search/next", R"({"test":"bigger"})", "unknown TEST 'bigger'"},
      {"/api/v1/search/new", R"({"test":"dec"})", "compares with an earlier scan"},
      {"/api/v1/search/new", R"({"test":"eq"})", "eq needs a VALUE"},
      {"/api/v1/search/new", R"({"test":"eq","value":"256"})", "does not fit 8"},
      {"/api/v1/search/new", R"({"value":"3"})", "a VALUE needs a TEST"},
      {"/api/v1/search/next", R"({"test":"eq"})", "eq needs a VALUE"},
      {"/api/v1/search/next", R"({"test":"dec","value":"3"})", "dec takes no VALUE"},
      {"/api/v1/search/next", R"({"test":"dec","vs":"last"})", "is not previous or first"},
      {"/api/v1/adapter", R"({"port":"zz"})", "is not a hexadecimal port address"},
      {"/api/v1/adapter", R"({"port":"37\u00008"})", "NUL"},
  };
  for (const Case& c : cases) {
    const HttpAnswer answer = web.post(c.path, c.body);
    EXPECT_EQ(answer.status, 400) << c.path << " " << c.body;
    // With exceptions turned off, a reply that is not JSON becomes a discarded value, and the
    // assertion below can then show the raw answer.
    const auto reply = nlohmann::json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << answer.raw;
    EXPECT_NE(reply.value("error", "").find(c.message), std::string::npos)
        << c.body << " -> " << reply.value("error", "");
  }
  EXPECT_TRUE(adapterUntouched());
  // Stronger than the empty trace alone: a run that was queued or failed early might not have made
  // a register access yet.
  EXPECT_EQ(web.get("/api/v1/runs/current").body, "null");
}

TEST_F(GuardedWorkbench, ServesOnlyTheEmbeddedFiles) {
  // Paths are matched exactly, letter case and a trailing slash included. The percent forms of
  // dots, slash and NUL must not turn into a way out of the embedded set or into a shorter name
  // that matches. /web.out names a file that really exists in the test directory and still gives
  // 404.
  const char* const refused[] = {
      "/../CMakeLists.txt", "/..%2fCMakeLists.txt", "/%2e%2e/%2e%2e/etc/passwd",
      "/etc/passwd",        "//etc/passwd",         "/app.js/",
      "/page/app.js",       "/web/page/app.js",     "/ram.bin",
      "/web.out",           "/index.html%00",       "/APP.JS",
  };
  for (const char* path : refused) {
    EXPECT_EQ(httpExchange(web.port(), requestText("GET", path, web.host(), "")).status, 404)
        << path;
  }
  // These need no token, as the page has to load first, and a query after the name does not change
  // which file is served.
  for (const char* path : {"/", "/index.html", "/app.js", "/workbench.css", "/app.js?x=1"}) {
    EXPECT_EQ(httpExchange(web.port(), requestText("GET", path, web.host(), "")).status, 200)
        << path;
  }
  const HttpAnswer post =
      httpExchange(web.port(), requestText("POST", "/index.html", web.host(), ""));
  // The path is known but takes no POST, so the answer is 405 and not 404.
  EXPECT_EQ(post.status, 405);
  const HttpAnswer target = httpExchange(
      web.port(), "GET http://evil.example/ HTTP/1.1\r\nHost: " + web.host() + "\r\n\r\n");
  // The Host header is right here, so the refusal is for the full URL in the request line.
  EXPECT_EQ(target.status, 400);
}

TEST_F(GuardedWorkbench, MalformedRequestsGetAnHttpErrorAndTheServerGoesOn) {
  const std::string host = "Host: " + web.host() + "\r\n";
  // The request with a NUL in its path needs its length given, 5 + 1 + 9 + 2 = 17 bytes, because a
  // plain C string would end after "GET /". The two lengths 3 and 4 disagree about where the body
  // ends.
  const std::vector<std::string> requests = {
      "GARBAGE\r\n\r\n",
      "GET\r\n\r\n",
      "GET / HTTP/9.9\r\n" + host + "\r\n",
      "GET / HTTP/1.1\r\n" + host + "no colon here\r\n\r\n",
      "GET / HTTP/1.1\r\n" + host + "X: " + std::string(20000, 'a') + "\r\n\r\n",
      "POST /api/v1/memory/read HTTP/1.1\r\n" + host +
          "Transfer-Encoding: chunked\r\n\r\nzz\r\n\r\n",
      "POST /api/v1/memory/read HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n",
      "POST /api/v1/memory/read HTTP/1.1\r\n" + host +
          "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
      std::string("GET /\0 HTTP/1.1\r\n", 17) + host + "\r\n",
      "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",  // a TLS hello
  };
  for (const std::string& request : requests) {
    // The last request has no line end, so an answer to it may come only when the server's own
    // request time runs out. Twenty seconds leave room for that.
    const HttpAnswer answer = httpExchange(web.port(), request, 20);
    EXPECT_GE(answer.status, 400) << request.substr(0, 60);
    EXPECT_LT(answer.status, 500) << request.substr(0, 60);
  }
  // Random bytes after a valid start, and random bytes alone: never a crash, and every answer
  // (when there is one before the time limit) an error status.
  std::mt19937 random(22);
  // The fixed seed makes the same 60 requests each time, so the number in a failure message is
  // enough to find the request again. Even turns put 0 to 299 bytes of noise after a valid request
  // line, odd turns send the noise alone.
  for (int i = 0; i < 60; ++i) {
    std::string noise(static_cast<std::size_t>(random() % 300), '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256);
    const std::string request =
        (i % 2 == 0 ? "POST /api/v1/search/new HTTP/1.1\r\n" : "") + noise + "\r\n\r\n";
    const HttpAnswer answer = httpExchange(web.port(), request, 1);
    if (answer.status != 0) {
      EXPECT_GE(answer.status, 400) << i;
    }
  }
  EXPECT_EQ(web.get("/api/v1/state").status, 200);
  EXPECT_TRUE(adapterUntouched());
}

TEST_F(GuardedWorkbench, AClientGoneMidRequestStartsNothing) {
  const std::string body = R"({"address":"801F0000","bytes":"0102030405"})";
  // Content-Length is worked out from the full body, so the server can tell that the cut request
  // below is one byte short.
  const std::string whole =
      requestText("POST", "/api/v1/memory/write", web.host(), web.token(), body);
  // Everything but the body's last byte, then the connection is closed.
  httpExchange(web.port(), whole.substr(0, whole.size() - 1), 0.3);
  // The server may notice the closed connection a little later. Without the pause the checks below
  // could pass before a wrongly started run had shown up.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(web.get("/api/v1/runs/current").body, "null");
  // A run that had already ended might no longer be the current one, so the first run number is
  // asked for as well.
  EXPECT_EQ(web.get("/api/v1/runs/1").status, 404);
  EXPECT_TRUE(adapterUntouched());
}

TEST_F(GuardedWorkbench, ASlowClientIsCutOffAndOthersAreServedMeanwhile) {
  const auto began = std::chrono::steady_clock::now();
  // Half a request line, then nothing: the server closes it after its request time.
  std::thread slow([&] { httpExchange(web.port(), "GET /api/v1/sta", 40); });
  // Gives the slow connection time to be in place. A server that handled one connection at a time
  // would then leave the next request waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(web.get("/api/v1/state").status, 200);
  slow.join();
  const auto waited = std::chrono::steady_clock::now() - began;
  // The slow client itself would give up only after 40 seconds, so less than 30 means that the
  // server closed the connection. The lower bound shows that a client is given at least ten
  // seconds to send its request.
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_GE(waited, std::chrono::seconds(10));
}

TEST(WorkbenchListen, AnAddressOffTheLoopbackIsSaidToBeReachableByOthers) {
  TempDir dir;
  // Started directly and not through WorkbenchProcess, since the address, the warning and the exit
  // code are what is checked. Port 0 lets the system choose a free port.
  const pid_t child =
      startCli({"--sim", dir.file("ram.bin"), "web", "--no-browser", "--listen", "0.0.0.0:0"},
               dir.file("out"), dir.file("err"));
  ASSERT_TRUE(waitUntil([&] { return readFile(dir.file("out")).find('\n') != std::string::npos; },
                        std::chrono::seconds(30)));
  ::kill(child, SIGTERM);
  // A SIGTERM is an orderly end with exit code 0. Waiting for it also means that the error output
  // is complete when it is read below.
  EXPECT_EQ(waitForExit(child, std::chrono::seconds(30)), 0);
  EXPECT_NE(readFile(dir.file("err"))
                .find("anyone on that network who gets the token can write "
                      "the console's memory"),
            std::string::npos)
      << readFile(dir.file("err"));
  EXPECT_EQ(readFile(dir.file("out")).rfind("http://0.0.0.0:", 0), 0u);
}

TEST(WorkbenchListen, TheDesktopEntryStartsIt) {
  // The entry's command line, with what keeps a test from opening a browser and from taking
  // the default port of a workbench the user may have running.
  std::istringstream entry(readFile(ZEKUCODE_WORKBENCH_DESKTOP_ENTRY));
  std::vector<std::string> exec;
  bool terminal = false;
  for (std::string line; std::getline(entry, line);) {
    if (line.rfind("Exec=", 0) == 0) {
      std::istringstream words(line.substr(5));
      for (std::string word; words >> word;) exec.push_back(word);
    }
    terminal = terminal || line == "Terminal=true";
  }
  // Guards the two index accesses below. Splitting at white space is enough as long as the entry
  // is a program and one plain word.
  ASSERT_EQ(exec.size(), 2u);
  EXPECT_EQ(exec[0], "zekucode-cli");
  EXPECT_TRUE(terminal) << "the address and Ctrl-C need a terminal";
  TempDir dir;
  const WorkbenchProcess web({"--sim", dir.file("ram.bin")}, {}, dir.path().string());
  EXPECT_EQ(httpExchange(web.port(), requestText("GET", "/", web.host(), "")).status, 200);
  // The same words as the entry, before the test's own options.
  const CliRun help = runCli({exec[1], "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("--no-browser"), std::string::npos);
}

TEST(WorkbenchListen, BadListenTextsAreUsageErrors) {
  TempDir dir;
  // Only numeric addresses are taken, so even localhost is refused. The others are one above the
  // highest port, an empty port, three address parts instead of four, a bracket left open, letters
  // that are no IPv6 address and a letter after the port.
  for (const char* text : {"localhost:80", "127.0.0.1:65536", "127.0.0.1:", "1.2.3:80", "[::1",
                           "[zz]:80", "127.0.0.1:8x"}) {
    const CliRun run = runCli({"--sim", dir.file("ram.bin"), "web", "--listen", text});
    // 64 marks wrong usage and differs from the 74 expected when a well-formed address cannot be
    // listened on.
    EXPECT_EQ(run.exitStatus, 64) << text;
    EXPECT_NE(run.err.find("--listen"), std::string::npos) << run.err;
  }
}

TEST(WorkbenchListen, TakesTheNextPortWhenTheDefaultIsTakenAndGivesItBackAtTheEnd) {
  TempDir dir;
  // Started without a port: the default one or the next free one up.
  auto start = [&](const std::string& name, const std::string& listen) {
    return startCli({"--sim", dir.file(name + ".bin"), "web", "--no-browser", "--listen", listen},
                    dir.file(name + ".out"), dir.file(name + ".err"));
  };
  auto portOf = [&](const std::string& name) {
    if (!waitUntil(
            [&] { return readFile(dir.file(name + ".out")).find('\n') != std::string::npos; },
            std::chrono::seconds(30))) {
      // Below any real port, so a server that printed no address fails the comparison made with
      // its port.
      return -1;
    }
    const std::string url = readFile(dir.file(name + ".out"));
    // The port follows the last colon, and stoi stops at the first character that is not a digit,
    // so the rest of the address does no harm.
    return std::stoi(url.substr(url.rfind(':') + 1));
  };
  const pid_t first = start("first", "127.0.0.1");
  const int firstPort = portOf("first");
  // Not an exact match, because another program on the machine may hold the default port already.
  // The first server must also have printed its address before the second starts, or the two would
  // race for the same port.
  ASSERT_GE(firstPort, kDefaultWorkbenchPort) << readFile(dir.file("first.err"));
  const pid_t second = start("second", "127.0.0.1");
  const int secondPort = portOf("second");
  EXPECT_GT(secondPort, firstPort) << readFile(dir.file("second.err"));
  // The way up from the default is expected to find a free port in fewer than 20 steps.
  EXPECT_LT(secondPort, kDefaultWorkbenchPort + 20);
  // A port given exactly is that port or nothing.
  const CliRun taken = runCli({"--sim", dir.file("c.bin"), "web", "--no-browser", "--listen",
                               "127.0.0.1:" + std::to_string(firstPort)});
  EXPECT_EQ(taken.exitStatus, 74);
  EXPECT_NE(taken.err.find("cannot listen"), std::string::npos) << taken.err;
  // Ended, the first gives its port back at once.
  ::kill(first, SIGTERM);
  EXPECT_EQ(waitForExit(first, std::chrono::seconds(30)), 0);
  const pid_t again = start("again", "127.0.0.1:" + std::to_string(firstPort));
  // An exact port was asked for, so the server cannot move on to the next one: it either gets this
  // port back or fails.
  EXPECT_EQ(portOf("again"), firstPort) << readFile(dir.file("again.err"));
  for (const pid_t child : {second, again}) {
    ::kill(child, SIGTERM);
    EXPECT_EQ(waitForExit(child, std::chrono::seconds(30)), 0);
  }
}

}  // namespace
