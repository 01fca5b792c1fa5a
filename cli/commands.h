// The commands of zekucode-cli. Each returns the process's exit status.
#pragma once

#include "cli/adapter_session.h"
#include "cli/cli_options.h"

int runParseCommand(const CliOptions& options);
int runSetCommand(const CliOptions& options, AdapterSession& session);
int runCheckCommand(const CliOptions& options, AdapterSession& session);
int runDumpCommand(const CliOptions& options, AdapterSession& session);
