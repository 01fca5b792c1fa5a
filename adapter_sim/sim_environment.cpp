// The -sim programs' virtual adapter, set up once at start from two environment variables.
#include <cstdlib>
#include <string>

#include "adapter_sim/virtual_adapter.h"

// Builds the virtual adapter at port 0x378 from the environment, or returns null with an error
// that begins with the name of the variable at fault.
std::unique_ptr<VirtualAdapter> makeVirtualAdapterFromEnvironment(std::string& error) {
  SimFault fault;
  const char* faultName = std::getenv("ZEKUCODE_SIM_FAULT");
  if (!parseSimFault(faultName, fault, error)) {
    error = "ZEKUCODE_SIM_FAULT: " + error;
    return nullptr;
  }
  SimGame game;
  const char* gameText = std::getenv(kSimGameVariable);
  if (!parseSimGame(gameText, game, error)) {
    error = std::string(kSimGameVariable) + ": " + error;
    return nullptr;
  }
  // Attaching can create the image file, so both texts are parsed first: a bad one leaves no new
  // file behind.
  auto adapter = std::make_unique<VirtualAdapter>(0x378);
  const char* memoryFile = std::getenv("ZEKUCODE_SIM_RAM");
  if (memoryFile != nullptr && *memoryFile != '\0' &&
      !adapter->attachMemoryFile(memoryFile, error)) {
    error = "ZEKUCODE_SIM_RAM=" + std::string(memoryFile) + ": " + error;
    return nullptr;
  }
  adapter->setFault(fault);
  adapter->setGame(game);
  return adapter;
}
