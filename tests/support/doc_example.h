#pragma once
// The fenced block that follows "<!-- example: NAME -->" on a page of docs/, so that a test runs the
// example a reader sees and the page cannot drift from the code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace keelson::testing {

inline std::string DocExample(const std::string& page, const std::string& name) {
  const std::filesystem::path file = std::filesystem::path(KEELSON_DOCS_DIR) / page;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  const size_t marker = doc.find("<!-- example: " + name + " -->");
  const size_t fence = marker == std::string::npos ? marker : doc.find("```", marker);
  const size_t begin = fence == std::string::npos ? fence : doc.find('\n', fence);
  const size_t end = begin == std::string::npos ? begin : doc.find("\n```", begin);
  if (end == std::string::npos) {
    ADD_FAILURE() << file << " has no example " << name;
    return {};
  }
  return doc.substr(begin + 1, end - begin);
}

}  // namespace keelson::testing
