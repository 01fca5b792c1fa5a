// Direct port access: the in/out instructions sit in two tiny assembler routines, so that a
// vectored exception handler can tell their faults from any other and step over them.
#include "platform/win32/direct_port.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <utility>

// The routines: cdecl, the address zero-extended from the stack. The labels on the two
// instructions let the handler recognise exactly these, and nothing else, as port accesses.
extern "C" std::uint8_t zekucodePortIn(std::uint16_t address) __asm__("zekucode_port_in");
extern "C" void zekucodePortOut(std::uint16_t address,
                                std::uint8_t value) __asm__("zekucode_port_out");
extern "C" const unsigned char zekucodeInInstruction[] __asm__("zekucode_in_instruction");
extern "C" const unsigned char zekucodeOutInstruction[] __asm__("zekucode_out_instruction");

asm(R"(
    .text
    .globl zekucode_port_in
    .globl zekucode_port_out
    .globl zekucode_in_instruction
    .globl zekucode_out_instruction
zekucode_port_in:
    movzwl 4(%esp), %edx
zekucode_in_instruction:
    inb %dx, %al
    movzbl %al, %eax
    ret
zekucode_port_out:
    movzwl 4(%esp), %edx
    movzbl 8(%esp), %eax
zekucode_out_instruction:
    outb %al, %dx
    ret
)");

namespace {

constexpr DWORD kIoInstructionLength = 1;  // "in al, dx" is 0xEC, "out dx, al" is 0xEE

std::atomic<std::uint32_t> faultCount{0};
std::atomic<bool> giveIoStepTaken{false};

// Without I/O rights, NT raises a privileged-instruction exception for in/out; some systems
// report an access violation instead. Either way the instruction did nothing.
LONG CALLBACK stepOverFaultedPortAccess(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_PRIV_INSTRUCTION && code != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  CONTEXT* context = exception->ContextRecord;
  const auto at = reinterpret_cast<const unsigned char*>(context->Eip);
  if (at == zekucodeInInstruction) {
    context->Eax |= 0xFF;
  } else if (at != zekucodeOutInstruction) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  context->Eip += kIoInstructionLength;
  faultCount.fetch_add(1);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void installFaultHandlerOnce() {
  static const PVOID handler = AddVectoredExceptionHandler(1, stepOverFaultedPortAccess);
  (void)handler;
}

}  // namespace

void openAndCloseGiveIoDevice() {
  HANDLE device = CreateFileA("\\\\.\\giveio", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  CloseHandle(device);
  giveIoStepTaken.store(true);
}

bool giveIoDeviceOpened() {
  return giveIoStepTaken.load();
}

DirectPort::DirectPort(std::string waysTriedBefore) : waysTriedBefore_(std::move(waysTriedBefore)) {
  installFaultHandlerOnce();
}

bool DirectPort::claim(std::uint16_t dataAddress) {
  if (dataAddress != 0 && dataAddress == grantedAddress_) return true;
  const std::uint32_t faultsBefore = faultCount.load();
  zekucodePortIn(static_cast<std::uint16_t>(dataAddress + 1));
  if (faultCount.load() != faultsBefore) {
    char reason[80];
    std::snprintf(reason, sizeof reason, "GiveIO: the port instructions fault at %04Xh",
                  dataAddress);
    failureReason_ = waysTriedBefore_.empty() ? reason : waysTriedBefore_ + "; " + reason;
    grantedAddress_ = 0;
    return false;
  }
  grantedAddress_ = dataAddress;
  failureReason_.clear();
  return true;
}

std::uint8_t DirectPort::readByte(std::uint16_t address) {
  return zekucodePortIn(address);
}

void DirectPort::writeByte(std::uint16_t address, std::uint8_t value) {
  zekucodePortOut(address, value);
}

std::uint32_t DirectPort::faultedAccesses() {
  return faultCount.load();
}
