#include "platform/jsrt/module_compile.h"

#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>

#include "platform/jsrt/script_source.h"

namespace keelson::js::detail {

namespace {

// The header has a line of its own, numbered 0, so the body's first line reads as line 1.
constexpr std::string_view kHead = "(function (exports, require, module, __filename, __dirname) {\n";
constexpr std::string_view kTail = "\n})";

RefPtr<JS::Stencil> Decoded(JSContext* cx, const JS::CompileOptions& options,
                            const std::vector<uint8_t>& bytes) {
  JS::DecodeOptions decodeOptions(options);
  JS::Stencil* stencil = nullptr;
  const JS::TranscodeResult result =
      JS::DecodeStencil(cx, decodeOptions, JS::TranscodeRange(bytes.data(), bytes.size()), &stencil);
  if (result != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  return already_AddRefed<JS::Stencil>(stencil);
}

// Where the source ends: its last line and the column after its last character, from 0 and in UTF-16
// units, both as the engine counts them (a line ends at LF, CR, CR LF, U+2028 or U+2029).
std::pair<uint32_t, uint32_t> EndOf(std::string_view source) {
  source = WithoutByteOrderMark(source);
  uint32_t line = 1, column = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    const auto byte = static_cast<unsigned char>(source[i]);
    const bool crlf = byte == '\r' && i + 1 < source.size() && source[i + 1] == '\n';
    const bool separator = source.compare(i, 3, "\u2028") == 0 || source.compare(i, 3, "\u2029") == 0;
    if ((byte == '\n' || byte == '\r' || separator) && !crlf) {
      ++line;
      column = 0;
      if (separator) i += 2;
    } else if ((byte & 0xc0) != 0x80 && !crlf) {
      column += byte >= 0xf0 ? 2 : 1;  // a character beyond the first plane is two units
    }
  }
  return {line, column};
}

// A body that ends too early (a brace left open) is found wanting at the closing brace the engine puts
// after it, a line past the end of the file; the error is moved to where the file ends. It is moved in
// place: an error made anew would carry its file's name as single bytes, garbling one named in Chinese.
void PlaceSyntaxErrorWithinSource(JSContext* cx, std::string_view source) {
  JS::RootedValue pending(cx);
  if (!JS_GetPendingException(cx, &pending) || !pending.isObject()) return;
  JS::RootedObject error(cx, &pending.toObject());
  JSErrorReport* report = JS_ErrorFromException(cx, error);
  const auto [line, column] = EndOf(source);
  if (!report || report->exnType != JSEXN_SYNTAXERR || report->lineno <= line) return;
  // The report is what the host prints; the properties are what scripts read.
  report->lineno = line;
  report->column = column;
  JS_ClearPendingException(cx);
  JS::RootedValue lineValue(cx, JS::NumberValue(line)), columnValue(cx, JS::NumberValue(column));
  if (!JS_SetProperty(cx, error, "lineNumber", lineValue) ||
      !JS_SetProperty(cx, error, "columnNumber", columnValue))
    JS_ClearPendingException(cx);  // scripts then read the engine's own place; the report is moved already
  JS_SetPendingException(cx, pending);
}

// The module's body, as it runs without a cache. Also the check that the source is a function body
// and nothing more: the wrapped form alone would accept text that closes the function early.
JSFunction* CompiledFunction(JSContext* cx, const JS::CompileOptions& options, const std::string& file,
                             std::string_view source) {
  static const char* const kParameters[] = {"exports", "require", "module", "__filename", "__dirname"};
  JS::RootedObjectVector scope(cx);
  JS::SourceText<char16_t> text;
  if (!InitSourceText(cx, source, file, text)) return nullptr;
  JSFunction* function = JS::CompileFunction(cx, scope, options, nullptr, 5, kParameters, text);
  if (!function) {
    PlaceSyntaxErrorWithinSource(cx, source);
    NamePendingErrorFile(cx, file);
  }
  return function;
}

RefPtr<JS::Stencil> CompiledWrapped(JSContext* cx, const JS::CompileOptions& options, const std::string& file,
                                    std::string_view source) {
  source = WithoutByteOrderMark(source);
  std::string wrapped;
  wrapped.reserve(kHead.size() + source.size() + kTail.size());
  wrapped.append(kHead).append(source).append(kTail);
  JS::SourceText<char16_t> text;
  // The body was compiled from the same text just before, and said what was malformed in it.
  if (!InitSourceText(cx, wrapped, file, text, MalformedWarning::Silent)) return nullptr;
  return JS::CompileGlobalScriptToStencil(cx, options, text);
}

void Store(JSContext* cx, JS::Stencil* stencil, const CompiledKey& key, CompiledCache& cache) {
  JS::TranscodeBuffer buffer;
  if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(cx);  // the module still runs; it is compiled again next time
    return;
  }
  cache.Store(key, std::span<const uint8_t>(buffer.begin(), buffer.length()));
}

}  // namespace

bool CheckModuleBody(JSContext* cx, const std::string& file, std::string_view source) {
  JS::CompileOptions options(cx);
  options.setFileAndLine(file.c_str(), 0);
  return CompiledFunction(cx, options, file, source) != nullptr;
}

JSFunction* CompileModuleBody(JSContext* cx, const std::string& file, std::string_view source,
                              CompiledCache* cache, ModuleCounts& counts) {
  // The engine puts the function header on a line of its own before the body: line 0 makes the
  // body's first line read as line 1 (the wrapped form does the same).
  JS::CompileOptions options(cx);
  options.setFileAndLine(file.c_str(), 0);
  const CompiledKey key{EngineBuildId(), file, source};
  // An empty body (what a module missing from the loader reads as) costs nothing to compile, and
  // would cost an entry per name asked for, however long the name.
  if (source.empty()) cache = nullptr;

  if (cache) {
    if (std::optional<std::vector<uint8_t>> bytes = cache->Find(key)) {
      if (RefPtr<JS::Stencil> stencil = Decoded(cx, options, *bytes)) {
        ++counts.fromCache;
        JS::RootedScript script(cx,
                                JS::InstantiateGlobalStencil(cx, JS::InstantiateOptions(options), stencil));
        JS::RootedValue function(cx);
        if (!script || !JS_ExecuteScript(cx, script, &function)) return nullptr;
        return JS_ValueToFunction(cx, function);
      }
      ++counts.refused;
    }
  }

  JS::RootedFunction function(cx, CompiledFunction(cx, options, file, source));
  if (!function) return nullptr;
  ++counts.compiled;
  if (cache) {
    // What is stored is decoded whole next time: every function is compiled now, not on first call.
    JS::CompileOptions full(cx, options);
    full.setForceFullParse();
    RefPtr<JS::Stencil> stencil = CompiledWrapped(cx, full, file, source);
    if (!stencil) return nullptr;
    Store(cx, stencil, key, *cache);
  }
  return function;
}

}  // namespace keelson::js::detail
