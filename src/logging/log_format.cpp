/*
 * Turns typed arguments into text and splices them into a format string. AppendCompositeFormat
 * scans the format once from left to right, copies literal text, and for a placeholder reads
 * index, alignment and specifier before it appends the value. Numbers go to AppendInteger or
 * AppendDouble, which choose a layout by the specifier's letter; other values use AppendText.
 * Output is appended straight to the caller's string, and padding is inserted afterwards, once the
 * value's length is known. Digits come from std::to_chars, so the locale has no influence.
 */
#include "logging/log_format.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace Keelson {

namespace {

// Beyond these a placeholder is treated as malformed rather than allocating without bound.
constexpr int64_t MaxArgumentIndex = 1'000'000;
constexpr int64_t MaxAlignment = 1'000'000;
// The buffer in AppendPrecise depends on this limit: 309 integer digits, a point, 99 decimals and
// a sign take 410 of its 512 bytes. The error text in ParseSpecifier spells the number out too.
constexpr int MaxPrecision = 99;

// The letter keeps its case, which changes the output for X and E; for D, F and N both cases give
// the same text.
struct Specifier {
  char kind = 0;       // 0: the value's own text
  int precision = -1;  // -1: the specifier's default
};

// Joins the call operators of several lambdas into one object, so that std::visit picks a lambda
// by the type of the stored value.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

[[noreturn]] void ThrowMalformed(std::string_view format, size_t position, std::string_view what) {
  throw LogMalformedFormatError("malformed log format \"" + std::string(format) + "\" at position " +
                                std::to_string(position) + ": " + std::string(what));
}

template <class T>
void AppendNumber(std::string& out, T value, int base = 10) {
  char digits[72];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  out.append(digits, end);
}

void AppendZeros(std::string& out, size_t count) { out.append(count, '0'); }

// Digits of an integer part, with a comma between every group of three.
void AppendGrouped(std::string& out, std::string_view digits) {
  // A comma goes in wherever a multiple of three digits is left: 1234567 gets one with six left
  // and one with three left, giving 1,234,567.
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

// Returns true when it has written the value, and the caller then stops. The layouts below need
// this check first, because they look for digits and an exponent that the text of an infinity or
// NaN does not have.
bool AppendNonFinite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
  } else {
    return false;
  }
  return true;
}

void AppendShortestDouble(std::string& out, double value) {
  if (AppendNonFinite(out, value)) return;
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  std::string_view scientific(text, end - text);  // [-]d[.ddd]e(+|-)xx
  const bool negative = scientific.front() == '-';
  if (negative) scientific.remove_prefix(1);
  const auto e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so a plus is stepped over.
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'),
                  scientific.data() + scientific.size(), exponent);
  if (negative) out += '-';
  // Exponents from -4 to 14 are written without an exponent: 0.0001 stays as it is and 0.00001
  // becomes 1E-05, while 1e15 becomes 1E+15.
  if (exponent > -5 && exponent < 15) {
    if (exponent < 0) {
      // For 0.0025 the digits are 25 and the exponent is -3, so two zeros follow the point.
      out += "0.";
      AppendZeros(out, static_cast<size_t>(-exponent - 1));
      out += digits;
    } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
      // For 1200 the digits are 12 and the exponent is 3, so 3 + 1 - 2 = 2 zeros are added.
      out += digits;
      AppendZeros(out, static_cast<size_t>(exponent) + 1 - digits.size());
    } else {
      // For 12.5 the digits are 125 and the exponent is 1, so the point goes after two digits.
      out.append(digits, 0, static_cast<size_t>(exponent) + 1);
      out += '.';
      out.append(digits, static_cast<size_t>(exponent) + 1);
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "E-" : "E+";
  // The exponent has at least two digits: 1.5E+20, but 1E-07.
  if (std::abs(exponent) < 10) out += '0';
  AppendNumber(out, std::abs(exponent));
}

// Fixed or scientific text with `precision` digits after the point.
void AppendPrecise(std::string& out, double value, std::chars_format form, int precision) {
  char text[512];  // DBL_MAX in fixed form with 99 decimals fits
  const auto end = std::to_chars(text, text + sizeof text, value, form, precision).ptr;
  out.append(text, end);
}

void AppendFixed(std::string& out, double value, int precision, bool grouped) {
  if (AppendNonFinite(out, value)) return;
  if (!grouped) {
    AppendPrecise(out, value, std::chars_format::fixed, precision);
    return;
  }
  std::string fixed;
  AppendPrecise(fixed, value, std::chars_format::fixed, precision);
  std::string_view rest = fixed;
  if (rest.front() == '-') {
    out += '-';
    rest.remove_prefix(1);
  }
  const auto point = rest.find('.');
  AppendGrouped(out, rest.substr(0, point));
  // With precision 0 there is no point, and the grouped digits are the whole number.
  if (point != std::string_view::npos) out += rest.substr(point);
}

// Exponent with a sign and at least three digits: 1.234560E+003.
void AppendExponential(std::string& out, double value, int precision, bool upper) {
  if (AppendNonFinite(out, value)) return;
  std::string text;
  AppendPrecise(text, value, std::chars_format::scientific, precision);
  const auto e = text.find('e');
  out.append(text, 0, e);
  out += upper ? 'E' : 'e';
  out += text[e + 1];
  const std::string_view exponent = std::string_view(text).substr(e + 2);
  // The sign has already been copied, so just the exponent's digits are padded: 12345.678 with
  // precision 2 arrives as 1.23e+04 and leaves as 1.23E+004.
  if (exponent.size() < 3) AppendZeros(out, 3 - exponent.size());
  out += exponent;
}

template <class T>
void AppendInteger(std::string& out, T value, Specifier form, std::string_view format, size_t position) {
  const auto precision = [&](int fallback) { return form.precision < 0 ? fallback : form.precision; };
  const auto magnitude = [&] {
    std::string digits;
    if constexpr (std::is_signed_v<T>) {
      // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating
      // it as signed would overflow; this way it gives 9223372036854775808.
      AppendNumber(digits, value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    } else {
      AppendNumber(digits, value);
    }
    return digits;
  };
  const bool negative = value < 0;
  switch (form.kind) {
    case 0:
      AppendNumber(out, value);
      return;
    case 'D':
    case 'd': {
      const auto digits = magnitude();
      if (negative) out += '-';
      // The sign does not count towards the precision: -42 with D5 gets three zeros and becomes
      // -00042.
      if (digits.size() < static_cast<size_t>(precision(0))) AppendZeros(out, precision(0) - digits.size());
      out += digits;
      return;
    }
    case 'X':
    case 'x': {
      std::string digits;
      // Signed arguments are stored as 64 bits, so a negative number shows its full two's
      // complement: -1 gives sixteen F digits, whatever integer type the caller passed.
      AppendNumber(digits, static_cast<uint64_t>(value), 16);
      if (form.kind == 'X')
        for (char& c : digits) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
      if (digits.size() < static_cast<size_t>(precision(0))) AppendZeros(out, precision(0) - digits.size());
      out += digits;
      return;
    }
    case 'F':
    case 'f':
    case 'N':
    case 'n': {
      const auto digits = magnitude();
      if (negative) out += '-';
      if (form.kind == 'N' || form.kind == 'n')
        AppendGrouped(out, digits);
      else
        out += digits;
      // An integer has no fraction, so the decimals are plain zeros: 1234 with N gives 1,234.00,
      // and with N0 there is no point.
      if (precision(2) > 0) {
        out += '.';
        AppendZeros(out, precision(2));
      }
      return;
    }
    case 'E':
    case 'e':
      AppendExponential(out, static_cast<double>(value), precision(6), form.kind == 'E');
      return;
  }
  // ParseSpecifier has already refused other letters, so this is reached only when a letter is
  // added there without a case here.
  ThrowMalformed(format, position, std::string("format specifier '") + form.kind + "' is not supported");
}

void AppendDouble(std::string& out, double value, Specifier form, std::string_view format, size_t position) {
  const int precision = form.precision;
  switch (form.kind) {
    case 0:
      AppendShortestDouble(out, value);
      return;
    case 'F':
    case 'f':
      AppendFixed(out, value, precision < 0 ? 2 : precision, false);
      return;
    case 'N':
    case 'n':
      AppendFixed(out, value, precision < 0 ? 2 : precision, true);
      return;
    case 'E':
    case 'e':
      AppendExponential(out, value, precision < 0 ? 6 : precision, form.kind == 'E');
      return;
    case 'D':
    case 'd':
    case 'X':
    case 'x':
      // The argument's type decides, not its value: a double of 3.0 is refused as well.
      ThrowMalformed(format, position,
                     std::string("format specifier '") + form.kind + "' needs an integer argument");
  }
  ThrowMalformed(format, position, std::string("format specifier '") + form.kind + "' is not supported");
}

Specifier ParseSpecifier(std::string_view text, std::string_view format, size_t position) {
  Specifier form;
  if (text.empty()) return form;
  const auto unsupported = [&] {
    ThrowMalformed(format, position, "format specifier \"" + std::string(text) + "\" is not supported");
  };
  form.kind = text.front();
  if (std::string_view("DdXxFfNnEe").find(form.kind) == std::string_view::npos) unsupported();
  const auto digits = text.substr(1);
  if (digits.empty()) return form;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), form.precision);
  // from_chars reads a minus sign and stops at the first character that does not fit, so F-1 is
  // caught by the sign test and F2x by the end test. Digits too large for an int fail here, before
  // the limit of 99 is looked at.
  if (error != std::errc{} || end != digits.data() + digits.size() || form.precision < 0) unsupported();
  if (form.precision > MaxPrecision)
    ThrowMalformed(format, position, "precision " + std::string(digits) + " is above 99");
  return form;
}

size_t SkipBlanks(std::string_view format, size_t at) {
  while (at < format.size() && format[at] == ' ') ++at;
  return at;
}

// Reads a run of decimal digits at `at`; nullopt when there is none.
std::optional<int64_t> ReadNumber(std::string_view format, size_t& at, int64_t limit, std::string_view what) {
  const size_t start = at;
  int64_t value = 0;
  while (at < format.size() && format[at] >= '0' && format[at] <= '9') {
    value = value * 10 + (format[at] - '0');
    // Tested after every digit, so the value is at most the limit before it is multiplied again
    // and a long run of digits cannot overflow.
    if (value > limit)
      ThrowMalformed(format, start, std::string(what) + " is above " + std::to_string(limit));
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

bool LogArgument::IsText() const {
  return std::holds_alternative<std::string_view>(_value) || std::holds_alternative<std::string>(_value);
}

std::string_view LogArgument::Text() const {
  // For an owned string the returned view points into this argument and is valid no longer than
  // the argument is.
  if (const auto* view = std::get_if<std::string_view>(&_value)) return *view;
  if (const auto* text = std::get_if<std::string>(&_value)) return *text;
  return {};
}

void LogArgument::AppendText(std::string& out) const {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](bool value) { out += value ? "True" : "False"; },
                 [&](int64_t value) { AppendNumber(out, value); },
                 [&](uint64_t value) { AppendNumber(out, value); },
                 [&](double value) { AppendShortestDouble(out, value); },
                 [&](std::string_view text) { out += text; },
                 [&](const std::string& text) { out += text; },
             },
             _value);
}

void AppendCompositeFormat(std::string& out, std::string_view format, std::span<const LogArgument> args) {
  size_t at = 0;
  while (at < format.size()) {
    const auto brace = format.find_first_of("{}", at);
    out.append(format.substr(at, brace - at));
    if (brace == std::string_view::npos) return;
    at = brace;
    // A doubled brace is tested before a placeholder is, so {{0}} comes out as the literal {0}.
    const bool escaped = at + 1 < format.size() && format[at + 1] == format[at];
    if (escaped) {
      out += format[at];
      at += 2;
      continue;
    }
    if (format[at] == '}') ThrowMalformed(format, at, "'}' without a matching '{'");

    const size_t itemStart = at++;
    const auto index = ReadNumber(format, at, MaxArgumentIndex, "argument index");
    if (!index) ThrowMalformed(format, at, "expected an argument index after '{'");
    // Blanks may follow the index, the comma and the width, as in {0 , -8 :X}, but a blank before
    // the index or between the minus sign and the width is an error.
    at = SkipBlanks(format, at);
    int64_t alignment = 0;
    if (at < format.size() && format[at] == ',') {
      at = SkipBlanks(format, at + 1);
      const bool left = at < format.size() && format[at] == '-';
      if (left) ++at;
      const auto width = ReadNumber(format, at, MaxAlignment, "alignment");
      if (!width) ThrowMalformed(format, at, "expected an alignment after ','");
      alignment = left ? -*width : *width;
      at = SkipBlanks(format, at);
    }
    std::string_view specifierText;
    if (at < format.size() && format[at] == ':') {
      const size_t start = ++at;
      while (at < format.size() && format[at] != '}' && format[at] != '{') ++at;
      specifierText = format.substr(start, at - start);
    }
    // The end of the format is tested first, because the next check reads the character at this
    // position.
    if (at >= format.size()) ThrowMalformed(format, itemStart, "'{' without a matching '}'");
    if (format[at] != '}') ThrowMalformed(format, at, "unexpected character in a placeholder");
    ++at;

    if (static_cast<size_t>(*index) >= args.size()) {
      throw LogMissingArgumentError("log format \"" + std::string(format) + "\" names argument {" +
                                    std::to_string(*index) + "} but has " + std::to_string(args.size()) +
                                    (args.size() == 1 ? " argument" : " arguments"));
    }
    // Parsed for every kind of argument, so an unsupported specifier throws even where the value
    // is text and would not use it.
    const Specifier form = ParseSpecifier(specifierText, format, itemStart);
    // Kept as an offset, since appending the value may move the string's storage.
    const size_t valueStart = out.size();
    // The generic case takes null, booleans and text. A bool matches it exactly, which beats a
    // conversion to a number, so it is not formatted as an integer.
    std::visit(Overloaded{
                   [&](int64_t value) { AppendInteger(out, value, form, format, itemStart); },
                   [&](uint64_t value) { AppendInteger(out, value, form, format, itemStart); },
                   [&](double value) { AppendDouble(out, value, form, format, itemStart); },
                   [&](const auto&) { args[*index].AppendText(out); },
               },
               args[*index]._value);
    const size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
    const size_t written = out.size() - valueStart;
    // The width is a minimum counted in bytes: 42 gets six spaces in front for 8 and six behind
    // for -8, and a longer value is not cut.
    if (written < width)
      out.insert(alignment < 0 ? out.end() : out.begin() + valueStart, width - written, ' ');
  }
}

}  // namespace Keelson
