// keelson-content serve as a process, over real loopback TCP: the host's own downloads, and hostile
// peers (paths out of the folder, links out of it, other Hosts, stalled and crowding connections).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fixtures/test_files.h"
#include "platform/assets/content_builder.h"
#include "platform/assets/content_cache.h"
#include "platform/assets/remote_content.h"
#include "platform/assets/sha256.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the server
// inherits the test's environment.
extern char** environ;

namespace keelson::assets {
namespace {

namespace fs = std::filesystem;

// `keelson-content serve FOLDER --port 0 --until-stdin-closes ...`, its port read from the line it
// prints and its stderr kept in a file; it stops when its input closes.
class ServerProcess {
 public:
  // Starts the server and returns once it has printed its address, so a caller can connect at once
  // without polling or sleeping.
  ServerProcess(const fs::path& folder, const fs::path& log, std::vector<std::string> extra = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Truncated on opening, so the log holds this server's messages alone.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Without this the child would hold the write end of its own input, and closing the parent's
    // end would never give it the end of input it stops at.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Port 0 lets the system choose a free port, so tests can run side by side. The number is
    // learned from the printed line.
    std::vector<std::string> words = {KEELSON_CONTENT_TOOL,  "serve", folder.string(), "--port", "0",
                                      "--until-stdin-closes"};
    words.insert(words.end(), extra.begin(), extra.end());
    // The pointers lead into words, which must not change or go away before the spawn. The list
    // has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Returns 0 or an error number rather than setting errno. On failure the read loop below is
    // skipped, and the empty line leads to the exception.
    const int spawned = ::posix_spawn(&pid_, KEELSON_CONTENT_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    // Filled one byte at a time up to the newline. The parent has closed its own copy of out[1],
    // so a server that exits without printing ends the loop through end of file instead of
    // blocking it.
    std::string line;
    char c;
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    // "keelson-content serving FOLDER on http://127.0.0.1:PORT/"
    const size_t colon = line.rfind(':');
    if (!line.starts_with("keelson-content serving ") || colon == std::string::npos)
      throw std::runtime_error("keelson-content serve did not start: \"" + line + "\"");
    port_ = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
  }
  // The order matters: closing the input is what makes the server stop, and waiting for it first
  // would block for good.
  ~ServerProcess() {
    ::close(input_);
    ::waitpid(pid_, nullptr, 0);
  }
  uint16_t Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  // The write end of the server's input, held open for as long as the server should run.
  int input_ = -1;
  uint16_t port_ = 0;
};

// A connection to the server whose reads give up after 10 s, so that a server that never answers
// fails the test rather than hanging it.
int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // The limit applies to each recv, which returns -1 after 10 s without data.
  const timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("cannot connect to the content server");
  // The caller owns the descriptor and closes it.
  return fd;
}

// Returns void because ASSERT_EQ can only leave a void function; a failure here ends Send but not
// its caller. MSG_NOSIGNAL turns writing to a closed connection into an error instead of a SIGPIPE
// that would kill the test.
void Send(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Everything the server sends until it closes the connection (or the 10 s limit).
std::string ReadAll(int fd) {
  std::string reply;
  char buffer[4096];
  // 0 means the server closed the connection, -1 an error or the time limit. Either ends the loop,
  // and what arrived before is returned.
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
  return reply;
}

// One connection per request. The reply is read until the server closes, so this relies on it
// closing after its answer; otherwise each call would last until the receive limit.
std::string Exchange(uint16_t port, const std::string& request) {
  const int fd = Connect(port);
  Send(fd, request);
  std::string reply = ReadAll(fd);
  ::close(fd);
  return reply;
}

// The prefix takes 9 characters and the code the next 3, hence the minimum of 12: 'HTTP/1.1 404
// Not Found' gives 404. Anything else, an empty reply included, gives -1, which matches no
// expected status.
int Status(const std::string& reply) {
  return reply.starts_with("HTTP/1.1 ") && reply.size() >= 12 ? std::stoi(reply.substr(9, 3)) : -1;
}

// Whatever follows the first blank line, or an empty string if the headers never ended.
std::string Body(const std::string& reply) {
  const size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Lays out a served folder, a file outside it, and links of both kinds. The two files hold
// different texts, so a reply shows which one was read.
class ContentServer : public ::testing::Test {
 protected:
  ContentServer() {
    testing::WriteTestFile(temp / "served/bundles/a.txt", "inside the folder");
    testing::WriteTestFile(temp / "outside/secret.txt", "SECRET");
    fs::create_symlink(temp / "outside/secret.txt", temp / "served/link-out.txt");
    // A relative target is resolved from the folder the link is in, so this leads from served to
    // the outside folder next to it.
    fs::create_symlink("../outside", temp / "served/folder-out");
    fs::create_symlink("bundles/a.txt", temp / "served/link-in.txt");
  }
  // The target goes out exactly as given, with no escaping, so that a test can send malformed and
  // encoded paths.
  std::string Get(const std::string& target, const std::string& host) {
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: test\r\n\r\n";
  }
  // Read afresh on each call, and holds everything the server has written to stderr since it
  // started.
  std::string Log() const { return testing::ReadTestFile(temp / "serve.log"); }

  testing::TempDir temp;
};

TEST_F(ContentServer, ServesOnlyFilesInsideItsFolderToItsOwnHost) {
  ServerProcess server(temp / "served", temp / "serve.log");
  const std::string own = server.Host(), port = std::to_string(server.Port());
  // Begins with a slash itself, so putting another in front leaves an absolute path once the
  // server has taken the first one off.
  const std::string secret = (temp / "outside/secret.txt").string();
  // Opening a FIFO for reading blocks until a writer comes, so the server has to recognise it
  // without getting stuck.
  ASSERT_EQ(::mkfifo((temp / "served/fifo.txt").c_str(), 0600), 0);
  struct Case {
    std::string request;
    int status;
    std::string logged;  // in the refusal's line on stderr
  };
  const Case cases[] = {
      {Get("/bundles/a.txt", own), 200, ""},
      {Get("/link-in.txt", own), 200, ""},  // a link that stays inside
      {Get("/bundles/a.txt?v=2", own), 200, ""},
      {Get("/bundles/a%2etxt", own), 200, ""},
      {Get("/bundles/a.txt", "localhost:" + port), 200, ""},
      {Get("/bundles/a.txt", "LocalHost:" + port), 200, ""},
      // Absolute paths, in every spelling.
      {Get("/" + secret, own), 404, "the path '" + secret + "' is absolute"},
      {Get("//etc/hostname", own), 404, "the path '/etc/hostname' is absolute"},
      {Get("/%2fetc/hostname", own), 404, "the path '/etc/hostname' is absolute"},
      // Parent folders, plain and percent-encoded.
      {Get("/../outside/secret.txt", own), 404, "contains '..'"},
      {Get("/bundles/../../outside/secret.txt", own), 404, "contains '..'"},
      {Get("/%2e%2e/outside/secret.txt", own), 404, "contains '..'"},
      {Get("/%2E%2E%2Foutside%2Fsecret.txt", own), 404, "contains '..'"},
      {Get("/..%5coutside%5csecret.txt", own), 404, "contains a backslash"},
      {Get("/%252e%252e/outside/secret.txt", own), 404, "%2e%2e/outside/secret.txt"},  // decoded once
      {Get("/bundles/a.txt%00.png", own), 400, "bad escape"},
      {Get("/%zz", own), 400, "bad escape"},
      {Get("http://127.0.0.1:" + port + "/bundles/a.txt", own), 400, "not a path"},
      // Links leading out of the folder.
      {Get("/link-out.txt", own), 404, "'link-out.txt' reaches outside"},
      {Get("/folder-out/secret.txt", own), 404, "'folder-out/secret.txt' reaches outside"},
      {Get("/fifo.txt", own), 404, "it is not a regular file"},
      {Get("/bundles", own), 404, "it is a folder"},
      // Another Host: a page elsewhere reaching the server through a name rebound to 127.0.0.1.
      {Get("/bundles/a.txt", "attacker.example:" + port), 421, "its Host 'attacker.example:" + port + "'"},
      {Get("/bundles/a.txt", "attacker.example"), 421, "is not this server (127.0.0.1:" + port + ")"},
      {Get("/bundles/a.txt", "127.0.0.1:1" + port), 421, "is not this server"},
      {Get("/bundles/a.txt", "127.0.0.1:0" + port), 421, "is not this server"},
      {Get("/bundles/a.txt", "127.0.0.1"), 421, "is not this server"},
      {"GET /bundles/a.txt HTTP/1.1\r\n\r\n", 400, "no Host header"},
      {"GET /bundles/a.txt HTTP/1.1\r\nHost: " + own + "\r\nHost: attacker.example\r\n\r\n", 400,
       "more than one Host header"},
      {"GET /bundles/a.txt HTTP/1.1\nHost: " + own + "\n\n", 400, "does not end with CR LF"},
      {"POST /bundles/a.txt HTTP/1.1\r\nHost: " + own + "\r\nContent-Length: 0\r\n\r\n", 405, "GET and HEAD"},
      {"GET /bundles/a.txt HTTP/1.1\r\nHost: " + own + "\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", 431,
       "longer than 16384 bytes"},
  };
  for (const auto& c : cases) {
    const std::string reply = Exchange(server.Port(), c.request);
    EXPECT_EQ(Status(reply), c.status) << c.request.substr(0, 120) << "\n" << reply;
    // Checked whatever the status, since an error reply must not carry the outside file either.
    EXPECT_EQ(reply.find("SECRET"), std::string::npos) << c.request;
    if (c.status == 200) {
      EXPECT_EQ(Body(reply), "inside the folder") << c.request;
    } else {
      // The log is read after the connection has closed, so the server must have written its
      // reason by then.
      EXPECT_NE(Log().find(c.logged), std::string::npos) << c.request << "\n" << Log();
    }
  }
}

TEST_F(ContentServer, AStalledRequestNeitherBlocksOthersNorHoldsItsConnection) {
  // The deadline of 4 s is shorter than the client's receive limit of 10 s, so the 408 arrives
  // before ReadAll would give up.
  ServerProcess server(temp / "served", temp / "serve.log", {"--read-deadline", "4"});
  const int stalled = Connect(server.Port());
  Send(stalled, "GET /bundles/a.txt HTTP/1.1\r\nHo");  // and nothing more
  // Another client is answered while the first still waits for the rest of its request.
  const std::string reply = Exchange(server.Port(), Get("/bundles/a.txt", server.Host()));
  EXPECT_EQ(Status(reply), 200) << reply;
  char byte;
  // MSG_DONTWAIT makes recv return at once. -1 means nothing has arrived and the connection is
  // still open; 1 would be the start of an answer and 0 a close.
  EXPECT_EQ(::recv(stalled, &byte, 1, MSG_DONTWAIT), -1) << "the stalled request was answered first";
  // The stalled one is answered 408 once its deadline passes, and closed.
  const std::string late = ReadAll(stalled);
  ::close(stalled);
  EXPECT_EQ(Status(late), 408) << late;
  EXPECT_NE(Log().find("its request did not arrive whole within 4 s"), std::string::npos) << Log();
}

TEST_F(ContentServer, PastTheMostConnectionsAtOnceANewOneIsRefusedUntilOthersEnd) {
  // The deadline of 3 s has to outlast the 300 ms pause and the refused request, or places would
  // already be free again, yet stay below the 10 s receive limit.
  ServerProcess server(temp / "served", temp / "serve.log", {"--read-deadline", "3"});
  std::vector<int> idle;
  // These clients send nothing, so each holds its place until its read deadline passes.
  for (int i = 0; i < 32; ++i) idle.push_back(Connect(server.Port()));
  // Once the server has taken them all up, a 33rd is refused while they last.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Status(Exchange(server.Port(), Get("/bundles/a.txt", server.Host()))), 503);
  for (int fd : idle) {
    // ReadAll returns when the server has closed the connection, so after this loop the places are
    // free and the request below can be served.
    EXPECT_EQ(Status(ReadAll(fd)), 408);
    ::close(fd);
  }
  EXPECT_EQ(Status(Exchange(server.Port(), Get("/bundles/a.txt", server.Host()))), 200);
}

TEST_F(ContentServer, TheHostsOwnDownloadsAndResumesGoThrough) {
  SigningKey key = SigningKey::Generate();
  testing::WriteTestFile(temp / "src/bundle.js", "console.log('hi')");
  testing::WriteTestFile(temp / "src/data/blob.bin", std::string(300000, 'b'));
  // The catalog returned by the build is what the downloaded one is compared with, through the
  // JSON of both.
  const Catalog catalog = BuildContent(temp / "src", temp / "built", key);
  ServerProcess server(temp / "built", temp / "serve.log");
  const RemoteContent remote(server.Url(), HttpSettings{});
  const VerifyKey trusted = VerifyKey::FromPem(key.PublicPem(), "test");
  EXPECT_EQ(remote.FetchCatalog(trusted, HttpSettings{}.CatalogDeadlineFromNow()).catalog.ToJson(),
            catalog.ToJson());

  // One bundle half there already: the rest comes as a range.
  const ContentCache cache(temp / "cache");
  const BundleInfo& data = *catalog.FindBundle("data.zip");
  const std::string bytes = testing::ReadTestFile(temp / "built/bundles/data.zip");
  // These must be the true first bytes of the bundle, because the finished file is hashed below. A
  // rest joined at the wrong offset would show there.
  testing::WriteTestFile(cache.PartialPath(data), bytes.substr(0, bytes.size() / 2));
  remote.DownloadBundles(catalog.bundles, cache, {});
  // Covers the bundle that was fetched whole as well as the resumed one. The hash is taken from
  // the file in the cache and compared with the one in the catalog.
  for (const auto& bundle : catalog.bundles) {
    EXPECT_TRUE(cache.HasBundle(bundle)) << bundle.name;
    EXPECT_EQ(Sha256FileHex(cache.BundlePath(bundle)), bundle.sha256) << bundle.name;
  }
  EXPECT_EQ(Log(), "");  // nothing refused
}

}  // namespace
}  // namespace keelson::assets
