#include "platform/jsrt/module_compile.h"

#include <js/CompilationAndEvaluation.h>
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

// The module's body, as it runs without a cache. Also the check that the source is a function body
// and nothing more: the wrapped form alone would accept text that closes the function early.
JSFunction* CompiledFunction(JSContext* cx, const JS::CompileOptions& options, const std::string& file,
                             std::string_view source) {
  static const char* const kParameters[] = {"exports", "require", "module", "__filename", "__dirname"};
  JS::RootedObjectVector scope(cx);
  JS::SourceText<char16_t> text;
  if (!InitSourceText(cx, source, file, text)) return nullptr;
  return JS::CompileFunction(cx, scope, options, nullptr, 5, kParameters, text);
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
