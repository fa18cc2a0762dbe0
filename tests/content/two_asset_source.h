#pragma once
// Content sources with two assets addressed A and B, each in a bundle of its own and nothing else,
// so that a catalog built from them has exactly the keys A and B.
#include <filesystem>

#include "fixtures/test_files.h"

namespace keelson::testing {

inline void WriteTwoAssetSource(const std::filesystem::path& source) {
  WriteTestFile(source / "content.json", R"({"rules": [{"glob": "a.txt", "address": "A", "bundle": "a"},
                                            {"glob": "b.txt", "address": "B", "bundle": "b"}]})");
  WriteTestFile(source / "a.txt", "a1");
  WriteTestFile(source / "b.txt", "b1");
}

}  // namespace keelson::testing
