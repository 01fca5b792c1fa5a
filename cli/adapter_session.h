// The device the link talks to for one run of zekucode-cli: the virtual adapter or the
// platform's port access, behind the observing wrapper, and the trace file.
#pragma once

#include <cstdio>
#include <memory>
#include <span>

#include "adapter_sim/virtual_adapter.h"
#include "cli/cli_command.h"
#include "cli/observed_port.h"

struct AdapterSession {
  std::unique_ptr<PortDevice> device;
  std::unique_ptr<ObservedPort> port;
  const VirtualAdapter* simulator = nullptr;  // set with --sim
  std::FILE* trace = nullptr;
  const char* traceName = nullptr;
};

// Opens the trace file, makes the device, installs the wrapper with usePortDevice, and puts
// the port text into appState.portText and appState.portBase. The trace file and the
// command's outputs may not be the --sim memory file (kExitUsage). An exit status: kExitOk,
// or the failure's status after a message.
int openAdapterSession(const GlobalOptions& options, std::span<const OutputFile> outputs,
                       AdapterSession& session);

// With --sim: what the virtual adapter saw, on stderr (for -v).
void reportSimulatorCounts(const AdapterSession& session);

// Flushes and closes the trace; kExitOk, or kExitIoError after a message.
int closeAdapterSession(AdapterSession& session);
