/*
 * Checks the hashing and signing that content updates rest on. Digests and MACs are compared with
 * published values, and the incremental and file forms of SHA-256 with the one-shot form.
 * Signatures are made with freshly generated keys, so those tests check how signing, verifying and
 * PEM text fit together rather than fixed bytes. A signature that does not fit makes Verify return
 * false, while an unusable key or a missing file throws ContentError.
 */
#include <gtest/gtest.h>

#include "fixtures/test_files.h"
#include "platform/assets/content_error.h"
#include "platform/assets/ed25519.h"
#include "platform/assets/sha256.h"
#include "support/temp_dir.h"

namespace keelson::assets {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(std::string_view("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Feeding the text in pieces must give the digest of the whole, wherever it is split.
  Sha256 pieces;
  pieces.Update(std::string_view("a"));
  pieces.Update(std::string_view("bc"));
  EXPECT_EQ(pieces.FinishHex(), Sha256Hex(std::string_view("abc")));

  testing::TempDir temp;
  std::string big(200000, 'x');
  EXPECT_EQ(Sha256FileHex(testing::WriteTestFile(temp / "big", big)), Sha256Hex(big));
  EXPECT_THROW(Sha256FileHex(temp / "missing"), ContentError);
}

// RFC 4231, cases 1 and 2; and a key longer than the block, which is hashed first (case 6).
TEST(HmacSha256, KnownMacs) {
  auto bytes = [](std::string_view s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  // Writes the high four bits of each byte first, so 0xb0 becomes "b0".
  auto hex = [](const std::array<uint8_t, 32>& mac) {
    std::string out;
    for (uint8_t b : mac) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
  };
  // SHA-256 works in blocks of 64 bytes, so the key of 131 takes the path that hashes it first,
  // while the one of 20 does not.
  const std::string twenty(20, '\x0b'), long_key(131, '\xaa');
  EXPECT_EQ(hex(HmacSha256(bytes(twenty), bytes("Hi There"))),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hex(HmacSha256(bytes("Jefe"), bytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hex(HmacSha256(bytes(long_key), bytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Ed25519, SignaturesVerifyOnlyForTheirMessageAndKey) {
  SigningKey key = SigningKey::Generate();
  SigningKey other = SigningKey::Generate();
  VerifyKey trusted = VerifyKey::FromPem(key.PublicPem(), "test");
  std::string signature = key.SignHex("catalog text");
  // An Ed25519 signature is 64 bytes, two hex digits each. An ASSERT, because the code below
  // changes a digit by its index.
  ASSERT_EQ(signature.size(), 128u);

  EXPECT_TRUE(trusted.Verify("catalog text", signature));
  EXPECT_FALSE(trusted.Verify("catalog text!", signature));
  EXPECT_FALSE(trusted.Verify("catalog text", other.SignHex("catalog text")));
  std::string flipped = signature;
  // Picks a digit that is sure to differ and is still hex, so the signature stays well formed and
  // fails in the verification itself.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  EXPECT_FALSE(trusted.Verify("catalog text", flipped));
  // One byte short, and then the right length without a single hex digit: malformed input gives
  // false, not an exception.
  EXPECT_FALSE(trusted.Verify("catalog text", signature.substr(2)));
  EXPECT_FALSE(trusted.Verify("catalog text", std::string(128, 'z')));
}

TEST(Ed25519, KeysSurvivePemAndBadKeysAreNamed) {
  SigningKey key = SigningKey::Generate();
  SigningKey reloaded = SigningKey::FromPem(key.PrivatePem(), "memory");
  EXPECT_EQ(reloaded.PublicPem(), key.PublicPem());
  EXPECT_TRUE(VerifyKey::FromPem(key.PublicPem(), "pub").Verify("m", reloaded.SignHex("m")));

  try {
    // A private key is valid PEM too, but it must not pass for a public one. The second argument
    // is the name that the error gives for the source.
    VerifyKey::FromPem(key.PrivatePem(), "the setting trustedPublicKey");
    FAIL() << "a private key was taken as a public key";
  } catch (const ContentError& e) {
    EXPECT_STREQ(e.what(), "no Ed25519 public key in the setting trustedPublicKey");
  }
  EXPECT_THROW(SigningKey::FromPem("garbage", "x"), ContentError);
  EXPECT_THROW(SigningKey::FromPemFile("/nonexistent/key"), ContentError);
}

}  // namespace
}  // namespace keelson::assets
