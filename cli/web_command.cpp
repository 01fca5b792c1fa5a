// web: the workbench, a page this program serves on the loopback for finding, watching and
// changing console memory from a browser, until SIGINT or SIGTERM between conversations.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/adapter_session.h"
#include "cli/cli_command.h"
#include "cli/cli_messages.h"
#include "cli/stop_request.h"
#include "web/browser_launch.h"
#include "web/listen_address.h"
#include "web/loopback_server.h"
#include "web/request_guard.h"
#include "web/session_token.h"
#include "web/workbench.h"

namespace {

// Serves the workbench through a loopback server while the calling thread only waits for a stop.
// The order in runWeb matters: the port is bound first, the port really obtained goes into the
// shared setting, the workbench is made from that setting, and only then does the server start.
// The server's two callbacks, one for headers and one for requests, reach the setting, the
// workbench and the launch page by reference. On the way out the server stops before the workbench
// it calls.
enum WebOptionId { kListen, kNoBrowser, kSession };

const OptionSpec kWebOptions[] = {
    {"listen", '\0', "ADDRESS:PORT", kListen,
     "listen there (default 127.0.0.1:8378 or the next free port; :0 any free port)"},
    {"no-browser", '\0', nullptr, kNoBrowser, "print the address only; open no browser"},
    {"session", '\0', "FILE", kSession, "the search session file (default zekucode.search)"},
};

struct WebArguments {
  ListenAddress listen;
  bool openBrowser = true;
  const char* sessionPath = "zekucode.search";
};

int runWeb(const WebArguments& web, CommandContext& context) {
  // Before any thread starts, so that every thread leaves the stop signals to this one.
  catchStopSignals();
  std::string error;
  WorkbenchSetting setting;
  if (!makeSessionToken(setting.guard.token, error)) {
    message("web: %s", error.c_str());
    return kExitIoError;
  }
  setting.guard.listenHost = web.listen.host;
  setting.portText = context.options.portText;
  setting.virtualAdapter = context.options.simMemoryFile != nullptr;
  if (setting.virtualAdapter) setting.memoryFile = context.options.simMemoryFile;
  setting.sessionPath = web.sessionPath;
  setting.console = &context.session->console;

  // Empty until the port is known, yet declared before the server, whose handler refers to it.
  // Locals are destroyed in reverse order, so the server goes first; the handler must not run
  // before the workbench is made below.
  std::unique_ptr<Workbench> workbench;
  LaunchPage launchPage;
  LoopbackServer server(
      [&workbench](const HttpRequestView& request) { return workbench->handle(request); },
      [&](const HttpRequestView& headers) {
        HeaderVerdict verdict = screenHeaders(headers, setting.guard);
        // The page has loaded: the file that led to it has done its work.
        if (verdict.holdsToken) launchPage.remove();
        return verdict;
      },
      ServerLimits{});
  // Another port may be tried only when the user named none; a port given with --listen is taken
  // or the command fails.
  if (!server.listen(web.listen.host, web.listen.port, !web.listen.portGiven, error)) {
    message("web: %s", error.c_str());
    return kExitIoError;
  }
  // With port 0 the system chooses, so the number has to come from the server and not from
  // web.listen. The header callback refers to setting and so sees this value too.
  setting.guard.port = server.port();
  workbench = std::make_unique<Workbench>(setting);
  if (!isLoopbackHost(web.listen.host)) {
    message(
        "web: warning: listening on %s, not on the loopback: anyone on that network who gets "
        "the token can write the console's memory",
        web.listen.host.c_str());
  }
  server.start();

  // The token stands after the #, in the part of a URL that browsers keep to themselves and do not
  // send in the request.
  const std::string url =
      "http://" + authorityText(web.listen.host, server.port()) + "/#token=" + setting.guard.token;
  std::printf("%s\n", url.c_str());
  // The program now waits for hours, and output to a pipe would sit in the buffer meanwhile.
  std::fflush(stdout);
  message("web: the workbench answers at that address; Ctrl-C ends it");
  // The browser is tried only if the launch page could be written. Either failure leaves its
  // reason in error and is not fatal, as the address has been printed.
  if (web.openBrowser &&
      !(launchPage.write(url, error) && openInBrowser(launchPage.path(), error))) {
    launchPage.remove();
    message("web: %s; open the address by hand", error.c_str());
  }

  // The hour is no limit: a deadline that passes gives false and starts the next wait, and only a
  // stop ends the loop.
  while (!waitForStopOrDeadline(std::chrono::steady_clock::now() + std::chrono::hours(1))) {
  }
  // No new request is taken; a run that is going stops between block conversations.
  server.stop();
  // Covers a page that no browser ever loaded. The header callback may have removed it already, so
  // remove has to bear repeated calls.
  launchPage.remove();
  workbench->stop();
  message("web: stopped by %s", stopSignalName());
  return kExitOk;
}

bool readWeb(const ReadArguments& arguments, CommandReading& reading, std::string& error) {
  if (!expectOperands("web", arguments, 0, "", error)) return false;
  WebArguments web;
  for (const ReadOption& option : arguments.options) {
    switch (option.id) {
      case kListen:
        if (!readListenAddress(option.value, web.listen, error)) {
          error = "web: " + error;
          return false;
        }
        break;
      case kNoBrowser:
        web.openBrowser = false;
        break;
      case kSession:
        web.sessionPath = option.value;
        break;
      default:
        break;
    }
  }
  reading.run = [web](CommandContext& context) { return runWeb(web, context); };
  // The path is listed even without --session, since the run then uses the default file.
  reading.outputs.push_back({"the search session", web.sessionPath});
  return true;
}

}  // namespace

extern const CliCommand kWebCommand = {
    .name = "web",
    .operands = "[--listen ADDRESS:PORT] [--no-browser]",
    .summary =
        "the workbench: a page on the loopback to find, watch and change memory\n"
        "(prints its address with a fresh token; Ctrl-C ends it)",
    .options = kWebOptions,
    .usesAdapter = true,
    .read = readWeb,
};
