/*
 * Checks AES in CBC mode with text in and Base64 out, against stored results. Encryption fills the
 * UTF-8 bytes with zeros up to whole 16-byte blocks, and decryption gives them back with the zeros
 * still there, so round trips are compared with ZeroPadded. Short cases compare the Base64 itself,
 * long ones its length and SHA-256. Failures arrive as std::invalid_argument, first from checks on
 * key and IV lengths in characters, then from the cipher's own checks on bytes.
 */
#include "util/aes_enc.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <string>

#include "util/text_encoding.h"

namespace {

using Text = std::optional<std::string>;

struct CipherCase {
  const char* name;
  std::string value;
  std::string key;
  // Null and empty both mean that the first 16 characters of the key serve as the IV.
  Text iv;
  std::string base64;  // from `openssl enc -aes-N-cbc -nopad` over the zero-padded UTF-8 bytes
};

const CipherCase kCipherCases[] = {
    {"16-character key, IV from the key", "abc", "0123456789abcdef", "", "uloj0DPWIwtOuvT4+n46Xw=="},
    {"null IV is the empty IV", "abc", "0123456789abcdef", std::nullopt, "uloj0DPWIwtOuvT4+n46Xw=="},
    {"24-character key, one whole block", "exactly16bytes!!", "0123456789abcdefghijklmn", "fedcba9876543210",
     "TI2/Pbi4RVaLya/PcxFLIg=="},
    {"32-character key, 17 bytes make two blocks", "seventeen bytes!!", "0123456789abcdefghijklmnopqrstuv",
     "ivivivivivivivi!", "LXtQiS0dneYpOT/rvhvp3g6SkaiDa05fYd7Rfd90F6k="},
    {"non-ASCII text", "航海 ⛵ sailing", "0123456789abcdef", "",
     "+wwP8/8yY/mGOSbvJP52SYoO1QA2YUhs527O5ryazPc="},
    {"IV from the first 16 of 24 characters", "prefix iv", "0123456789abcdefGHIJKLMN", "",
     "yvFLCgYx+la5u9mLZ0Ul5A=="},
    // Lengths are counted in characters, the cipher size in UTF-8 bytes.
    {"16 characters, 24 bytes: AES-192", "text", "éééééééé01234567", "0000000000000000",
     "7FDvb7cBYfJGqYysRiyxCg=="},
    {"8 emoji are 16 characters, 32 bytes: AES-256", "text", "😀😀😀😀😀😀😀😀", "0000000000000000",
     "wVLOrCj1Dct99h6lBA/DUQ=="},
};

std::string ZeroPadded(const std::string& text) {
  std::string padded = text;
  // Rounds up to a multiple of 16: 17 bytes give 32 / 16 * 16 = 32, while 16 give 31 / 16 * 16 =
  // 16 and 0 stays 0.
  padded.resize((text.size() + 15) / 16 * 16, '\0');
  return padded;
}

TEST(AesEnc, EncryptMatchesReferenceCiphertexts) {
  for (const auto& c : kCipherCases) EXPECT_EQ(AesEnc::AesEncrypt(c.value, c.key, c.iv), c.base64) << c.name;
}

// The zeros cannot be told from zeros that were part of the text, so stripping them is left to the
// caller.
TEST(AesEnc, DecryptKeepsTheZeroPadding) {
  for (const auto& c : kCipherCases)
    EXPECT_EQ(AesEnc::AesDecrypt(c.base64, c.key, c.iv), ZeroPadded(c.value)) << c.name;

  const std::string abc = AesEnc::AesDecrypt("uloj0DPWIwtOuvT4+n46Xw==", "0123456789abcdef", "");
  // The 13 zeros are added by count, because a string built from a literal would end at the first
  // one: 3 + 13 makes one block.
  EXPECT_EQ(abc, std::string("abc") + std::string(13, '\0'));
}

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr), 1);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static const char digits[] = "0123456789abcdef";
    // High half first, so the byte 0xe3 becomes "e3". The digest is unsigned, which keeps both
    // indexes within 0 to 15.
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

// Longer than the cipher's working chunk, with a partial last block: the chain must run unbroken.
TEST(AesEnc, LongTextMatchesReference) {
  std::string text(100005, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string key = "0123456789abcdef", iv = "fedcba9876543210";

  const std::string base64 = AesEnc::AesEncrypt(text, key, iv);
  // 100005 bytes fill 6251 blocks, or 100016 bytes; Base64 turns each started group of 3 into 4
  // characters, so 33339 * 4 = 133356.
  ASSERT_EQ(base64.size(), 133356u);
  // Under CBC the opening characters depend only on the start of the text, while the end depends
  // on every block before it. The digest below covers what lies between.
  EXPECT_EQ(base64.substr(0, 40), "VwYMLG+ve4rDNUscv/f1ohH5fM5heybvXjtDxA1l");
  EXPECT_EQ(base64.substr(base64.size() - 40), "XCZmyW1MvyxUpo6xose1YHRlfMRvH8UuM/nmYC8=");
  EXPECT_EQ(Sha256Hex(base64), "5b7a5b901a216064220ae5124f662dbb033ab7db6f67136c6865869aef245f68");
  EXPECT_EQ(AesEnc::AesDecrypt(base64, key, iv), ZeroPadded(text));
}

// Outputs of the earlier two-step implementation (cipher a chunk, then Base64 it from a copy), kept
// to show the one-pass cipher gives the same text: lengths 0, 1, 15, 16, 17, around the Base64
// vector width, the working chunk and the earlier chunk, 1 MiB, and non-ASCII text.
std::string Letters(size_t length) {
  std::string text(length, '\0');
  // The letters repeat every 26 bytes and blocks every 16, so neighbouring blocks differ and a
  // swapped or skipped block shows.
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// Appends whole phrases, so no character is cut and the result may run past the size asked for.
// The phrase is 13 bytes: asking for 100 gives 8 phrases, 104 bytes.
std::string Sailing(size_t atLeastBytes) {
  std::string text;
  while (text.size() < atLeastBytes) text += "航海 ⛵ é";
  return text;
}

TEST(AesEnc, EncryptGivesWhatTheEarlierImplementationGave) {
  const std::string key16 = "0123456789abcdef", iv = "fedcba9876543210";
  const std::string key32 = "0123456789abcdefghijklmnopqrstuv";
  const struct {
    std::string value;
    std::string key;
    std::string iv;
    // Follows from the padded length: 49 bytes become 64, which is 22 groups of 3 and so 88
    // characters. The pairs 48 and 49, or 12288 and 12289, show the step to one more block.
    size_t base64Size;
    const char* sha256;  // of the Base64 text
  } cases[] = {
      {Letters(0), key16, iv, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Letters(1), key16, iv, 24, "fd7c747fd06d41f73a387dc5b1e89ec99325cbfb6354469e477edbec7add1ef3"},
      {Letters(15), key16, iv, 24, "98c06de5dfe4b3c221576c2ef4fcece377d42f51885c883a226bfedc446d866c"},
      {Letters(16), key16, iv, 24, "4338bf67c0dcc7221b5f801089f3032f9ea3c5fac5436c1d5ee2a0cd9f56dbf9"},
      {Letters(17), key16, iv, 44, "c42e4b2545875d5730b31f2eb043e62dc311b82afb7b995f19a1d3734eb9db83"},
      {Letters(47), key16, iv, 64, "34561cd2da2deab2bf18e66957aa7865bd6031fd59ca9b7d89beb0a105bec819"},
      {Letters(48), key16, iv, 64, "c36bbca7c87cc794caff3433775e1ccc88c6ccecf57b46c1d7652b32afe584a1"},
      {Letters(49), key16, iv, 88, "251679e71154dd66ed6dd5ad3774a448453aa9f98d144b0e08033844267c8854"},
      {Letters(12287), key16, iv, 16384, "ec107968400c458da813b172935a80fe884e38ffa82f65d72556d02faa6c95d0"},
      {Letters(12288), key16, iv, 16384, "135081e97ebf7c5f9f56636cfaae7a2ad2726f1718361657ad49a30102b5d69a"},
      {Letters(12289), key16, iv, 16408, "6175c9432b0aa628100cc0606d1fd110d96517f6048b10d26627939ab9740b11"},
      {Letters(49151), key16, iv, 65536, "52eca7cb4c215a8e9d4d41510becd024c585070edbf5c6aa722222d9d64f60da"},
      {Letters(49152), key16, iv, 65536, "67a7c1a1bd2e37ec7934b3a3e6de37b0d88d583369e618a800b5d72ee2cdfe9e"},
      {Letters(49153), key16, iv, 65560, "e62af9c3b493a34be6f9e27385beb4f17fad80d56a15a91c0bd5ff8be5d95456"},
      {Letters(1u << 20), key16, iv, 1398104,
       "abc86fe6950347a5a4b95ed2f985a45ecaa8685d6a06dff9bb886bddc24ec7ca"},
      {Sailing(10), key32, "", 24, "0bdf21aff2ec4c4751135b0fd29c26c4ce4e29b8ba6e229b792dad0182248b1d"},
      {Sailing(100), key32, "", 152, "00189be40b77da13a71c8d75850128baf5b51769917ca9c9ab9cf96b70bcbce9"},
      {Sailing(1u << 20), key32, "", 1398124,
       "fa26f88e4837d5f6bbb524001ed149c5c0f46ee3cb068f6f665f3d61efd862c5"},
  };
  for (const auto& c : cases) {
    const std::string base64 = AesEnc::AesEncrypt(c.value, c.key, c.iv);
    EXPECT_EQ(base64.size(), c.base64Size) << c.value.size() << " bytes";
    EXPECT_EQ(Sha256Hex(base64), c.sha256) << c.value.size() << " bytes";
    // Empty text encrypts to empty text; the test for empty and null values covers decrypting it.
    if (!c.value.empty()) {
      EXPECT_EQ(AesEnc::AesDecrypt(base64, c.key, c.iv), ZeroPadded(c.value)) << c.value.size() << " bytes";
    }
  }
}

// Text that already fills its blocks gets no extra one: 16 bytes stay 16 and give 24 characters. A
// scheme that always pads, such as PKCS#7, would give 44 here, the size that 17 bytes reach with
// two blocks.
TEST(AesEnc, CiphertextLengthIsWholeBlocks) {
  const std::string key = "0123456789abcdef";
  EXPECT_EQ(AesEnc::AesEncrypt(std::string(16, 'x'), key, "").size(), 24u);
  EXPECT_EQ(AesEnc::AesEncrypt(std::string(17, 'x'), key, "").size(), 44u);
}

// The keys and IV here would be refused for any other value, so the test for an empty value has to
// come before the length checks.
TEST(AesEnc, EmptyOrNullValueGivesEmptyTextWithoutChecks) {
  for (const Text& value : {Text(""), Text(std::nullopt)}) {
    EXPECT_EQ(AesEnc::AesEncrypt(value, "short", ""), "");
    EXPECT_EQ(AesEnc::AesEncrypt(value, std::nullopt, "bad"), "");
    EXPECT_EQ(AesEnc::AesDecrypt(value, "short", ""), "");
  }
}

// Key and IV are optional because a null key has its own message, different from that of an empty
// one.
struct ErrorCase {
  const char* name;
  Text key;
  Text iv;
  const char* message;
};

TEST(AesEnc, KeyAndIvLengthErrors) {
  // Characters are counted as UTF-16 units, so an emoji counts as 2 and 15 + 2 = 17 is neither 16,
  // 24 nor 32. The 20-character key with a short IV must report the key, which fixes the order of
  // the checks.
  const ErrorCase cases[] = {
      {"null key", std::nullopt, "", "未将对象引用设置到对象的实例。"},
      {"15 characters", "0123456789abcde", "", "指定的密钥长度不能少于16位。"},
      {"empty key", "", "", "指定的密钥长度不能少于16位。"},
      {"33 characters", std::string(33, 'k'), "", "指定的密钥长度不能多于32位。"},
      {"20 characters", std::string(20, 'k'), "", "指定的密钥长度不明确。"},
      {"15 + one emoji is 17 characters", "0123456789abcde😀", "", "指定的密钥长度不明确。"},
      {"key checked before IV", std::string(20, 'k'), "short", "指定的密钥长度不明确。"},
      {"10-character IV", "0123456789abcdef", "0123456789", "指定的向量长度不能少于16位。"},
  };
  for (const auto& c : cases) {
    // Both directions must give the same errors, so each row runs through encrypt and decrypt by
    // function pointer.
    for (auto* operation : {&AesEnc::AesEncrypt, &AesEnc::AesDecrypt}) {
      try {
        // The value is valid Base64 for 4 bytes, less than a block. Decrypt can give the expected
        // message only if it looks at key and IV before the ciphertext's length.
        operation("dGV4dA==", c.key, c.iv);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.message) << c.name;
      }
    }
  }
}

// Failures of the cipher itself: the text checks pass, the UTF-8 bytes do not fit AES.
TEST(AesEnc, CipherRejectsKeyAndIvBytes) {
  // Two é at 2 bytes each and 14 ASCII characters make 18 bytes, no AES key size. The last row's
  // key is fine at 24 bytes, but its first 16 characters, used as the IV, are also 24 bytes.
  const ErrorCase cases[] = {
      {"16 characters, 18 bytes", "éé0123456789abcd", "0000000000000000", "key must be 16, 24 or 32 bytes"},
      {"17-character IV", "0123456789abcdef", "0123456789abcdefg", "IV must be 16 bytes"},
      {"16-character IV of 17 bytes", "0123456789abcdef", "é123456789abcdef", "IV must be 16 bytes"},
      {"IV from a non-ASCII key prefix", "éééééééé01234567", "", "IV must be 16 bytes"},
  };
  for (const auto& c : cases) {
    for (auto* operation : {&AesEnc::AesEncrypt, &AesEnc::AesDecrypt}) {
      try {
        operation("dGV4dA==", c.key, c.iv);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const std::invalid_argument& e) {
        // Looks for the text anywhere in the message, so wording around it may change, unlike the
        // exact comparison of the length errors.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      }
    }
  }
}

TEST(AesEnc, DecryptRejectsBadCiphertext) {
  const std::string key = "0123456789abcdef";
  // The Base64 reader is strict: it skips no leading space and takes "=" only at the end. The last
  // value decodes cleanly, so it gets as far as the block check: 16 characters with two "=" hold
  // 10 bytes.
  const struct {
    const char* value;
    const char* message;
  } table[] = {
      {"abc", "not valid Base64"},   // length not a multiple of 4
      {"ab!d", "not valid Base64"},  // not in the alphabet
      {"ab=d", "not valid Base64"},  // padding inside
      {"====", "not valid Base64"},
      {" uloj0DPWIwtOuvT4+n46Xw==", "not valid Base64"},
      {"QUJDREVGR0hJSg==", "10 bytes, not a whole number of 16-byte blocks"},  // "ABCDEFGHIJ"
  };
  for (const auto& c : table) {
    try {
      AesEnc::AesDecrypt(c.value, key, "");
      ADD_FAILURE() << c.value << ": no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.value << ": " << e.what();
    }
  }
}

// Garbage from a wrong key still reaches the script as text: malformed UTF-8 becomes U+FFFD.
TEST(AesEnc, WrongKeyDecryptsToValidUtf8) {
  // A wrong key raises no error, because zero padding leaves nothing to check the result against.
  const std::string garbage = AesEnc::AesDecrypt("uloj0DPWIwtOuvT4+n46Xw==", "fedcba9876543210", "");
  EXPECT_FALSE(garbage.empty());
  // Text that is already valid passes through the conversion unchanged, so equality shows that
  // decrypt had converted it.
  EXPECT_EQ(Keelson::Text::ToValidUtf8(garbage), garbage);
}

}  // namespace
