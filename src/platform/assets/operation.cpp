/*
 * Tracks an operation from pending to done and runs its release action at most once, on request or
 * by itself on completion.
 */
#include "platform/assets/operation.h"

#include <algorithm>

namespace keelson::assets {

std::string_view OperationStatusName(OperationStatus status) {
  switch (status) {
    case OperationStatus::Succeeded:
      return "Succeeded";
    case OperationStatus::Failed:
      return "Failed";
    default:
      return "None";
  }
}

float OperationState::Progress() const {
  if (IsDone()) return 1.0f;
  return progress_ ? std::clamp(progress_(), 0.0f, 1.0f) : 0.0f;
}

void OperationState::Release() {
  if (released_) throw ContentError("the operation was already released");
  // Set before the action runs, so that an action calling Release again gets the error instead of
  // a second run.
  released_ = true;
  progress_ = nullptr;
  if (auto action = std::move(releaseAction_)) action();
}

void OperationState::MarkDone(OperationStatus status, std::string error) {
  status_ = status;
  error_ = std::move(error);
  if (autoRelease_ && !released_) Release();
}

}  // namespace keelson::assets
