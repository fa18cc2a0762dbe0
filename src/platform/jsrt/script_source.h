#pragma once
// Script text enters the engine as UTF-16 decoded here from UTF-8 (the engine's own UTF-8
// function compiler reads bytes as Latin-1 in this version). A leading byte-order mark is skipped;
// malformed sequences become U+FFFD, and the file is named in one warning.
//
// File names go in as UTF-8 bytes, which this version also reads back one character a byte where it
// makes strings of them (stack frames, an error's fileName, the debugger's url): lib/航海.js would
// come back as lib/èªæµ·.js. So a name beyond ASCII is given a second time, as the source's display
// URL (a closing `//# sourceURL=` line), which the engine keeps in UTF-16 and puts in stack frames;
// and the errors the host hands to scripts get their fileName set from the UTF-8 name. A display URL
// ends at whitespace, so a name holding any is left to the engine's own reading.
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

// Sets the fileName of `error` (an error object; anything else is left alone) to `file` read as
// UTF-8, where it holds the engine's reading of `file`. False with an exception pending on failure.
bool SetErrorFileName(JSContext* cx, JS::HandleObject error, std::string_view file);
// The same for the exception pending after a failed compile of `file`; it stays pending.
void NamePendingErrorFile(JSContext* cx, std::string_view file);

}  // namespace keelson::js::detail
