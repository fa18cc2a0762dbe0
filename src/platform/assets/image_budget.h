#pragma once
// What decoded images may take, checked from an image's header before a pixel is decoded: no side
// longer than the renderer draws (its largest texture), and no more decoded bytes alive at once,
// over every image, than the budget. A texture holds its share until it goes, on whatever thread
// lets it go, so the budget is shared and thread-safe (content workers reserve).
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <utility>

namespace keelson::assets {

class ImageBudget : public std::enable_shared_from_this<ImageBudget> {
 public:
  ImageBudget(int maxSide, uint64_t maxBytes);
  // The longest side once the renderer knows it (a context made on another thread): the first image
  // checked waits for it.
  ImageBudget(std::shared_future<int> maxSide, uint64_t maxBytes)
      : maxSide_(std::move(maxSide)), maxBytes_(maxBytes) {}

  // Bytes of the budget held by one decoded image, given back when it goes.
  class Share {
   public:
    Share() = default;
    Share(std::shared_ptr<ImageBudget> budget, uint64_t bytes) : budget_(std::move(budget)), bytes_(bytes) {}
    Share(Share&& other) noexcept
        : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}
    Share& operator=(Share&&) = delete;
    ~Share() {
      if (budget_) budget_->inUse_ -= bytes_;
    }

   private:
    std::shared_ptr<ImageBudget> budget_;
    uint64_t bytes_ = 0;
  };

  // Throws ContentError naming `origin`, its size and the limit it passes.
  Share Reserve(const std::string& origin, int width, int height);
  uint64_t InUse() const { return inUse_; }
  int MaxSide() const { return maxSide_.get(); }

 private:
  const std::shared_future<int> maxSide_;
  const uint64_t maxBytes_;
  std::atomic<uint64_t> inUse_ = 0;
};

}  // namespace keelson::assets
