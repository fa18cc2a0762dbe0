// TextEncoder and TextDecoder for UTF-8, the one encoding a game's text and files use. A decoder's
// options and its unfinished sequence live in the script object's slots, so a stream decoded in
// chunks ({stream: true}) carries over between calls.
#include <js/experimental/TypedData.h>
#include <js/ArrayBuffer.h>

#include <string>
#include <vector>

#include "platform/jsrt/binding_convert.h"
#include "platform/jsrt/binding_errors.h"
#include "platform/jsrt/binding_glue.h"
#include "platform/jsrt/globals_internal.h"
#include "platform/jsrt/utf8_codec.h"

namespace keelson::js::detail {

namespace {

// The address of this constant is what WebReceiver compares, so it identifies an encoder. It
// reserves no slots because an encoder keeps nothing between calls.
const JSClass kEncoderClass = {"TextEncoder", 0, nullptr, nullptr, nullptr, nullptr};

// kFatal and kIgnoreBom are fixed at construction, while Decode rewrites the other three on its
// way out. kDecoderSlotCount sizes the reserved slots of kDecoderClass, so it has to stay last.
enum DecoderSlot : uint32_t { kFatal, kIgnoreBom, kStreaming, kBomSeen, kDecoderState, kDecoderSlotCount };
const JSClass kDecoderClass = {"TextDecoder", JSCLASS_HAS_RESERVED_SLOTS(kDecoderSlotCount), nullptr, nullptr, nullptr, nullptr};

// Undefined and null options count as an empty set, and any other non-object is a TypeError.
// Reading the property can run a script getter, so callers must root what they hold across this
// call.
bool BoolOption(JSContext* cx, JS::HandleValue options, const char* name, const char* member) {
  if (options.isNullOrUndefined()) return false;
  if (!options.isObject()) FailWeb(ErrorKind::TypeError, std::string(member) + ": the options must be an object");
  JS::RootedObject object(cx, &options.toObject());
  JS::RootedValue value(cx);
  if (!JS_GetProperty(cx, object, name, &value)) throw PendingException();
  return JS::ToBoolean(value);
}

// The bytes of an ArrayBuffer or of any view of one, copied: decoding allocates, which may move them.
std::vector<uint8_t> BytesOf(JS::HandleValue input) {
  // A missing input yields no bytes, which lets a bare decode() end a stream. Null is not
  // undefined and falls through to the TypeError.
  if (input.isUndefined()) return {};
  JSObject* object = input.isObject() ? &input.toObject() : nullptr;
  bool shared = false;
  JS::AutoCheckCannotGC nogc;
  if (object && JS::IsArrayBufferObject(object)) {
    const uint8_t* data = JS::GetArrayBufferData(object, &shared, nogc);
    return {data, data + JS::GetArrayBufferByteLength(object)};
  }
  // The data pointer and length are the view's own, so a view of bytes 4 to 7 of a larger buffer
  // yields just those four.
  if (object && JS_IsArrayBufferViewObject(object)) {
    const auto* data = static_cast<const uint8_t*>(JS_GetArrayBufferViewData(object, &shared, nogc));
    return {data, data + JS_GetArrayBufferViewByteLength(object)};
  }
  FailWeb(ErrorKind::TypeError, "TextDecoder.decode: the input must be an ArrayBuffer or a view of one");
}

// The array comes back unrooted: the caller has to store it somewhere traced before anything else
// allocates, as Encode does with its return value.
JSObject* NewUint8Array(JSContext* cx, const std::string& bytes) {
  JSObject* array = JS_NewUint8Array(cx, bytes.size());
  if (!array) throw PendingException();
  bool shared = false;
  JS::AutoCheckCannotGC nogc;
  std::copy(bytes.begin(), bytes.end(), JS_GetUint8ArrayData(array, &shared, nogc));
  return array;
}

void ConstructEncoder(JSContext* cx, JS::CallArgs& args) {
  RequireConstructingCall(args);
  JSObject* self = JS_NewObjectForConstructor(cx, &kEncoderClass, args);
  if (!self) throw PendingException();
  args.rval().setObject(*self);
}

void Utf8Name(JSContext* cx, JS::CallArgs& args) { args.rval().setString(JS_NewStringCopyZ(cx, "utf-8")); }

void EncoderEncoding(JSContext* cx, JS::CallArgs& args) {
  WebReceiver(args, kEncoderClass, "TextEncoder.encoding");
  Utf8Name(cx, args);
}

void Encode(JSContext* cx, JS::CallArgs& args) {
  WebReceiver(args, kEncoderClass, "TextEncoder.encode");
  // Only undefined becomes the empty string; null goes through ToString and encodes as "null".
  const std::u16string text = args.get(0).isUndefined() ? std::u16string() : StringUnits(cx, args[0]);
  args.rval().setObject(*NewUint8Array(cx, EncodeUtf8(text)));
}

void EncodeInto(JSContext* cx, JS::CallArgs& args) {
  WebReceiver(args, kEncoderClass, "TextEncoder.encodeInto");
  // This conversion can run a script's toString, which might detach the destination's buffer, so
  // it has to finish before the data pointer is taken. A missing source is encoded as the text
  // "undefined", unlike in Encode.
  const std::u16string text = StringUnits(cx, args.get(0));
  if (!args.get(1).isObject() || !JS_IsUint8Array(&args[1].toObject()))
    FailWeb(ErrorKind::TypeError, "TextEncoder.encodeInto: the destination must be a Uint8Array");
  EncodeIntoResult result;
  {
    // The raw pointer holds only while no GC can happen. The block ends that span before the
    // result object below is allocated.
    bool shared = false;
    JS::AutoCheckCannotGC nogc;
    JSObject* destination = &args[1].toObject();
    uint8_t* data = JS_GetUint8ArrayData(destination, &shared, nogc);
    result = EncodeUtf8Into(text, {data, JS_GetArrayBufferViewByteLength(destination)});
  }
  JS::RootedObject out(cx, JS_NewPlainObject(cx));
  if (!out || !JS_DefineProperty(cx, out, "read", double(result.read), JSPROP_ENUMERATE) ||
      !JS_DefineProperty(cx, out, "written", double(result.written), JSPROP_ENUMERATE))
    throw PendingException();
  args.rval().setObject(*out);
}

// The labels the Encoding Standard gives UTF-8, after trimming ASCII whitespace and lowering case.
bool IsUtf8Label(std::string label) {
  // Vertical tab is not in this set, so isspace would trim too much. " UTF8\n" becomes "utf8" and
  // is accepted; a label of whitespace alone becomes empty and is refused.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  while (!label.empty() && space(label.back())) label.pop_back();
  size_t start = 0;
  while (start < label.size() && space(label[start])) ++start;
  label.erase(0, start);
  for (char& c : label)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8" || label == "unicode11utf8" ||
         label == "unicode20utf8" || label == "x-unicode20utf8";
}

void ConstructDecoder(JSContext* cx, JS::CallArgs& args) {
  RequireConstructingCall(args);
  // Only undefined selects the default. A null label turns into the text "null" and ends in the
  // RangeError.
  if (!args.get(0).isUndefined()) {
    JS::RootedString label(cx, JS::ToString(cx, args[0]));
    if (!label) throw PendingException();
    const std::string text = ToUtf8(cx, label);
    if (!IsUtf8Label(text))
      FailWeb(ErrorKind::RangeError, "TextDecoder: the encoding \"" + text + "\" is not supported (only utf-8 is)");
  }
  const bool fatal = BoolOption(cx, args.get(1), "fatal", "TextDecoder");
  const bool ignoreBom = BoolOption(cx, args.get(1), "ignoreBOM", "TextDecoder");
  // Created after the label and options are read, since those steps can run script and collect
  // garbage while self is a bare pointer.
  JSObject* self = JS_NewObjectForConstructor(cx, &kDecoderClass, args);
  if (!self) throw PendingException();
  JS::SetReservedSlot(self, kFatal, JS::BooleanValue(fatal));
  JS::SetReservedSlot(self, kIgnoreBom, JS::BooleanValue(ignoreBom));
  // Decode reads the slots with toBoolean and toInt32, which demand a value of that type, so none
  // may be left undefined. The state of 0 is a placeholder: it is not unpacked until a call has
  // set kStreaming.
  JS::SetReservedSlot(self, kStreaming, JS::FalseValue());
  JS::SetReservedSlot(self, kBomSeen, JS::FalseValue());
  JS::SetReservedSlot(self, kDecoderState, JS::Int32Value(0));
  args.rval().setObject(*self);
}

void DecoderEncoding(JSContext* cx, JS::CallArgs& args) {
  WebReceiver(args, kDecoderClass, "TextDecoder.encoding");
  Utf8Name(cx, args);
}

// One getter serves both flags, with the slot picked at compile time; it fits only slots whose raw
// value may be shown to script.
template <DecoderSlot S>
void DecoderFlag(JSContext*, JS::CallArgs& args) {
  args.rval().set(JS::GetReservedSlot(WebReceiver(args, kDecoderClass, "TextDecoder"), S));
}

// Loads the stream's state from the slots, decodes one chunk and stores the state back before any
// error is thrown. For example, E2 82 with stream set leaves a sequence pending, and a following
// AC completes it to U+20AC.
void Decode(JSContext* cx, JS::CallArgs& args) {
  JS::RootedObject self(cx, WebReceiver(args, kDecoderClass, "TextDecoder.decode"));
  const std::vector<uint8_t> bytes = BytesOf(args.get(0));
  // Read before the state slots: a getter here may call decode on this same decoder, and its
  // changes must be in place before they are loaded.
  const bool stream = BoolOption(cx, args.get(1), "stream", "TextDecoder.decode");
  const bool fatal = JS::GetReservedSlot(self, kFatal).toBoolean();
  const bool ignoreBom = JS::GetReservedSlot(self, kIgnoreBom).toBoolean();
  // A call after one that did not stream starts a new stream.
  const bool continues = JS::GetReservedSlot(self, kStreaming).toBoolean();
  Utf8Decoder decoder = continues ? Utf8Decoder::Unpack(uint32_t(JS::GetReservedSlot(self, kDecoderState).toInt32()))
                                  : Utf8Decoder();
  bool bomSeen = continues && JS::GetReservedSlot(self, kBomSeen).toBoolean();

  std::u16string text;
  // An estimate of one unit per byte. A chunk that completes a carried sequence can need more, as
  // when the last byte of a four-byte sequence yields two units, and the string then grows.
  text.reserve(bytes.size());
  const bool decoded = decoder.Decode(bytes, !stream, fatal, text);
  // A failed call also clears the streaming flag, so the next call starts afresh instead of
  // resuming from the broken sequence.
  JS::SetReservedSlot(self, kStreaming, JS::BooleanValue(stream && decoded));
  JS::SetReservedSlot(self, kDecoderState, JS::Int32Value(int32_t(decoder.Pack())));
  if (!decoded) {
    JS::SetReservedSlot(self, kBomSeen, JS::FalseValue());
    FailWeb(ErrorKind::TypeError, "TextDecoder.decode: the data is not valid UTF-8");
  }
  size_t start = 0;
  // bomSeen really means that the stream's first unit has been examined, whether or not it was a
  // BOM. Empty text leaves it unset: EF BB, then BF 41, gives no text first and then U+FEFF and
  // "A", of which only "A" is returned. Any later U+FEFF is kept.
  if (!ignoreBom && !bomSeen && !text.empty()) {
    if (text[0] == 0xFEFF) start = 1;
    bomSeen = true;
  }
  JS::SetReservedSlot(self, kBomSeen, JS::BooleanValue(bomSeen));
  JSString* result = JS_NewUCStringCopyN(cx, text.data() + start, text.size() - start);
  if (!result) throw PendingException();
  args.rval().setString(result);
}

const JSPropertySpec kEncoderProperties[] = {
    JS_PSG("encoding", &Trampoline<&EncoderEncoding>, JSPROP_ENUMERATE),
    JS_STRING_SYM_PS(toStringTag, "TextEncoder", JSPROP_READONLY),
    JS_PS_END,
};
// The numbers are the functions' script-visible length: encode's input is optional, encodeInto
// takes two arguments.
const JSFunctionSpec kEncoderMethods[] = {
    JS_FN("encode", &Trampoline<&Encode>, 0, JSPROP_ENUMERATE),
    JS_FN("encodeInto", &Trampoline<&EncodeInto>, 2, JSPROP_ENUMERATE),
    JS_FS_END,
};
const JSPropertySpec kDecoderProperties[] = {
    JS_PSG("encoding", &Trampoline<&DecoderEncoding>, JSPROP_ENUMERATE),
    JS_PSG("fatal", &Trampoline<&DecoderFlag<kFatal>>, JSPROP_ENUMERATE),
    JS_PSG("ignoreBOM", &Trampoline<&DecoderFlag<kIgnoreBom>>, JSPROP_ENUMERATE),
    JS_STRING_SYM_PS(toStringTag, "TextDecoder", JSPROP_READONLY),
    JS_PS_END,
};
const JSFunctionSpec kDecoderMethods[] = {
    JS_FN("decode", &Trampoline<&Decode>, 0, JSPROP_ENUMERATE),
    JS_FS_END,
};

}  // namespace

// Does not return, which is why BytesOf can end on a call to it without a return value.
void FailWeb(ErrorKind kind, std::string message) { throw BindingError(kind, std::move(message), false); }

// Compares the class pointer rather than the prototype chain, so an ordinary object that merely
// inherits the methods is refused before its slots are touched. The result is unrooted; a caller
// that goes on to allocate must root it, as Decode does.
JSObject* WebReceiver(const JS::CallArgs& args, const JSClass& clasp, const char* member) {
  if (!args.thisv().isObject() || JS::GetClass(&args.thisv().toObject()) != &clasp)
    FailWeb(ErrorKind::TypeError, std::string(member) + ": the receiver is not a " + clasp.name);
  return &args.thisv().toObject();
}

// Copies the string as UTF-16 units, leaving unpaired surrogates as they are. ToString can run
// script and fails on a symbol, in which case the pending exception is passed on.
std::u16string StringUnits(JSContext* cx, JS::HandleValue value) {
  JS::RootedString string(cx, JS::ToString(cx, value));
  if (!string) throw PendingException();
  std::u16string units(JS_GetStringLength(string), u'\0');
  if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(units.data(), units.size()), string))
    throw PendingException();
  return units;
}

// Stops at the first class that fails and returns false, so the caller must not go on using the
// global as if both existed.
bool DefineTextCodecs(JSContext* cx, JS::HandleObject global) {
  return JS_InitClass(cx, global, nullptr, &kEncoderClass, &Trampoline<&ConstructEncoder>, 0, kEncoderProperties,
                      kEncoderMethods, nullptr, nullptr) &&
         JS_InitClass(cx, global, nullptr, &kDecoderClass, &Trampoline<&ConstructDecoder>, 0, kDecoderProperties,
                      kDecoderMethods, nullptr, nullptr);
}

}  // namespace keelson::js::detail
