// The adapter's side of the conversation, nibble by nibble. Every byte the PC sends is two
// offers, high nibble first, and the adapter answers each offer as it takes it.
#include "adapter_sim/adapter_protocol.h"

#include "common/app_state.h"

namespace {

constexpr std::uint8_t kProbeNibble = 3;
constexpr std::uint8_t kProbeAnswer = 7;
constexpr std::uint8_t kPreambleHighNibble = 4;
constexpr std::uint8_t kResyncByte = 0x33;
constexpr std::uint8_t kResyncAnswer = 0x67;
constexpr std::uint8_t kPreambleG = 0x47;
constexpr std::uint8_t kAnswerG = 0x67;
constexpr std::uint8_t kRefusedAnswerG = 0x66;
constexpr std::uint8_t kPreambleT = 0x54;
constexpr std::uint8_t kAnswerT = 0x74;
constexpr std::uint8_t kCommandRead = 0x01;
constexpr std::uint8_t kCommandWrite = 0x02;
constexpr std::uint8_t kCommandExit = 0x65;
constexpr std::uint8_t kStatusGameRunning = 0;
constexpr std::uint8_t kStatusNoGame = 1;
// What a lost adapter answers: never the probe's 7, and data that cannot sum right.
constexpr std::uint8_t kJunkAnswer = 0xF;
constexpr std::uint8_t kRefusedData = 0xFF;
constexpr std::uint32_t kHeaderBytes = 8;
constexpr std::uint32_t kTrailerBytes = 8;
constexpr std::uint32_t kUnlimited = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxBlockLength = 65535;
// Header bytes whose high nibble is never 3 or 4 from a sound PC: the address's top byte 0x80,
// its next byte 0x00-0x1F, and the zero high word of the length.
constexpr bool kHeaderHighNibbleKnown[kHeaderBytes] = {true, true, false, false,
                                                       true, true, false, false};

// A 3 or a 4 where a fixed byte belongs is the PC starting over with a probe or "G", after it
// gave up on the frame; any other wrong nibble is a frame the adapter refuses.
bool startsOver(std::uint8_t nibble) {
  return nibble == kProbeNibble || nibble == kPreambleHighNibble;
}

}  // namespace

AdapterProtocol::AdapterProtocol(ConsoleMemory& memory)
    : memory_(memory), written_(kMaxBlockLength) {}

bool AdapterProtocol::takeFault(SimFault::Kind kind) {
  if (fault_.kind != kind || fault_.count == 0) return false;
  if (fault_.count != kUnlimited) --fault_.count;
  return true;
}

int AdapterProtocol::onNibble(std::uint8_t nibble) {
  nibble &= 0x0F;
  if (mode_ == Mode::Broken) return nibble == kProbeNibble ? probe() : kNoAnswer;
  if (!lowNibbleDue_) return onHighNibble(nibble);
  lowNibbleDue_ = false;
  ++conversationBytes_;
  return onLowNibble(static_cast<std::uint8_t>(highNibble_ << 4 | nibble), nibble);
}

// A probe puts the adapter in step: a 3 after it begins the resynchronisation byte, so that a
// PC whose probes met a stale raised line gets 0x76 and then 7 for its 0x33 and follow-up.
int AdapterProtocol::probe() {
  mode_ = Mode::Ready;
  lowNibbleDue_ = false;
  conversationBytes_ = 0;
  return kProbeAnswer;
}

int AdapterProtocol::beginByte(std::uint8_t nibble, Mode mode, std::uint8_t answer) {
  mode_ = mode;
  lowNibbleDue_ = true;
  highNibble_ = nibble;
  answer_ = answer;
  return answer >> 4;
}

int AdapterProtocol::beginEchoByte(std::uint8_t nibble) {
  lowNibbleDue_ = true;
  highNibble_ = nibble;
  return nibble;
}

int AdapterProtocol::startPreamble() {
  modeBeforePreamble_ = mode_ == Mode::Ready ? Mode::Ready : Mode::Idle;
  preambleRefused_ = takeFault(SimFault::Kind::BadPreamble);
  return beginByte(kPreambleHighNibble, Mode::PreambleG,
                   preambleRefused_ ? kRefusedAnswerG : kAnswerG);
}

// The adapter drops the frame it was in and takes the nibble afresh, as it would between
// conversations, so that the PC's next synchronisation finds it.
int AdapterProtocol::framingError(std::uint8_t nibble) {
  ++protocolErrors_;
  mode_ = Mode::Idle;
  lowNibbleDue_ = false;
  if (nibble == kProbeNibble) return probe();
  if (nibble == kPreambleHighNibble) return startPreamble();
  return kJunkAnswer;
}

void AdapterProtocol::reject() {
  if (!rejected_) ++protocolErrors_;
  rejected_ = true;
}

// A frame the adapter cannot serve through no fault of the PC's, such as a memory file that
// cannot be read: refused like a bad frame, without counting against the PC.
void AdapterProtocol::refuse() {
  rejected_ = true;
}

bool AdapterProtocol::expectsMore() const {
  return lowNibbleDue_ || (mode_ != Mode::Idle && mode_ != Mode::Ready && mode_ != Mode::Broken);
}

void AdapterProtocol::timeOut() {
  if (!expectsMore()) return;
  ++protocolErrors_;
  mode_ = Mode::Idle;
  lowNibbleDue_ = false;
}

int AdapterProtocol::onHighNibble(std::uint8_t nibble) {
  if (mode_ == Mode::Idle && nibble == kProbeNibble) {
    if (game_.running()) runSimGameTick(game_, ++gameTicks_, memory_);
    return probe();
  }
  if (fault_.kind == SimFault::Kind::LinkBreak && conversationBytes_ >= fault_.count) {
    mode_ = Mode::Broken;
    return kNoAnswer;
  }
  switch (mode_) {
    case Mode::Idle:
      if (nibble == kPreambleHighNibble) return startPreamble();
      ++protocolErrors_;
      return kJunkAnswer;
    case Mode::Ready:
      if (nibble == kProbeNibble) return beginByte(nibble, Mode::Resync, kResyncAnswer);
      if (nibble == kPreambleHighNibble) return startPreamble();
      return framingError(nibble);
    case Mode::PreambleT:
      if (nibble == kPreambleT >> 4) return beginByte(nibble, Mode::PreambleT, kAnswerT);
      return framingError(nibble);
    case Mode::Command:
      if (nibble == kCommandRead >> 4 || nibble == kCommandExit >> 4) return beginEchoByte(nibble);
      return framingError(nibble);
    case Mode::Header:
      if (kHeaderHighNibbleKnown[index_] && startsOver(nibble)) return framingError(nibble);
      return beginEchoByte(nibble);
    case Mode::Trailer:
      if (startsOver(nibble)) return framingError(nibble);
      return beginEchoByte(nibble);
    case Mode::Data:
      if (command_ == Command::Write) return beginEchoByte(nibble);
      if (startsOver(nibble)) return framingError(nibble);
      answer_ = rejected_ ? kRefusedData : memory_.loadedBytes()[offset_ + index_];
      sum_ = static_cast<std::uint8_t>(sum_ + answer_);
      return beginByte(nibble, Mode::Data, answer_);
    case Mode::Sum: {
      if (startsOver(nibble)) return framingError(nibble);
      if (nibble != 0) reject();
      const bool faulted = takeFault(command_ == Command::Read ? SimFault::Kind::ReadChecksum
                                                               : SimFault::Kind::WriteChecksum);
      wrongSum_ = rejected_ || faulted;
      return beginByte(nibble, Mode::Sum,
                       wrongSum_ ? static_cast<std::uint8_t>(sum_ ^ 0xFF) : sum_);
    }
    case Mode::ExitStatus:
      if (startsOver(nibble)) return framingError(nibble);
      return beginByte(nibble, Mode::ExitStatus,
                       takeFault(SimFault::Kind::NoGame) ? kStatusNoGame : kStatusGameRunning);
    case Mode::PreambleG:
    case Mode::Resync:
    case Mode::Broken:
      break;
  }
  return framingError(nibble);
}

int AdapterProtocol::onLowNibble(std::uint8_t byte, std::uint8_t nibble) {
  switch (mode_) {
    case Mode::PreambleG:
      if (byte != kPreambleG) return framingError(nibble);
      mode_ = preambleRefused_ ? modeBeforePreamble_ : Mode::PreambleT;
      return answer_ & 0x0F;
    case Mode::Resync:
      if (byte != kResyncByte) return framingError(nibble);
      mode_ = Mode::Ready;
      conversationBytes_ = 0;
      return answer_ & 0x0F;
    case Mode::PreambleT:
      if (byte != kPreambleT) return framingError(nibble);
      mode_ = Mode::Command;
      return answer_ & 0x0F;
    case Mode::Command:
      if (byte == kCommandRead) {
        openFrame(Command::Read);
      } else if (byte == kCommandWrite) {
        openFrame(Command::Write);
      } else if (byte == kCommandExit) {
        mode_ = Mode::ExitStatus;
      } else {
        return framingError(nibble);
      }
      return nibble;
    case Mode::Header:
      header_[index_++] = byte;
      if (index_ == kHeaderBytes) closeHeader();
      return nibble;
    case Mode::Data: {
      int answer = nibble;
      if (command_ == Command::Write) {
        written_[index_] = byte;
        sum_ = static_cast<std::uint8_t>(sum_ + byte);
      } else {
        if (byte != 0) reject();
        answer = answer_ & 0x0F;
      }
      if (++index_ == length_) {
        mode_ = Mode::Trailer;
        index_ = 0;
      }
      return answer;
    }
    case Mode::Trailer:
      if (byte != 0) reject();
      if (++index_ == kTrailerBytes) mode_ = Mode::Sum;
      return nibble;
    case Mode::Sum:
      return closeFrame(nibble);
    case Mode::ExitStatus:
      if (byte != 0) ++protocolErrors_;
      ++exitCommands_;
      mode_ = Mode::Idle;
      return answer_ & 0x0F;
    case Mode::Idle:
    case Mode::Ready:
    case Mode::Broken:
      break;
  }
  return framingError(nibble);
}

void AdapterProtocol::openFrame(Command command) {
  command_ = command;
  mode_ = Mode::Header;
  index_ = 0;
  sum_ = 0;
  rejected_ = false;
  wrongSum_ = false;
}

void AdapterProtocol::closeHeader() {
  const std::uint32_t address = std::uint32_t{header_[0]} << 24 | std::uint32_t{header_[1]} << 16 |
                                std::uint32_t{header_[2]} << 8 | header_[3];
  const std::uint32_t lengthHigh = std::uint32_t{header_[4]} << 8 | header_[5];
  length_ = std::uint32_t{header_[6]} << 8 | header_[7];
  const bool inRange = address >= kConsoleMemoryBase &&
                       address - kConsoleMemoryBase <= kMemoryImageSize &&
                       length_ <= kMemoryImageSize - (address - kConsoleMemoryBase);
  if (lengthHigh != 0 || !inRange) reject();
  offset_ = rejected_ ? 0 : address - kConsoleMemoryBase;
  // The file is the console's memory: another process may have written the block since.
  if (!rejected_ && command_ == Command::Read && !memory_.load(offset_, length_)) refuse();
  index_ = 0;
  mode_ = length_ != 0 ? Mode::Data : Mode::Trailer;
}

// The low nibble of the sum byte ends the frame. A write is stored only now, and only when
// the adapter is about to answer the right sum: a refused block never reaches memory.
int AdapterProtocol::closeFrame(std::uint8_t nibble) {
  mode_ = Mode::Ready;
  int answer = answer_ & 0x0F;
  if (nibble != 0) {
    reject();
    if (!wrongSum_) answer ^= 0x0F;
    wrongSum_ = true;
  }
  if (wrongSum_) return answer;
  if (command_ == Command::Write) {
    // A dropped write is acknowledged with the right sum: only reading the block back shows it.
    const bool dropped =
        fault_.kind == SimFault::Kind::WriteDrop && completedWrites_ + 1 == fault_.count;
    if (!dropped && !memory_.store(offset_, written_.data(), length_)) return answer ^ 0x0F;
    ++completedWrites_;
  } else {
    ++completedReads_;
  }
  return answer;
}
