/*
 * Checks that WAV and image bytes decode to the right samples and pixels, and that unusable files
 * are refused with an error naming the file and the reason. The WAV files are put together in
 * memory by small helpers: Le writes the numbers, Fmt and Riff wrap them into chunks. The image
 * tests share an ImageBudget between textures to show that bytes are charged on decoding and given
 * back when a texture goes. The last test checks an image while the renderer's size is still
 * unknown.
 */
#include "platform/assets/decoders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

#include "platform/assets/content_error.h"
#include "fixtures/media_files.h"

namespace keelson::assets {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Little-endian, as RIFF wants it, cut to the lowest `bytes` bytes: Le(0x400000, 3) gives 00 00
// 40.
std::string Le(uint32_t value, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(value >> (8 * i)));
  return s;
}

// Format 1 is integer PCM and 3 is float. The two derived fields are bytes per second and bytes
// per frame: 16-bit stereo at 100 Hz gives 400 and 4.
std::string Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
  return "fmt " + Le(16, 4) + Le(format, 2) + Le(channels, 2) + Le(rate, 4) +
         Le(rate * channels * bits / 8, 4) + Le(channels * bits / 8, 2) + Le(bits, 2);
}

// The RIFF size counts what follows it, so the four letters of WAVE are added to the chunks.
std::string Riff(const std::string& chunks) {
  return "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

TEST(Decoders, WavSampleFormats) {
  struct Case {
    const char* what;
    std::string wav;
    int channels;
    std::vector<float> samples;
  };
  float f = 0.25f;
  uint32_t raw;
  std::memcpy(&raw, &f, 4);
  // Integer samples are scaled to -1..1. 8-bit ones are unsigned around 0x80, so 0x00 is -1;
  // 0x4000 / 32768 is 0.5, and 0xC000 is -16384, so -0.5. A chunk of odd length is followed by a
  // padding byte that its size does not count. The last case declares 100 bytes but has 3, which
  // make one whole sample.
  const Case cases[] = {
      {"8-bit", Riff(Fmt(1, 1, 100, 8) + "data" + Le(2, 4) + std::string("\x80\x00", 2)), 1, {0.0f, -1.0f}},
      {"16-bit stereo",
       Riff(Fmt(1, 2, 100, 16) + "data" + Le(4, 4) + Le(0x4000, 2) + Le(0xC000, 2)),
       2,
       {0.5f, -0.5f}},
      {"24-bit", Riff(Fmt(1, 1, 100, 24) + "data" + Le(3, 4) + Le(0x400000, 3)), 1, {0.5f}},
      {"float", Riff(Fmt(3, 1, 100, 32) + "data" + Le(4, 4) + Le(raw, 4)), 1, {0.25f}},
      {"odd chunk before data",
       Riff("LIST" + Le(3, 4) + "abc" + std::string(1, '\0') + Fmt(1, 1, 100, 16) + "data" + Le(2, 4) +
            Le(0x4000, 2)),
       1,
       {0.5f}},
      {"truncated data keeps whole samples",
       Riff(Fmt(1, 1, 100, 16) + "data" + Le(100, 4) + Le(0x4000, 2) + "x"),
       1,
       {0.5f}},
  };
  for (const auto& c : cases) {
    auto clip = DecodeWav("a", Bytes(c.wav), "a.wav");
    EXPECT_EQ(clip->Channels(), c.channels) << c.what;
    EXPECT_EQ(clip->Frequency(), 100) << c.what;
    ASSERT_EQ(clip->Samples().size(), c.samples.size()) << c.what;
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(clip->Samples()[i], c.samples[i]) << c.what;
  }
}

TEST(Decoders, BadFilesAreNamedNotCrashedOn) {
  struct Case {
    std::string wav;
    const char* error;
  };
  // The last case has a fmt chunk that runs past the end: that is refused, while a data chunk cut
  // short is still read.
  const Case cases[] = {
      {"", "a.wav is not a usable WAV file: no RIFF/WAVE header"},
      {Riff("data" + Le(0, 4)), "a.wav is not a usable WAV file: no fmt chunk or no channels"},
      {Riff(Fmt(1, 1, 100, 16)), "a.wav is not a usable WAV file: no data chunk"},
      {Riff(Fmt(2, 1, 100, 4) + "data" + Le(0, 4)),
       "a.wav is not a usable WAV file: format 2 with 4-bit samples is not supported"},
      {Riff(Fmt(1, 1, 0, 16) + "data" + Le(0, 4)), "a.wav is not a usable WAV file: a sample rate of 0"},
      {Riff("fmt " + Le(1000, 4) + "xx"),
       "a.wav is not a usable WAV file: a chunk runs past the end of the file"},
  };
  for (const auto& c : cases) {
    try {
      DecodeWav("a", Bytes(c.wav), "a.wav");
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.error;
    } catch (const ContentError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  try {
    ImageBudget budget(8192, 1 << 20);
    DecodeTexture("t", Bytes("\x89PNG not really"), "t.png", budget);
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("t.png is not a readable image: ", 0), 0u) << e.what();
  }
}

// Refused from the header, before anything is decoded: a side longer than the renderer draws, or more
// decoded bytes than the budget has left over the images alive; what goes gives its bytes back.
TEST(Decoders, ImagesPastTheRenderersSizeOrTheDecodedBudgetAreRefusedFromTheirHeader) {
  // Room for exactly three images of 100x100 at 4 bytes a pixel: 120,000 bytes.
  const auto budget = std::make_shared<ImageBudget>(8192, 3 * 100 * 100 * 4);
  const std::string huge = testing::OneColourPng(16000, 16000);
  // The file is small although it would decode to 1,024,000,000 bytes, so its own size gives no
  // warning.
  ASSERT_LT(huge.size(), 100'000u);
  struct Case {
    std::string png;
    std::string error;
  };
  // A side of 8192 is within the limit and 8193 is not. The 8192x8192 image therefore fails on the
  // budget instead: 8192 * 8192 * 4 bytes are 256 MiB.
  const Case refused[] = {
      {huge, "huge.png is 16000x16000 pixels, larger than the renderer draws (8192 a side): it is not decoded"},
      {testing::OneColourPng(8193, 1),
       "huge.png is 8193x1 pixels, larger than the renderer draws (8192 a side): it is not decoded"},
      {testing::OneColourPng(8192, 8192),
       "huge.png is 8192x8192 pixels (256 MiB decoded), more than the 1 MiB decoded-image budget has left (0 MiB "
       "in use): it is not decoded"},
  };
  for (const Case& c : refused) {
    try {
      DecodeTexture("huge", Bytes(c.png), "huge.png", *budget);
      ADD_FAILURE() << c.error;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  // A refused image leaves nothing charged.
  EXPECT_EQ(budget->InUse(), 0u);
  auto first = DecodeTexture("a", Bytes(testing::OneColourPng(100, 100)), "a.png", *budget);
  EXPECT_EQ(first->Pixels()[0], 255);
  auto second = DecodeTexture("b", Bytes(testing::OneColourPng(100, 200)), "b.png", *budget);
  // 40,000 and 80,000 bytes fill the budget to its last byte, which is allowed; the next image, of
  // one pixel, needs 4 more and is refused.
  EXPECT_EQ(budget->InUse(), 3u * 100 * 100 * 4);
  EXPECT_THROW(DecodeTexture("c", Bytes(testing::OneColourPng(1, 1)), "c.png", *budget), ContentError);
  first.reset();
  // Dropping the first texture freed 40,000 bytes, and this one takes 400. It is a temporary, so
  // its bytes are back by the end of the statement.
  EXPECT_EQ(DecodeTexture("c", Bytes(testing::OneColourPng(10, 10)), "c.png", *budget)->Width(), 10);
  second.reset();
  EXPECT_EQ(budget->InUse(), 0u);
}

// The renderer's largest texture may come later (its context made on another thread): an image
// checked before then waits for it and is held to it.
TEST(Decoders, AnImageCheckedBeforeTheRenderersSizeIsKnownWaitsForIt) {
  std::promise<int> side;
  ImageBudget budget(side.get_future().share(), 1 << 20);
  // std::launch::async makes it run on its own thread; a deferred task would not start until
  // get().
  auto refusal = std::async(std::launch::async, [&] {
    try {
      DecodeTexture("t", Bytes(testing::OneColourPng(101, 1)), "t.png", budget);
      return std::string("decoded");
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
  });
  // Still waiting after 50 ms, because the side has not been set.
  EXPECT_EQ(refusal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Must come before get(), which would otherwise wait forever. The image is 101 wide, one more
  // than this side.
  side.set_value(100);
  EXPECT_EQ(refusal.get(), "t.png is 101x1 pixels, larger than the renderer draws (100 a side): it is not decoded");
}

}  // namespace
}  // namespace keelson::assets
