#pragma once
// Script text enters the engine as UTF-16 decoded here from UTF-8 (the engine's own UTF-8
// function compiler reads bytes as Latin-1 in this version). A leading byte-order mark is skipped;
// malformed sequences become U+FFFD, and the file is named in one warning.
#include <js/SourceText.h>
#include <jsapi.h>

#include <string_view>

namespace keelson::js::detail {

std::string_view WithoutByteOrderMark(std::string_view utf8);

// Whether malformed bytes are named in a warning: once per text, so a second compile of the same
// text (the module cache's form of it) stays quiet.
enum class MalformedWarning { Once, Silent };

// False with an exception pending when out of memory.
bool InitSourceText(JSContext* cx, std::string_view utf8, std::string_view file, JS::SourceText<char16_t>& text,
                    MalformedWarning warning = MalformedWarning::Once);

}  // namespace keelson::js::detail
