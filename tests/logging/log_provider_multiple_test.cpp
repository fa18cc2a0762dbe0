/*
 * Exercises a log provider that passes each message to a list of other providers, and the lookups
 * and edits on that list. Recording providers note the calls they get, and their onWrite hooks let
 * a test log the order across members, throw, or edit the list in mid-message. Real file and
 * console providers serve where lookups need distinct classes or where text must reach a file.
 * Members are shared pointers held by the tests too, so a provider can still be inspected after it
 * has left the list.
 */
#include "logging/log_provider_multiple.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "logging/log_provider_engine_console.h"
#include "logging/log_provider_file.h"
#include "recording_log_provider.h"
#include "support/temp_dir.h"

namespace Keelson {
namespace {

using testing::OtherRecordingLogProvider;
using testing::RecordingLogProvider;
using Strings = std::vector<std::string>;

// Gives each test its own directory, so file names such as "old.log" cannot clash between tests.
class LogProviderMultipleTest : public ::testing::Test {
 protected:
  std::shared_ptr<LogProviderFile> NewFile(const std::string& name) {
    return std::make_shared<LogProviderFile>(_dir / name);
  }
  // Belongs to the fixture and so outlives the local providers of a test body, whose files lie in
  // it.
  keelson::testing::TempDir _dir;
};

TEST_F(LogProviderMultipleTest, FansOutInListOrder) {
  std::vector<std::string> order;
  auto first = std::make_shared<RecordingLogProvider>();
  auto second = std::make_shared<RecordingLogProvider>();
  // Each recorder knows only its own calls; the shared vector is what shows the order between the
  // two.
  first->onWrite = [&] { order.push_back("first"); };
  second->onWrite = [&] { order.push_back("second"); };
  LogProviderMultiple multiple({first, second});
  multiple.Verbose("v");
  multiple.Debug("d");
  multiple.Warning("w");
  multiple.Error("e");
  const Strings expected{"VERBOSE v", "DEBUG d", "WARN w", "ERROR e"};
  EXPECT_EQ(first->Calls(), expected);
  EXPECT_EQ(second->Calls(), expected);
  // Four messages to two members make eight entries: a message reaches both members before the
  // next one starts.
  EXPECT_EQ(order, (Strings{"first", "second", "first", "second", "first", "second", "first", "second"}));
}

// GetProvider searches nested lists and may answer with the list itself, while
// GetProviderInMultiple looks at direct members only. The file provider sits one level down, which
// makes the two differ.
TEST_F(LogProviderMultipleTest, NestedLookups) {
  const auto console = std::make_shared<LogProviderEngineConsole>();
  const auto file = NewFile("nested.log");
  const auto inner = std::make_shared<LogProviderMultiple>(LogProviderMultiple::Providers{file});
  LogProviderMultiple outer({console, inner});
  const auto fileType = LogProviderType::Of<LogProviderFile>();

  EXPECT_EQ(outer.GetProvider(fileType), file.get());         // found inside the nested list
  EXPECT_EQ(outer.GetProviderInMultiple(fileType), nullptr);  // but it is no direct member
  EXPECT_FALSE(outer.HasProviderInMultiple(fileType));
  EXPECT_EQ(inner->GetProviderInMultiple(fileType), file.get());

  const auto consoleType = LogProviderType::Of<LogProviderEngineConsole>();
  EXPECT_EQ(outer.GetProvider(consoleType), console.get());
  EXPECT_TRUE(outer.HasProviderInMultiple(consoleType));

  // A type the list answers itself.
  EXPECT_EQ(outer.GetProvider(LogProviderType::Of<LogProviderMultiple>()), &outer);
  EXPECT_EQ(outer.GetProvider(LogProviderType::Of<ILogProvider>()), &outer);
  // Both members are ILogProviders, and one is itself a LogProviderMultiple, yet the direct lookup
  // returns null for these two types, which the list answers itself.
  EXPECT_EQ(outer.GetProviderInMultiple(LogProviderType::Of<ILogProvider>()), nullptr);
  EXPECT_EQ(outer.GetProviderInMultiple(LogProviderType::Of<LogProviderMultiple>()), nullptr);

  // An empty list answers a lookup for another type with null and does not throw.
  EXPECT_EQ(LogProviderMultiple({}).GetProvider(fileType), nullptr);
}

TEST_F(LogProviderMultipleTest, LookupAcceptsDerivedClasses) {
  const auto other = std::make_shared<OtherRecordingLogProvider>();
  LogProviderMultiple multiple({std::make_shared<LogProviderEngineConsole>(), other});
  EXPECT_EQ(multiple.GetProviderInMultiple(LogProviderType::Of<RecordingLogProvider>()), other.get());
  // Of accepts a derived member, but ClassOf asks for the exact class of the object given. The
  // member is an OtherRecordingLogProvider, so asking for the class of a plain
  // RecordingLogProvider finds nothing.
  EXPECT_EQ(multiple.GetProviderInMultiple(LogProviderType::ClassOf(RecordingLogProvider())), nullptr);
  EXPECT_EQ(multiple.GetProviderInMultiple(LogProviderType::ClassOf(OtherRecordingLogProvider())),
            other.get());
}

TEST_F(LogProviderMultipleTest, AddReplacesTheMemberOfTheSameClass) {
  const auto console = std::make_shared<LogProviderEngineConsole>();
  const auto oldFile = NewFile("old.log");
  const auto recorder = std::make_shared<RecordingLogProvider>();
  LogProviderMultiple multiple({oldFile, console, recorder});
  const auto newFile = NewFile("new.log");
  // Takes the place of oldFile because both are of class LogProviderFile; console and recorder
  // stay.
  multiple.AddProviderToMultiple(newFile);

  EXPECT_EQ(multiple.GetProviderInMultiple(LogProviderType::Of<LogProviderFile>()), newFile.get());
  multiple.Warning("after");
  EXPECT_EQ(recorder->Calls(), Strings{"WARN after"});
  // The old file is out of the list but still open.
  oldFile->Warning("still open");
  // Reaches newFile and recorder but no longer oldFile, which needs its own call. Both files are
  // closed before they are read back, so queued lines are in them by then.
  multiple.CloseLog();
  oldFile->CloseLog();
  EXPECT_EQ(recorder->Calls(), (Strings{"WARN after", "CLOSE"}));

  std::ifstream oldText(_dir / "old.log"), newText(_dir / "new.log");
  std::string oldLine, newLine;
  std::getline(oldText, oldLine);
  std::getline(newText, newLine);
  EXPECT_NE(oldLine.find("still open"), std::string::npos) << oldLine;
  EXPECT_NE(newLine.find("after"), std::string::npos) << newLine;
}

// The replaced member's position is not reused: from a, b the list becomes b, c and not c, b.
// Although b derives from the class of c, it stays, because replacement goes by exact class.
TEST_F(LogProviderMultipleTest, AddedProviderGoesLast) {
  std::vector<std::string> order;
  auto a = std::make_shared<RecordingLogProvider>();
  auto b = std::make_shared<OtherRecordingLogProvider>();
  auto c = std::make_shared<RecordingLogProvider>();
  a->onWrite = [&] { order.push_back("a"); };
  b->onWrite = [&] { order.push_back("b"); };
  c->onWrite = [&] { order.push_back("c"); };
  LogProviderMultiple multiple({a, b});
  multiple.AddProviderToMultiple(c);  // replaces a, the member of exactly its class
  multiple.Debug("x");
  EXPECT_EQ(order, (Strings{"b", "c"}));
  // Being replaced does not close a provider; that is left to whoever still holds it.
  EXPECT_EQ(a->CloseCount(), 0);
}

TEST_F(LogProviderMultipleTest, RemoveWithoutAMatchChangesNothing) {
  auto recorder = std::make_shared<RecordingLogProvider>();
  LogProviderMultiple multiple({recorder});
  multiple.RemoveProviderFromMultiple(LogProviderType::Of<LogProviderFile>());
  multiple.RemoveProviderFromMultiple(LogProviderType::Of<ILogProvider>());  // answered by the list itself
  multiple.Error("kept");
  EXPECT_EQ(recorder->Calls(), Strings{"ERROR kept"});

  // A matching removal stops the messages but, like a replacement, does not close the provider.
  multiple.RemoveProviderFromMultiple(LogProviderType::Of<RecordingLogProvider>());
  multiple.Error("gone");
  EXPECT_EQ(recorder->Calls(), Strings{"ERROR kept"});
  EXPECT_EQ(recorder->CloseCount(), 0);
}

TEST_F(LogProviderMultipleTest, RemovesTheFirstOccurrenceOnly) {
  auto recorder = std::make_shared<RecordingLogProvider>();
  // The constructor keeps duplicates, even the same object twice, so one removal leaves one entry
  // and the message arrives once.
  LogProviderMultiple multiple({recorder, recorder});
  multiple.RemoveProviderFromMultiple(LogProviderType::Of<RecordingLogProvider>());
  multiple.Verbose("once");
  EXPECT_EQ(recorder->Calls(), Strings{"VERBOSE once"});
}

TEST_F(LogProviderMultipleTest, CloseClosesEveryMemberOnceAndEmptiesTheList) {
  auto a = std::make_shared<RecordingLogProvider>();
  auto b = std::make_shared<RecordingLogProvider>();
  // Two members of one class can stand side by side when given to the constructor; adding is what
  // replaces.
  LogProviderMultiple multiple({a, b});
  multiple.CloseLog();
  EXPECT_EQ(a->CloseCount(), 1);
  EXPECT_EQ(b->CloseCount(), 1);
  multiple.Error("to nobody");
  multiple.CloseLog();
  // Neither the error nor the second CloseLog got through, since the first close had emptied the
  // list. The list itself stays usable, as the provider added below shows.
  EXPECT_EQ(a->Calls(), Strings{"CLOSE"});
  EXPECT_EQ(multiple.GetProvider(LogProviderType::Of<RecordingLogProvider>()), nullptr);

  auto later = std::make_shared<RecordingLogProvider>();
  multiple.AddProviderToMultiple(later);
  multiple.Error("works again");
  EXPECT_EQ(later->Calls(), Strings{"ERROR works again"});
}

TEST_F(LogProviderMultipleTest, AMemberThatThrowsStopsTheFanOut) {
  auto thrower = std::make_shared<RecordingLogProvider>();
  auto after = std::make_shared<RecordingLogProvider>();
  thrower->onWrite = [] { throw std::runtime_error("disk on fire"); };
  LogProviderMultiple multiple({thrower, after});
  // The exception passes through to the caller, and members later in the list do not get the
  // message.
  EXPECT_THROW(multiple.Error("x"), std::runtime_error);
  EXPECT_TRUE(after->Calls().empty());
}

TEST_F(LogProviderMultipleTest, AMemberMayChangeTheListWhileCalled) {
  // The hook needs the list, but the list is built from the provider that owns the hook. The
  // pointer breaks that circle and must be set before the first message.
  LogProviderMultiple* list = nullptr;
  auto changer = std::make_shared<RecordingLogProvider>();
  auto second = std::make_shared<RecordingLogProvider>();
  changer->onWrite = [&] {
    // Runs for both messages. The first time it takes out removed; the second time nothing matches
    // and the list stays as it is. The changer itself is not of the requested class, so it
    // remains.
    list->RemoveProviderFromMultiple(LogProviderType::Of<OtherRecordingLogProvider>());
  };
  auto removed = std::make_shared<OtherRecordingLogProvider>();
  LogProviderMultiple multiple({changer, removed, second});
  list = &multiple;
  multiple.Debug("one");  // the message in progress still reaches every member it started with
  multiple.Debug("two");
  EXPECT_EQ(removed->Calls(), Strings{"DEBUG one"});
  EXPECT_EQ(second->Calls(), (Strings{"DEBUG one", "DEBUG two"}));
}

// A null provider is refused on the way in, by the constructor and by adding alike, rather than at
// the first message.
TEST_F(LogProviderMultipleTest, RejectsNullProviders) {
  EXPECT_THROW(LogProviderMultiple({nullptr}), std::invalid_argument);
  LogProviderMultiple multiple({});
  EXPECT_THROW(multiple.AddProviderToMultiple(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace Keelson
