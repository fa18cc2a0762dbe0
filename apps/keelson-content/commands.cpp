/*
 * Runs the build, keygen, verify and ls subcommands in one shape: parse the arguments, return 2 on
 * wrong usage, then work inside a try block that turns a content error into a line on stderr and
 * exit code 1. Keygen makes the key pair: Build signs with the private half and Verify checks with
 * the public one. Build first sends its source through the atlas staging, so what gets packed may
 * be a temporary copy.
 */
#include "commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "platform/assets/content_builder.h"
#include "platform/assets/content_error.h"
#include "platform/assets/content_files.h"
#include "platform/assets/ed25519.h"
#include "platform/assets/signed_catalog.h"
#include "platform/ui/package_description.h"
#include "ui_atlases.h"

namespace keelson::content_tool {
namespace {

namespace fs = std::filesystem;
using namespace keelson::assets;

// Positional arguments and "--name value" options; an unknown option or a missing value is a usage error.
struct Parsed {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// "SRC OUT --key k.pem" gives the positionals SRC and OUT and the option key = k.pem. Options may
// stand before, between or after the positionals. Null means the reason has already been printed,
// so callers just return 2.
std::optional<Parsed> Parse(const std::vector<std::string>& args, const std::vector<std::string>& known,
                            const char* command) {
  Parsed parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!args[i].starts_with("--")) {
      parsed.positional.push_back(args[i]);
      continue;
    }
    std::string name = args[i].substr(2);
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      std::cerr << "keelson-content " << command << ": unknown option " << args[i] << "\n";
      return std::nullopt;
    }
    if (i + 1 == args.size()) {
      std::cerr << "keelson-content " << command << ": option " << args[i] << " needs a value\n";
      return std::nullopt;
    }
    // The next word is taken whatever it looks like, even one that starts with "--". An option
    // given twice keeps its last value.
    parsed.options[name] = args[++i];
  }
  return parsed;
}

int Usage(const char* command, const char* synopsis) {
  std::cerr << "usage: keelson-content " << command << " " << synopsis << "\n";
  return 2;
}

int Failed(const char* command, const std::string& what) {
  std::cerr << "keelson-content " << command << ": " << what << "\n";
  return 1;
}

// The private key is created readable by its owner alone, and never over an existing file.
void WriteSecret(const fs::path& file, const std::string& text) {
  // O_EXCL makes the existence test and the creation one step, and the mode is set at creation, so
  // the file is at no moment open to other users.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw ContentError("cannot create " + file.string() + ": " + std::strerror(errno));
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    // A partial key is useless, and leaving it would make the next attempt fail on O_EXCL.
    fs::remove(file);
    throw ContentError("cannot write " + file.string());
  }
}

}  // namespace

int Build(const std::vector<std::string>& args) {
  constexpr const char* kSynopsis = "SRC OUT --key KEY [--id ID]";
  auto parsed = Parse(args, {"key", "id"}, "build");
  if (!parsed) return 2;
  if (parsed->positional.size() != 2 || !parsed->options.contains("key")) return Usage("build", kSynopsis);
  try {
    // The key is loaded before any staging, so a bad key file ends the build early.
    SigningKey key = SigningKey::FromPemFile(parsed->options["key"]);
    BuildOptions options;
    if (parsed->options.contains("id")) options.catalogId = parsed->options["id"];
    const fs::path source = parsed->positional[0], out = parsed->positional[1];
    std::vector<std::string> notes;
    // Null when there was nothing to pack. The staging folder is deleted with this object, so it
    // has to live until BuildContent has returned.
    const auto staged = StageUiAtlases(source, out, notes);
    for (const auto& note : notes) std::cout << note << "\n";
    Catalog catalog = BuildContent(staged ? staged->Folder() : source, out, key, options);
    std::cout << "built catalog " << catalog.id << ": " << catalog.assets.size() << " assets in "
              << catalog.bundles.size() << " bundles\n";
    return 0;
  } catch (const ContentError& e) {
    return Failed("build", e.what());
  } catch (const ui::PackageError& e) {
    // Staging reads package descriptions and copies files, so it can also throw the two kinds
    // caught from here on.
    return Failed("build", e.what());
  } catch (const fs::filesystem_error& e) {
    return Failed("build", e.what());
  }
}

int Keygen(const std::vector<std::string>& args) {
  auto parsed = Parse(args, {}, "keygen");
  if (!parsed) return 2;
  if (parsed->positional.size() != 1) return Usage("keygen", "KEY");
  fs::path keyFile = parsed->positional[0];
  fs::path publicFile = keyFile.string() + ".pub";
  try {
    // Both names are tested before anything is written; otherwise an old .pub file would be
    // noticed only after the new private key was on disk. WriteSecret still refuses a private key
    // file that appears after this test.
    if (fs::exists(keyFile)) throw ContentError(keyFile.string() + " already exists");
    if (fs::exists(publicFile)) throw ContentError(publicFile.string() + " already exists");
    SigningKey key = SigningKey::Generate();
    WriteSecret(keyFile, key.PrivatePem());
    StoreFile(publicFile, key.PublicPem());
    std::cout << "wrote " << keyFile.string() << " (private, keep it secret) and " << publicFile.string()
              << "\n";
    return 0;
  } catch (const ContentError& e) {
    return Failed("keygen", e.what());
  }
}

int Verify(const std::vector<std::string>& args) {
  auto parsed = Parse(args, {"pub"}, "verify");
  if (!parsed) return 2;
  if (parsed->positional.size() != 1 || !parsed->options.contains("pub"))
    return Usage("verify", "DIR|CATALOG --pub PUB");
  try {
    fs::path publicFile = parsed->options["pub"];
    // The file name goes along with the text as a separate argument, since the text alone does not
    // tell where it came from.
    VerifyKey key = VerifyKey::FromPem(ReadWholeFile(publicFile), publicFile.string());
    fs::path folder = BuiltContentFolder(parsed->positional[0]);
    auto problems = VerifyBuiltContent(folder, key);
    for (const auto& problem : problems) std::cerr << "keelson-content verify: " << problem << "\n";
    // Problems are returned as a list and all printed before the failure, so one run shows
    // everything that was found. A ContentError goes to the handler below and gives the same exit
    // code.
    if (!problems.empty()) return 1;
    std::cout << folder.string() << ": signature, hashes and bundles verified\n";
    return 0;
  } catch (const ContentError& e) {
    return Failed("verify", e.what());
  }
}

int List(const std::vector<std::string>& args) {
  auto parsed = Parse(args, {}, "ls");
  if (!parsed) return 2;
  if (parsed->positional.size() != 1) return Usage("ls", "DIR|CATALOG");
  try {
    // No public key is asked for here: the listing shows what the catalog states, and checking its
    // signature is left to verify.
    SignedCatalog signedCatalog = SignedCatalog::ReadFolder(BuiltContentFolder(parsed->positional[0]));
    const Catalog& catalog = signedCatalog.catalog;
    std::cout << "catalog " << catalog.id << " built " << catalog.builtAt << " sha256 "
              << signedCatalog.Hash() << "\n";
    for (const auto& bundle : catalog.bundles)
      std::cout << "bundle " << bundle.name << " " << bundle.size << " " << bundle.sha256 << "\n";
    for (const auto& asset : catalog.assets) {
      std::cout << "asset " << asset.address << " " << AssetTypeName(asset.type) << " " << asset.bundle << ":"
                << asset.path << " name=" << asset.name << " labels=";
      // Labels a and b print as "labels=a,b"; an asset without labels ends in a bare "labels=".
      for (size_t i = 0; i < asset.labels.size(); ++i) std::cout << (i ? "," : "") << asset.labels[i];
      std::cout << "\n";
    }
    return 0;
  } catch (const ContentError& e) {
    return Failed("ls", e.what());
  }
}

}  // namespace keelson::content_tool
