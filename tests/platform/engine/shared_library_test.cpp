// SharedLibrary: a library opened on first use gives its functions, and a missing library or function
// is an error naming what needed it, the file and the loader's reason.
#include "platform/engine/shared_library.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace keelson::engine {
namespace {

std::string OpenFailure(const std::string& file, const char* function) {
  try {
    const SharedLibrary library(file, "the test");
    library.Get<void (*)()>(function);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(SharedLibrary, GivesItsFunctionsAndNamesWhatIsMissing) {
  const SharedLibrary libc("libc.so.6", "the test");
  EXPECT_EQ(libc.Get<size_t (*)(const char*)>("strlen")("keelson"), 7u);
  const struct {
    std::string file;
    const char* function;
    std::string startsWith;
    std::string reason;
  } cases[] = {
      {"libkeelson-absent.so.0", "f", "the test needs libkeelson-absent.so.0: ",
       "cannot open shared object file"},
      {"libc.so.6", "keelson_absent", "the test needs libc.so.6 with keelson_absent: ", "undefined symbol"},
  };
  for (const auto& c : cases) {
    const std::string failure = OpenFailure(c.file, c.function);
    EXPECT_EQ(failure.rfind(c.startsWith, 0), 0u) << failure;
    EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
  }
}

}  // namespace
}  // namespace keelson::engine
