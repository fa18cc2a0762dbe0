// Each beside its limit in one run: MurmurHash2 against a plain copy of the published algorithm, and
// AesEnc::AesEncrypt (goal: at least 0.7 x) against raw EVP AES-CBC on the same bytes, which leaves out
// only the Base64 text and the result string. Both limits first check that they compute the same.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/aes_enc.h"
#include "util/base64_in_place.h"
#include "util/murmur_hash2.h"

namespace {

// The published 32-bit MurmurHash2, as written by its author; the block read is a memcpy, which is what
// the original's unaligned pointer read does on x86 without its undefined behaviour.
uint32_t ReferenceMurmurHash2(const void* key, int len, uint32_t seed) {
  const uint32_t m = 0x5bd1e995;
  const int r = 24;
  uint32_t h = seed ^ len;
  const unsigned char* data = static_cast<const unsigned char*>(key);
  while (len >= 4) {
    uint32_t k;
    std::memcpy(&k, data, 4);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    data += 4;
    len -= 4;
  }
  switch (len) {
    case 3:
      h ^= data[2] << 16;
      [[fallthrough]];
    case 2:
      h ^= data[1] << 8;
      [[fallthrough]];
    case 1:
      h ^= data[0];
      h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

const std::vector<uint8_t>& HashInput() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(64u << 20);
    std::mt19937 random(7);
    for (auto& x : b) x = static_cast<uint8_t>(random());
    return b;
  }();
  return bytes;
}

void BM_MurmurHash2(benchmark::State& state) {
  const auto& input = HashInput();
  for (auto _ : state) benchmark::DoNotOptimize(Keelson::MurmurHash2::Hash(input, 0x9747B28C));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_MurmurHash2)->Unit(benchmark::kMillisecond);

void BM_MurmurHash2Reference(benchmark::State& state) {
  const auto& input = HashInput();
  if (ReferenceMurmurHash2(input.data(), static_cast<int>(input.size()), 0x9747B28C) !=
      Keelson::MurmurHash2::Hash(input, 0x9747B28C))
    state.SkipWithError("the reference disagrees with MurmurHash2::Hash");
  for (auto _ : state)
    benchmark::DoNotOptimize(ReferenceMurmurHash2(input.data(), static_cast<int>(input.size()), 0x9747B28C));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_MurmurHash2Reference)->Unit(benchmark::kMillisecond);

const std::string kKey = "0123456789abcdef";
const std::string kIv = "fedcba9876543210";

const std::string& CipherInput() {
  static const std::string text = [] {
    std::string t(1u << 20, '\0');
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char>('a' + i % 26);
    return t;
  }();
  return text;
}

void BM_AesEncrypt(benchmark::State& state) {
  const auto& text = CipherInput();
  for (auto _ : state) benchmark::DoNotOptimize(AesEnc::AesEncrypt(text, kKey, kIv));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AesEncrypt)->Unit(benchmark::kMicrosecond);

void BM_EvpAesCbcRaw(benchmark::State& state) {
  const auto& text = CipherInput();
  std::vector<unsigned char> out(text.size() + 16);
  const auto* key = reinterpret_cast<const unsigned char*>(kKey.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(kIv.data());
  // The text is a whole number of blocks, so no padding: the same ciphertext as AesEncrypt's.
  std::string expected(Keelson::Base64Length(text.size()) + 1, '\0');
  for (auto _ : state) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0, last = 0;
    EVP_EncryptInit_ex2(context, EVP_aes_128_cbc(), key, iv, nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out.data(), &written, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(context, out.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()), out.data(),
                  static_cast<int>(text.size()));
  expected.pop_back();
  if (expected != AesEnc::AesEncrypt(text, kKey, kIv))
    state.SkipWithError("raw EVP disagrees with AesEncrypt");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EvpAesCbcRaw)->Unit(benchmark::kMicrosecond);

}  // namespace
