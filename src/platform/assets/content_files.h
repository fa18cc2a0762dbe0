#pragma once
// File steps of the content system that the engine's atomic write does not cover: committing a file
// that was written piece by piece (a bundle, a download), and reading a file whole.
#include <filesystem>
#include <string>
#include <string_view>

namespace keelson::assets {

// Flushes a finished file to disk and renames it over `target`, then flushes the folder, so that
// `target` appears whole and durable or not at all. Throws ContentError naming `target` when a step
// fails; the finished file (or, once renamed, `target`) is then removed.
void CommitFile(const std::filesystem::path& finished, const std::filesystem::path& target);

// The engine's atomic write, failing with a ContentError that names the file.
void StoreFile(const std::filesystem::path& target, std::string_view bytes);

// Throws ContentError naming the file.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace keelson::assets
