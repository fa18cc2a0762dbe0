#pragma once
// A frame against its golden picture: which pixels differ beyond a per-channel tolerance, by how
// much at most, and a difference image that shows where.
#include <cstdint>
#include <vector>

#include "platform/render/png_file.h"

namespace keelson::host {

struct PictureTolerance {
  int maxChannelDiff = 3;          // a pixel differs when one of its channels is further off than this
  double maxDifferentShare = 0.0;  // the share of the pixels (0 to 1) that may differ
};

struct PictureDifference {
  int64_t differingPixels = 0;
  int64_t pixels = 0;
  int largestChannelDiff = 0;  // over every pixel, differing or not
  // The golden dimmed to grey, with the differing pixels in magenta.
  render::Image image;
  double Share() const { return pixels == 0 ? 0.0 : double(differingPixels) / double(pixels); }
  bool Within(const PictureTolerance& tolerance) const { return Share() <= tolerance.maxDifferentShare; }
};

// Both of the same size.
PictureDifference ComparePictures(const render::Image& actual, const render::Image& golden,
                                  const PictureTolerance& tolerance);

}  // namespace keelson::host
