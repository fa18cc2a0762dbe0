#include "util/base64_in_place.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace {

// Every length up to a few vector blocks (the vector path starts at 48 bytes and leaves a scalar
// head and tail), then large ones: the same text as OpenSSL's encoder, and nothing written past it.
TEST(Base64InPlace, MatchesOpenSslForEveryLength) {
  std::mt19937 random(17);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 400; ++n) lengths.push_back(n);
  for (size_t n : {4095u, 4096u, 4097u, 65535u, 1u << 20}) lengths.push_back(n);
  for (const size_t length : lengths) {
    std::string bytes(length, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    std::string expected(Keelson::Base64Length(length) + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(length));
    expected.pop_back();

    std::string buffer = bytes;
    buffer.resize(Keelson::Base64Length(length) + 8, '#');
    Keelson::ExpandToBase64InPlace(buffer.data(), length);
    ASSERT_EQ(buffer.substr(0, Keelson::Base64Length(length)), expected) << length << " bytes";
    ASSERT_EQ(buffer.substr(Keelson::Base64Length(length)), "########") << length << " bytes";
  }
}

}  // namespace
