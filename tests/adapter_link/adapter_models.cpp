// The handshake, scripted and protocol stand-ins for the adapter used by the link's tests.
#include "tests/adapter_link/adapter_models.h"

#include <algorithm>
#include <cstdio>

#include "common/app_state.h"

namespace {

// Plays the adapter's end of the link behind a RecordingPort, one nibble at a time.
// HandshakeAdapter hooks the port's reads and writes and moves the answer line through its states;
// for each offered nibble it calls answer(), which ScriptedAdapter serves from a list and
// ProtocolAdapter from a state machine with its own memory. Status reads advance the line as well
// as data writes, so the number of polls matters.
constexpr std::uint8_t kLineRaised = 0x08;
// Status bits 0-2 are not wired to the adapter; they carry noise the link must ignore.
constexpr std::uint8_t kUnusedStatusBits = 0x05;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

std::uint8_t encodeAnswer(int nibble) {
  // The nibble goes to bits 4-7 with its top bit inverted, as the port's busy input is; bit 3
  // stays clear. An answer of 7 gives 0xF5, an answer of 0 gives 0x85.
  return static_cast<std::uint8_t>((((nibble ^ 0x08) & 0x0F) << 4) | kUnusedStatusBits);
}

}  // namespace

HandshakeAdapter::HandshakeAdapter(RecordingPort& port, std::uint16_t dataAddress)
    : port_(port),
      statusAddress_(static_cast<std::uint16_t>(dataAddress + 1)),
      dataAddress_(dataAddress) {
  port_.onRead([this](std::uint16_t address) -> std::uint8_t {
    return address == statusAddress_ ? status() : 0xFF;
  });
  port_.onWrite([this](std::uint16_t address, std::uint8_t value) {
    if (address == dataAddress_) dataWritten(value);
  });
}

HandshakeAdapter::~HandshakeAdapter() {
  // The handlers hold this object's address and must not outlive it. Adapters sharing a port must
  // not overlap, since this clears the handlers whoever set them.
  port_.onRead(nullptr);
  port_.onWrite(nullptr);
}

// Counts status reads, not time: with raiseAfterReads 2, two reads still show the line down and
// the third shows it raised. A new value takes effect when the next write loads it.
void HandshakeAdapter::setLatency(std::uint32_t raiseAfterReads, std::uint32_t dropAfterReads) {
  raiseAfter_ = raiseAfterReads;
  dropAfter_ = dropAfterReads;
}

std::uint8_t HandshakeAdapter::status() {
  const std::uint8_t low = encodeAnswer(answerNibble_);
  const std::uint8_t raised = static_cast<std::uint8_t>(low | kLineRaised);
  switch (line_) {
    case Line::Idle:
      return low;
    case Line::Offered:
      // The state stays Offered, so the line remains down however often the PC polls.
      if (answerNibble_ == kNoAnswer) return encodeAnswer(0);
      if (readsLeft_ > 0) {
        --readsLeft_;
        return low;
      }
      line_ = Line::Answered;
      return raised;
    case Line::Answered:
      return raised;
    case Line::Taken:
      if (readsLeft_ > 0) {
        --readsLeft_;
        return raised;
      }
      line_ = Line::Idle;
      return low;
  }
  return low;
}

void HandshakeAdapter::dataWritten(std::uint8_t value) {
  // Bit 4 marks an offer and the low four bits carry the nibble: 0x13 offers 3.
  if ((value & 0x10) != 0) {
    // An offer before the line has dropped breaks the handshake; it is counted and still answered,
    // so a test can check the count afterwards.
    if (line_ == Line::Answered || line_ == Line::Taken) ++offersOnRaisedLine_;
    const int nibble = value & 0x0F;
    offered_.push_back(nibble);
    // Asked once per offer, at the write: repeated polls cannot use up a second answer.
    answerNibble_ = answer(nibble);
    line_ = Line::Offered;
    readsLeft_ = raiseAfter_;
    return;
  }
  if (line_ == Line::Answered) {
    // Without a drop latency the line is down before the PC can look again.
    line_ = dropAfter_ == 0 ? Line::Idle : Line::Taken;
    readsLeft_ = dropAfter_;
  } else if (line_ == Line::Offered) {
    // The PC gave up waiting; an unanswered offer is simply withdrawn.
    line_ = Line::Idle;
    // Idle keeps showing the last answer on the status lines, so it has to be a real nibble.
    if (answerNibble_ == kNoAnswer) answerNibble_ = 0;
  }
}

ScriptedAdapter::ScriptedAdapter(RecordingPort& port, std::uint16_t dataAddress)
    : HandshakeAdapter(port, dataAddress) {}

void ScriptedAdapter::answerNibbles(const std::vector<int>& nibbles) {
  script_.insert(script_.end(), nibbles.begin(), nibbles.end());
}

void ScriptedAdapter::answerBytes(const std::vector<int>& bytes) {
  answerNibbles(nibblesOf(bytes));
}

// first counts nibbles, not bytes: 1 skips the lone probe nibble, so offers 3, 4, 7 give 0x47. An
// unpaired nibble at the end is dropped.
std::vector<int> ScriptedAdapter::offeredBytes(std::size_t first) const {
  std::vector<int> bytes;
  const std::vector<int>& nibbles = offeredNibbles();
  for (std::size_t i = first; i + 1 < nibbles.size(); i += 2) {
    bytes.push_back(nibbles[i] * 16 + nibbles[i + 1]);
  }
  return bytes;
}

int ScriptedAdapter::answer(int) {
  // Once the script is used up, further offers go unanswered.
  return next_ < script_.size() ? script_[next_++] : kNoAnswer;
}

ProtocolAdapter::ProtocolAdapter(RecordingPort& port, std::uint16_t dataAddress)
    : HandshakeAdapter(port, dataAddress), memory_(kMemoryImageSize) {}

void ProtocolAdapter::error(const std::string& what) {
  errors_.push_back(what);
}

int ProtocolAdapter::answer(int nibble) {
  // A negative setting turns this off; 1 answers one conversation through its exit and stays
  // silent from then on.
  if (silentAfterExits_ >= 0 && exits_ >= silentAfterExits_) return kNoAnswer;
  if (phase_ == Phase::AwaitProbe) {
    if (nibble != 3) {
      error("a byte before the synchronisation probe");
      return 0;
    }
    ++syncs_;
    phase_ = Phase::ExpectG;
    // The probe is a single nibble, so the pairing of nibbles into bytes starts afresh after it.
    highNibbleNext_ = true;
    return 7;
  }
  if (highNibbleNext_) {
    // Both directions travel at once, so the whole answer byte is chosen before the PC's byte is
    // known. If there is none, the next offer counts as a high nibble again.
    pendingAnswer_ = answerByte();
    if (pendingAnswer_ < 0) return kNoAnswer;
    highNibble_ = nibble;
    highNibbleNext_ = false;
    return pendingAnswer_ >> 4;
  }
  highNibbleNext_ = true;
  const int lowAnswer = pendingAnswer_ & 0x0F;
  byteReceived(highNibble_ * 16 + nibble);
  return lowAnswer;
}

int ProtocolAdapter::answerByte() {
  switch (phase_) {
    case Phase::ExpectG:
      return 0x67;
    case Phase::ExpectT:
      return 0x74;
    case Phase::Data:
      if (command_ == 0x01) {
        const std::size_t offset = address_ - kConsoleMemoryBase + count_;
        // A block outside the memory is reported at its header but still played to the end, so the
        // offset needs its own check.
        return offset < memory_.size() ? memory_[offset] : 0;
      }
      return 0;
    case Phase::Sum: {
      const bool corrupt = command_ == 0x01 ? corruptReads_ > 0 : corruptWrites_ > 0;
      // Inverting every bit gives a value that can never equal the true sum.
      return corrupt ? sum_ ^ 0xFF : sum_;
    }
    case Phase::Exit:
      // A silent status never completes its byte, so that exit is not counted in exits_.
      return silentExitStatus_ ? kNoAnswer : exitStatus_ & 0xFF;
    default:
      return 0x00;
  }
}

void ProtocolAdapter::byteReceived(int byte) {
  switch (phase_) {
    case Phase::AwaitProbe:
      break;
    case Phase::ExpectG:
      if (byte == 0x47) {
        phase_ = Phase::ExpectT;
      } else {
        error("expected G");
      }
      break;
    case Phase::ExpectT:
      phase_ = byte == 0x54 ? Phase::ExpectCommand : Phase::ExpectG;
      if (byte != 0x54) error("expected T");
      break;
    case Phase::ExpectCommand:
      command_ = byte;
      // Header, data and trailer share count_, so it starts from zero for each.
      count_ = 0;
      if (byte == 0x01 || byte == 0x02) {
        phase_ = Phase::Header;
      } else if (byte == 0x65) {
        phase_ = Phase::Exit;
      } else {
        error("unknown command");
        phase_ = Phase::ExpectG;
      }
      break;
    case Phase::Header:
      // Address first, then length, each four bytes with the high byte first.
      header_[count_++] = static_cast<std::uint8_t>(byte);
      if (count_ == sizeof header_) {
        address_ = bigEndian32(header_);
        length_ = bigEndian32(header_ + 4);
        if (address_ < kConsoleMemoryBase ||
            address_ - kConsoleMemoryBase + length_ > memory_.size()) {
          char text[64];
          std::snprintf(text, sizeof text, "block %08X+%X outside console memory",
                        static_cast<unsigned>(address_), static_cast<unsigned>(length_));
          error(text);
        }
        count_ = 0;
        sum_ = 0;
        received_.clear();
        // An empty block must skip Data, which counts up before it compares and would not stop at
        // 0.
        phase_ = length_ == 0 ? Phase::Trailer : Phase::Data;
      }
      break;
    case Phase::Data:
      if (command_ == 0x01) {
        if (byte != 0) error("a read filler byte that is not 00");
        const std::size_t offset = address_ - kConsoleMemoryBase + count_;
        // The sum keeps only its low eight bits: 0xF0 + 0x20 gives 0x10.
        sum_ = static_cast<std::uint8_t>(sum_ + (offset < memory_.size() ? memory_[offset] : 0));
      } else {
        received_.push_back(static_cast<std::uint8_t>(byte));
        sum_ = static_cast<std::uint8_t>(sum_ + byte);
      }
      if (++count_ == length_) {
        count_ = 0;
        phase_ = Phase::Trailer;
      }
      break;
    case Phase::Trailer:
      if (byte != 0) error("a trailer byte that is not 00");
      if (++count_ == 8) phase_ = Phase::Sum;
      break;
    case Phase::Sum:
      if (byte != 0) error("a sum request that is not 00");
      // The counters drop only now, after the wrong sum has gone out; a setting of 2 spoils two
      // blocks.
      if (command_ == 0x01 && corruptReads_ > 0) --corruptReads_;
      if (command_ == 0x02) {
        if (corruptWrites_ > 0) {
          --corruptWrites_;
        } else if (address_ >= kConsoleMemoryBase &&
                   address_ - kConsoleMemoryBase + received_.size() <= memory_.size()) {
          // A block whose sum the adapter gets wrong is taken as not arrived.
          std::copy(received_.begin(), received_.end(),
                    memory_.begin() + (address_ - kConsoleMemoryBase));
        }
      }
      // Blocks with a spoiled sum or a bad address are recorded too, so repeated attempts show up.
      blockCommands_.push_back({command_, address_, length_});
      phase_ = Phase::ExpectG;
      break;
    case Phase::Exit:
      if (byte != 0) error("an exit status request that is not 00");
      ++exits_;
      // The next conversation has to synchronise again.
      phase_ = Phase::AwaitProbe;
      break;
  }
}

// Splits each byte high nibble first: 0x67 becomes 6, 7. The masks leave no room for kNoAnswer, so
// a script with a gap must be given as nibbles.
std::vector<int> nibblesOf(const std::vector<int>& bytes) {
  std::vector<int> nibbles;
  for (int byte : bytes) {
    nibbles.push_back((byte >> 4) & 0x0F);
    nibbles.push_back(byte & 0x0F);
  }
  return nibbles;
}
