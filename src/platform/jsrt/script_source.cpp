#include "platform/jsrt/script_source.h"

#include <js/CharacterEncoding.h>
#include <mozilla/Utf8.h>

#include <string>

#include "platform/engine/engine_log.h"
#include "platform/engine/message_name.h"

namespace keelson::js::detail {

std::string_view WithoutByteOrderMark(std::string_view utf8) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  return utf8;
}

bool InitSourceText(JSContext* cx, std::string_view utf8, std::string_view file, JS::SourceText<char16_t>& text,
                    MalformedWarning warning) {
  utf8 = WithoutByteOrderMark(utf8);
  if (warning == MalformedWarning::Once && !mozilla::IsUtf8(mozilla::Span<const char>(utf8.data(), utf8.size())))
    engine::EngineLog::Warning("the script " + engine::MessageName(file) +
                               " is not valid UTF-8; its malformed bytes read as U+FFFD");
  size_t length = 0;
  JS::TwoByteCharsZ chars = JS::LossyUTF8CharsToNewTwoByteCharsZ(
      cx, JS::UTF8Chars(utf8.data(), utf8.size()), &length, ::js::MallocArena);
  if (!chars) return false;
  return text.init(cx, JS::UniqueTwoByteChars(chars.get()), length);
}

}  // namespace keelson::js::detail
