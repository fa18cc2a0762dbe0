/*
 * Hashes and signs small inputs and compares the results with known digests or with each other.
 * Keys are generated fresh in each signature test and passed through PEM text, so signing and
 * verifying meet only through what was exported. A wrong signature is expected to give false,
 * while an unreadable file or key is expected to throw ContentError.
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
  // Both pieces fall inside one 64-byte SHA-256 block, so the hasher has to carry a partly filled
  // block between calls.
  Sha256 pieces;
  pieces.Update(std::string_view("a"));
  pieces.Update(std::string_view("bc"));
  EXPECT_EQ(pieces.FinishHex(), Sha256Hex(std::string_view("abc")));

  testing::TempDir temp;
  // 200000 bytes are exactly 3125 blocks of 64, so the padding needs a block of its own.
  std::string big(200000, 'x');
  EXPECT_EQ(Sha256FileHex(testing::WriteTestFile(temp / "big", big)), Sha256Hex(big));
  EXPECT_THROW(Sha256FileHex(temp / "missing"), ContentError);
}

TEST(Ed25519, SignaturesVerifyOnlyForTheirMessageAndKey) {
  SigningKey key = SigningKey::Generate();
  SigningKey other = SigningKey::Generate();
  VerifyKey trusted = VerifyKey::FromPem(key.PublicPem(), "test");
  std::string signature = key.SignHex("catalog text");
  ASSERT_EQ(signature.size(), 128u);

  EXPECT_TRUE(trusted.Verify("catalog text", signature));
  EXPECT_FALSE(trusted.Verify("catalog text!", signature));
  EXPECT_FALSE(trusted.Verify("catalog text", other.SignHex("catalog text")));
  std::string flipped = signature;
  // Picks a digit that differs from the present one, so the signature really changes yet stays
  // valid hex of the same length.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  EXPECT_FALSE(trusted.Verify("catalog text", flipped));
  EXPECT_FALSE(trusted.Verify("catalog text", signature.substr(2)));
  EXPECT_FALSE(trusted.Verify("catalog text", std::string(128, 'z')));
}

TEST(Ed25519, KeysSurvivePemAndBadKeysAreNamed) {
  SigningKey key = SigningKey::Generate();
  SigningKey reloaded = SigningKey::FromPem(key.PrivatePem(), "memory");
  EXPECT_EQ(reloaded.PublicPem(), key.PublicPem());
  EXPECT_TRUE(VerifyKey::FromPem(key.PublicPem(), "pub").Verify("m", reloaded.SignHex("m")));

  try {
    VerifyKey::FromPem(key.PrivatePem(), "the setting trustedPublicKey");
    // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
    FAIL() << "a private key was taken as a public key";
  } catch (const ContentError& e) {
    EXPECT_STREQ(e.what(), "no Ed25519 public key in the setting trustedPublicKey");
  }
  EXPECT_THROW(SigningKey::FromPem("garbage", "x"), ContentError);
  EXPECT_THROW(SigningKey::FromPemFile("/nonexistent/key"), ContentError);
}

}  // namespace
}  // namespace keelson::assets
