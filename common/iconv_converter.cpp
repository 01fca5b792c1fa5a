// iconv(3) behind one small class, with its state reset before every conversion.
#include "common/iconv_converter.h"

#include <algorithm>
#include <cerrno>

namespace {

// iconv_open reports failure with this value, not a null handle, so usable() compares against it.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

}  // namespace

IconvConverter::IconvConverter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}

IconvConverter::~IconvConverter() {
  if (usable()) iconv_close(handle_);
}

bool IconvConverter::usable() const {
  return handle_ != kNoConverter;
}

std::string IconvConverter::convert(std::string_view input, const Failure& atFailure) const {
  std::string out;
  out.reserve(input.size() * 2);
  // iconv takes a non-const pointer but only reads the input through it.
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char chunk[512];
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t result = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
    // Appended before the result is checked, since a failing call may already have converted the
    // bytes ahead of the bad sequence.
    out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
    // E2BIG only means chunk is full: 1000 ASCII bytes into UTF-8 take two calls, 512 and then
    // 488.
    if (result == kFailed && errno != E2BIG) {
      std::size_t passed = 0;
      if (!atFailure({in, inLeft}, out, passed)) break;
      // Keeps the loop moving and inLeft from wrapping: a passed of 0 becomes 1, and 5 with 2
      // bytes left becomes 2.
      passed = std::min(inLeft, std::max<std::size_t>(1, passed));
      in += passed;
      inLeft -= passed;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::optional<std::string> IconvConverter::convertWhole(std::string_view input) const {
  if (!usable()) return std::nullopt;
  bool whole = true;
  // convert returns the partial output even when stopped, so the flag tells a failure from a
  // complete result.
  std::string out = convert(input, [&](std::string_view, std::string&, std::size_t&) {
    whole = false;
    return false;
  });
  if (!whole) return std::nullopt;
  return out;
}

std::string IconvConverter::convertReplacing(
    std::string_view input, std::string_view replacement,
    const std::function<std::size_t(std::string_view rest)>& skip) const {
  if (!usable()) return "";
  return convert(input, [&](std::string_view rest, std::string& out, std::size_t& passed) {
    out += replacement;
    passed = skip(rest);
    return true;
  });
}
