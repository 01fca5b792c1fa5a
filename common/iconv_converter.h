// Text from one character set into another through the C library's iconv (POSIX systems): the
// one wrapper the window's texts and the cheat lists' labels convert with.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class IconvConverter {
 public:
  // A converter from `from` into `to` (iconv's names: "UTF-8", "CP932", ...).
  IconvConverter(const char* to, const char* from);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // False when the C library has no such conversion; nothing converts then.
  bool usable() const;

  // The whole input converted; nullopt when any of it does not convert, or when not usable().
  std::optional<std::string> convertWhole(std::string_view input) const;

  // All of the input converted: at a sequence that does not convert (or is cut off at the
  // end), `replacement` is written and `skip(rest)` bytes of the rest are passed over (at least
  // one, at most what is left). "" when not usable().
  std::string convertReplacing(std::string_view input, std::string_view replacement,
                               const std::function<std::size_t(std::string_view rest)>& skip) const;

 private:
  // At a sequence that does not convert: told the rest of the input and the output so far,
  // false ends the conversion; true goes on after `passed` bytes (at least one).
  using Failure = std::function<bool(std::string_view rest, std::string& out, std::size_t& passed)>;
  std::string convert(std::string_view input, const Failure& atFailure) const;

  iconv_t handle_;
};
