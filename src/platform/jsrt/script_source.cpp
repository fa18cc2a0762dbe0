/*
 * Readies script text for compiling and corrects the file name in errors that a compile leaves
 * behind. InitSourceText drops the mark, adds the name line where the name calls for one, and
 * decodes last, so that text and name go through the same conversion to UTF-16. After a failed
 * compile, NamePendingErrorFile lifts the error off the context, has SetErrorFileName correct it
 * and puts it back. A name in plain ASCII skips both the added line and the correction.
 */
#include "platform/jsrt/script_source.h"

#include <js/CharacterEncoding.h>
#include <mozilla/Utf8.h>

#include <algorithm>
#include <string>

#include "platform/engine/engine_log.h"
#include "platform/engine/message_name.h"

namespace keelson::js::detail {

std::string_view WithoutByteOrderMark(std::string_view utf8) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  return utf8;
}

namespace {

// The cast matters where char is signed: byte 0xE8 would read as -24 and fail the comparison.
bool BeyondAscii(std::string_view file) {
  return std::any_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whitespace as the engine's directive reader sees it: ASCII's, and the space separators, line
// separators and byte-order mark beyond it.
bool HoldsSpace(std::string_view file) {
  static constexpr std::string_view kSpaces[] = {
      "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
      "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000", "\ufeff"};
  // This takes in the control characters as well: a newline in a name would end the sourceURL
  // comment and leave the rest to be compiled as code.
  const auto control = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  if (std::any_of(file.begin(), file.end(), control)) return true;
  return std::any_of(std::begin(kSpaces), std::end(kSpaces),
                     [&](std::string_view space) { return file.find(space) != std::string_view::npos; });
}

}  // namespace

bool InitSourceText(JSContext* cx, std::string_view utf8, std::string_view file, JS::SourceText<char16_t>& text,
                    MalformedWarning warning) {
  utf8 = WithoutByteOrderMark(utf8);
  if (warning == MalformedWarning::Once && !mozilla::IsUtf8(mozilla::Span<const char>(utf8.data(), utf8.size())))
    engine::EngineLog::Warning("the script " + engine::MessageName(file) +
                               " is not valid UTF-8; its malformed bytes read as U+FFFD");
  // Declared outside the branch because utf8 may point into it until the decoding below is done.
  std::string named;
  if (BeyondAscii(file) && !HoldsSpace(file)) {
    // The 16 covers the 15 bytes of the directive. Its leading newline ends a last line that has
    // none, and at the end of the text it shifts no line numbers.
    named.reserve(utf8.size() + file.size() + 16);
    named.append(utf8).append("\n//# sourceURL=").append(file);
    utf8 = named;
  }
  size_t length = 0;
  JS::TwoByteCharsZ chars = JS::LossyUTF8CharsToNewTwoByteCharsZ(
      cx, JS::UTF8Chars(utf8.data(), utf8.size()), &length, ::js::MallocArena);
  if (!chars) return false;
  return text.init(cx, JS::UniqueTwoByteChars(chars.get()), length);
}

bool SetErrorFileName(JSContext* cx, JS::HandleObject error, std::string_view file) {
  if (!BeyondAscii(file) || !JS_ErrorFromException(cx, error)) return true;
  // Only where the engine wrote the name, read its way: an error from another file keeps that file.
  JS::RootedValue current(cx);
  if (!JS_GetProperty(cx, error, "fileName", &current)) return false;
  // Widens each byte to one character, as the engine did: the two bytes of é become two characters
  // here, but one in the name made below.
  JS::RootedString engineReading(cx, JS_NewStringCopyN(cx, file.data(), file.size()));
  int32_t order = 1;
  if (!engineReading || !current.isString() ||
      !JS_CompareStrings(cx, current.toString(), engineReading, &order))
    return engineReading != nullptr;
  if (order != 0) return true;
  JS::RootedString name(cx, JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(file.data(), file.size())));
  if (!name) return false;
  JS::RootedValue value(cx, JS::StringValue(name));
  return JS_SetProperty(cx, error, "fileName", value);
}

void NamePendingErrorFile(JSContext* cx, std::string_view file) {
  JS::RootedValue pending(cx);
  // A script may throw a plain value, which has no fileName to correct.
  if (!JS_GetPendingException(cx, &pending) || !pending.isObject()) return;
  JS::RootedObject error(cx, &pending.toObject());
  JS_ClearPendingException(cx);
  if (!SetErrorFileName(cx, error, file)) JS_ClearPendingException(cx);  // the engine's reading stays
  JS_SetPendingException(cx, pending);
}

}  // namespace keelson::js::detail
