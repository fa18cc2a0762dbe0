/*
 * Walks both pictures' RGBA bytes pixel by pixel, counting the pixels beyond the tolerance and
 * painting the difference image in the same pass.
 */
#include "picture_compare.h"

#include <algorithm>
#include <cstdlib>

namespace keelson::host {

// The golden's size drives the loop, so actual must hold at least as many bytes; Judge compares
// the sizes first.
PictureDifference ComparePictures(const render::Image& actual, const render::Image& golden,
                                  const PictureTolerance& tolerance) {
  PictureDifference difference;
  difference.pixels = int64_t(golden.width) * golden.height;
  difference.image = {golden.width, golden.height, std::vector<uint8_t>(golden.rgba.size())};
  for (size_t p = 0; p + 3 < golden.rgba.size(); p += 4) {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(actual.rgba[p + c]) - int(golden.rgba[p + c])));
    difference.largestChannelDiff = std::max(difference.largestChannelDiff, worst);
    uint8_t* out = &difference.image.rgba[p];
    // Alpha counts like a colour. With a tolerance of 3, 100 against 103 passes and 100 against
    // 104 is marked.
    if (worst > tolerance.maxChannelDiff) {
      ++difference.differingPixels;
      out[0] = 255, out[1] = 0, out[2] = 255;
    } else {
      // A third of the golden's brightness: the scene stays legible behind the marks.
      const int grey = (golden.rgba[p] * 77 + golden.rgba[p + 1] * 150 + golden.rgba[p + 2] * 29) / 256 / 3;
      // The weights add up to 256, so white gives 255 / 3 = 85.
      out[0] = out[1] = out[2] = static_cast<uint8_t>(grey);
    }
    out[3] = 255;
  }
  return difference;
}

}  // namespace keelson::host
