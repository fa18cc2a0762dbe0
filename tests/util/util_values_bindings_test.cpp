// Ids, MurmurHash2, the AES string cipher and the engine's random numbers, from script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "js_test_support.h"
#include "util/aes_enc.h"
#include "util/bindings.h"
#include "util/engine_random.h"
#include "util/id_generater.h"
#include "util/id_struct.h"
#include "util/murmur_hash2.h"

namespace {

using Keelson::IdStruct;
using Keelson::MurmurHash2;

struct Call {
  std::string script;
  std::string result;  // or, for a failure, the error text
};

// Scripts in one test share one context: the K made in SetUp, and names such as AesEnc and R
// further down, stay visible to later Eval calls. Rows therefore run in order, and a const name
// can be declared just once per test.
class UtilFromScript : public keelson::js::testing::ScriptTest {
 protected:
  void SetUp() override {
    Start(&Keelson::RegisterUtilTypes);
    Eval("var K = native.Keelson;");
  }
  void ExpectResults(const std::vector<Call>& calls) {
    // The script is streamed as the failure message, since every row shares this one source
    // position. Values are compared as text, so a BigInt appears as its plain digits, without the
    // trailing n.
    for (const Call& c : calls) EXPECT_EQ(Eval(c.script), c.result) << c.script;
  }
  void ExpectErrors(const std::vector<Call>& calls) {
    for (const Call& c : calls) EXPECT_EQ(ErrorOf(c.script), c.result) << c.script;
  }
  // A native failure reaches the script as "Error: native exception: <message>", its frames apart.
  void ExpectNativeFailure(const std::string& script, const std::string& message) {
    EXPECT_EQ(ErrorOf(script), "Error: native exception: " + message) << script;
  }
};

TEST_F(UtilFromScript, IdStructConstructorsAndLayouts) {
  // Time 2^29 + 5 sets the id's top bit: a negative id, which travels as a BigInt.
  const int64_t negative = IdStruct(536870917, 7).ToLong();
  // Guards the input: 2^29 shifted up 34 places is 2^63, the sign bit. A positive id here would
  // leave the negative rows below proving nothing.
  ASSERT_LT(negative, 0);
  const IdStruct back(negative);
  // ToLong puts Time at bit 34 and Value at bit 18: (1000, 2) gives 1000 * 2^34 + 2 * 2^18 =
  // 17179869184000 + 524288 = 17179869708288. The last row reaches the same number by assigning
  // Time on an existing object, so the packing reads the fields at the time of the call.
  ExpectResults({
      {"const z = new K.IdStruct(); z.Time + ',' + z.Value", "0,0"},
      {"new K.IdStruct(1000, 2).ToLong()", "17179869708288"},
      {"typeof new K.IdStruct(1000, 2).ToLong()", "bigint"},
      {"const b = new K.IdStruct(17179869708288n); b.Time + ',' + b.Value", "262144008,0"},
      {"new K.IdStruct(1, 2).ToString()", " time: 1, value: 2"},
      {"var id = new K.IdStruct(536870917, 7).ToLong(); id", std::to_string(negative)},
      {"const r = new K.IdStruct(id); r.Time + ',' + r.Value",
       std::to_string(back.Time) + "," + std::to_string(back.Value)},
      {"const w = new K.IdStruct(1, 2); w.Time = 1000; w.ToLong()", "17179869708288"},
  });
  // The one-argument constructor wants a BigInt and the two-argument one wants plain numbers, so
  // mixing them matches neither. 2^63 is one above the largest signed 64-bit value and is refused
  // instead of wrapping to a negative id.
  ExpectErrors({
      {"new K.IdStruct(1)", "Error: invalid arguments to Keelson.IdStruct constructor"},
      {"new K.IdStruct(1n, 2)", "Error: invalid arguments to Keelson.IdStruct constructor"},
      {"new K.IdStruct(2n ** 63n)", "RangeError: IdStruct: BigInt is out of the range of a 64-bit integer"},
  });
}

TEST_F(UtilFromScript, IdGeneraterStampsTheCurrentSecond) {
  // lastTime is static state that outlives the test, and the script below overwrites it with 5, so
  // it is put back at the end.
  const int64_t saved = Keelson::IdGenerater::lastTime;
  // The id's top 30 bits are the low 30 bits of the second it was made in; its counter starts at 1.
  EXPECT_EQ(Eval(R"(
    const id = K.IdGenerater.GenerateId();
    const t = K.IdGenerater.lastTime;
    [typeof id, typeof t, BigInt.asUintN(30, id >> 34n) === BigInt.asUintN(30, t),
     ((id >> 18n) & 0xFFFFn) >= 1n, id & 0x3FFFFn].join()
  )"),
            "bigint,bigint,true,true,0");
  EXPECT_EQ(Eval("K.IdGenerater.lastTime = 5n; K.IdGenerater.lastTime"), "5");
  EXPECT_EQ(Keelson::IdGenerater::lastTime, 5);
  Keelson::IdGenerater::lastTime = saved;
}

TEST_F(UtilFromScript, MurmurHash2SelectsItsFormByArgumentKind) {
  // The same five bytes as the script arrays below, so native and script hashes are directly
  // comparable.
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> eAcute = {0xC3, 0xA9};
  const auto text = [](uint32_t h) { return std::to_string(h); };
  // Above 2^31: a hash is an unsigned number in script, never a negative one.
  ASSERT_GT(MurmurHash2::Hash(std::string("sail")), 0x80000000u);
  ExpectResults({
      {"K.MurmurHash2.Hash('sail')", text(MurmurHash2::Hash(std::string("sail")))},
      {"K.MurmurHash2.Hash('é')", text(MurmurHash2::Hash(eAcute))},  // the UTF-8 bytes
      {"K.MurmurHash2.Hash('')", "0"},
      {"K.MurmurHash2.Hash(native.ByteArray.FromArray([1, 2, 3, 4, 5]))", text(MurmurHash2::Hash(bytes))},
      {"K.MurmurHash2.Hash(native.ByteArray.FromArray([1, 2, 3, 4, 5]), 7)",
       text(MurmurHash2::Hash(bytes, 7))},
      {"K.MurmurHash2.Hash(new native.ByteArray(), 7)", "0"},
  });
  // Just a string or a ByteArray is accepted: a plain script array is not converted, and the
  // string form takes no seed. Null does match a form, so it fails later, inside the native call,
  // with a different kind of message.
  ExpectErrors({
      {"K.MurmurHash2.Hash(1)", "Error: invalid arguments to Hash"},
      {"K.MurmurHash2.Hash([1, 2])", "Error: invalid arguments to Hash"},
      {"K.MurmurHash2.Hash('a', 1)", "Error: invalid arguments to Hash"},
  });
  ExpectNativeFailure("K.MurmurHash2.Hash(null)", "MurmurHash2.Hash: data is null");
}

TEST_F(UtilFromScript, AesRoundTripsAndKeepsItsPadding) {
  const std::string key = "0123456789abcdef";
  // Text is filled with zero bytes up to a multiple of 16, and decryption leaves them in: 'abc'
  // comes back with 13 of them. A full block gains no extra one, so 16 characters encrypt to 16
  // bytes, or 24 base64 characters, while 17 need 32 bytes, or 44 characters. Empty or null text
  // returns an empty string before the key is looked at, which is why the key 'short' passes.
  ExpectResults({
      {"AesEnc = native.AesEnc; AesEnc.AesEncrypt('abc', '0123456789abcdef', '')",
       AesEnc::AesEncrypt("abc", key, "")},
      {"AesEnc.AesDecrypt(AesEnc.AesEncrypt('abc', '0123456789abcdef', null), '0123456789abcdef', '') === "
       "'abc' + '\\0'.repeat(13)",
       "true"},
      {"AesEnc.AesEncrypt('0123456789abcdef', '0123456789abcdef', '').length", "24"},
      {"AesEnc.AesEncrypt('0123456789abcdefg', '0123456789abcdef', '').length", "44"},
      // Key lengths count characters as scripts do: eight emoji are 16 characters (32 UTF-8 bytes).
      {"AesEnc.AesEncrypt('text', '😀😀😀😀😀😀😀😀', '0000000000000000')", "wVLOrCj1Dct99h6lBA/DUQ=="},
      {"const t = '航海 ⛵ sailing'; const k = 'key-of-24-characters-ok!';"
       "AesEnc.AesDecrypt(AesEnc.AesEncrypt(t, k, ''), k, '').replace(/\\0+$/, '') === t",
       "true"},
      {"AesEnc.AesEncrypt('', null, null)", ""},
      {"AesEnc.AesEncrypt(null, 'short', 'x')", ""},
  });
  ExpectNativeFailure("AesEnc.AesEncrypt('abc', null, '')", "未将对象引用设置到对象的实例。");
  // Accepted key lengths are 16, 24 and 32 characters. The rows from here try 15 (too short), 33
  // (too long) and 20 (inside the range but none of the three), each with its own message.
  ExpectNativeFailure("AesEnc.AesEncrypt('abc', '0123456789abcde', '')", "指定的密钥长度不能少于16位。");
  ExpectNativeFailure("AesEnc.AesDecrypt('abc', '0123456789abcdef0123456789abcdefg', '')",
                      "指定的密钥长度不能多于32位。");
  ExpectNativeFailure("AesEnc.AesEncrypt('abc', '01234567890123456789', '')", "指定的密钥长度不明确。");
  ExpectNativeFailure("AesEnc.AesEncrypt('abc', '0123456789abcdef', '0123456789')",
                      "指定的向量长度不能少于16位。");
}

TEST_F(UtilFromScript, EngineRandomDrawsFromTheEngineGenerator) {
  EngineRandom native;
  // The seed is set through an instance but the draws are static, so both sides use one shared
  // generator. The native numbers are collected first, and the script's own SetSeed(42) then
  // restarts the same sequence.
  native.SetSeed(42);
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += std::to_string(EngineRandom::RangeInt(0, 1000)) + ",";
  EXPECT_EQ(Eval(R"(
    const R = native.EngineRandom;
    new R().SetSeed(42);
    let drawn = '';
    for (let i = 0; i < 5; ++i) drawn += R.RangeInt(0, 1000) + ',';
    drawn
  )"),
            expected);
  // The upper bound of RangeInt is excluded, so 5 to 6 can give nothing but 5. For RangeFloat the
  // check allows both ends.
  ExpectResults({
      {"R.RangeInt(5, 6)", "5"},
      {"R.RangeFloat(2.5, 2.5)", "2.5"},
      {"const f = R.RangeFloat(0, 1); f >= 0 && f <= 1", "true"},
  });
}

}  // namespace
