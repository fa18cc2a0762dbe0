#pragma once
// The one failure type of the content system: a message that names what was wrong.
#include <stdexcept>
#include <string>

namespace keelson::assets {

class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace keelson::assets
