// One Tessary per user: the lock and its socket in a private folder. Several
// starts run in this one process (a lock taken through one open file keeps
// the others out as it does between processes); a crash is a real one, in
// a child process.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "InstanceLock.h"
#include "LinuxTestKit.h"

namespace tessary::linux_platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = InstanceLock::Outcome;

// A later start on a thread of its own.
std::future<Outcome> LaterStart(const fs::path& folder, std::string token = {},
                                std::chrono::milliseconds patience = 5s) {
  return std::async(std::launch::async, [=] {
    InstanceLock later(folder);
    return later.Claim({token}, patience);
  });
}

// What the holder's message loop does: waits for any of its sockets, then
// serves the ready ones.
std::optional<ShowRequest> ServeReady(InstanceLock& holder, int waitMs, bool* connectionDone = nullptr) {
  std::vector<pollfd> fds;
  for (const int fd : holder.Sockets()) fds.push_back({fd, POLLIN, 0});
  if (::poll(fds.data(), fds.size(), waitMs) <= 0) return std::nullopt;
  for (const pollfd& p : fds) {
    if (!p.revents) continue;
    auto request = holder.Serve(p.fd);
    const auto left = holder.Sockets();
    if (connectionDone && p.fd != holder.ListenSocket() &&
        std::find(left.begin(), left.end(), p.fd) == left.end())
      *connectionDone = true;
    if (request) return request;
  }
  return std::nullopt;
}

// The next request that reaches `holder`; nullopt once a connection ended
// without one, or after 5 s.
std::optional<ShowRequest> NextRequest(InstanceLock& holder) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  bool connectionDone = false;
  while (std::chrono::steady_clock::now() < deadline && !connectionDone)
    if (auto request = ServeReady(holder, 100, &connectionDone)) return request;
  return std::nullopt;
}

// A client of the holder's socket that is not a later start.
int ConnectRaw(const fs::path& folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder / "tessary.sock").c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class InstanceLockTest : public testing::Test {
 protected:
  [[nodiscard]] fs::path Folder() const { return dir_.Path(); }
  testkit::TempDir dir_{"instance"};
};

TEST_F(InstanceLockTest, LaterStartsHandTheirRequestToTheHolder) {
  InstanceLock holder(Folder());
  ASSERT_EQ(holder.Claim({}), Outcome::Claimed);
  EXPECT_EQ(holder.Problem(), "");
  ASSERT_GE(holder.ListenSocket(), 0);

  const struct {
    std::string sent;
    std::string received;
  } cases[] = {
      {"", ""},
      {"sway/1234_abcdef-XYZ", "sway/1234_abcdef-XYZ"},
      // Would break the request's line or reach the window system mangled.
      {"two words", ""},
      {"line\nbreak", ""},
      {std::string(256, 'x'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    auto later = LaterStart(Folder(), c.sent);
    const auto request = NextRequest(holder);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->activationToken, c.received);
    EXPECT_EQ(later.get(), Outcome::HandedOver);
  }

  // Another program's line is no request, and gets no answer.
  const int stranger = ConnectRaw(Folder());
  ASSERT_GE(stranger, 0);
  ASSERT_EQ(::send(stranger, "Hello\n", 6, MSG_NOSIGNAL), 6);
  EXPECT_FALSE(NextRequest(holder));
  char answer[4];
  EXPECT_EQ(::recv(stranger, answer, sizeof answer, MSG_DONTWAIT), 0);
  ::close(stranger);
}

TEST_F(InstanceLockTest, AStartAfterAHolderCrashedRuns) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock crashing(Folder());
    if (crashing.Claim({}) == Outcome::Claimed) ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not claim the lock";
  ASSERT_TRUE(fs::is_socket(Folder() / "tessary.sock")) << "the crash left no socket behind";

  InstanceLock next(Folder());
  ASSERT_EQ(next.Claim({}, 2s), Outcome::Claimed);
  auto later = LaterStart(Folder());
  EXPECT_TRUE(NextRequest(next));
  EXPECT_EQ(later.get(), Outcome::HandedOver);
}

TEST_F(InstanceLockTest, AnEndingHolderGivesWayToTheLaterStart) {
  std::optional<InstanceLock> holder(std::in_place, Folder());
  ASSERT_EQ(holder->Claim({}), Outcome::Claimed);
  // Its message loop has ended; the process has not yet.
  holder->StopListening();
  auto later = LaterStart(Folder());
  EXPECT_EQ(later.wait_for(300ms), std::future_status::timeout) << "the later start did not wait";
  holder.reset();
  EXPECT_EQ(later.get(), Outcome::Claimed);
}

TEST_F(InstanceLockTest, OfStartsAtTheSameMomentOneRuns) {
  constexpr int kStarts = 8;
  std::latch ready(kStarts);
  std::atomic<int> done{0};
  std::vector<std::future<Outcome>> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.push_back(std::async(std::launch::async, [&] {
      InstanceLock start(Folder());
      ready.arrive_and_wait();
      const Outcome outcome = start.Claim({}, 5s);
      ++done;
      // The one that runs answers the others until they are through.
      while (outcome == Outcome::Claimed && done < kStarts) ServeReady(start, 20);
      return outcome;
    }));
  }
  std::vector<Outcome> outcomes;
  for (auto& s : starts) outcomes.push_back(s.get());
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), Outcome::Claimed), 1);
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), Outcome::HandedOver), kStarts - 1);
}

TEST_F(InstanceLockTest, AHolderThatTakesNoRequestIsToldApartFromOneThatIsBusy) {
  InstanceLock holder(Folder());
  ASSERT_EQ(holder.Claim({}), Outcome::Claimed);

  // Busy (its loop has not run yet): the request waits for it.
  EXPECT_EQ(LaterStart(Folder(), "queued", 300ms).get(), Outcome::HandedOver);
  const auto request = NextRequest(holder);
  ASSERT_TRUE(request) << "the request of a start that has ended was lost";
  EXPECT_EQ(request->activationToken, "queued");

  // Not listening at all, and not ending either.
  holder.StopListening();
  InstanceLock later(Folder());
  EXPECT_EQ(later.Claim({}, 300ms), Outcome::Unreachable);
  EXPECT_NE(later.Problem(), "");
}

TEST_F(InstanceLockTest, TheFolderIsTheRuntimeFolderWhenOnlyTheUserHasIt) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  const fs::path fallback = "/tmp/tessary-" + std::to_string(::geteuid());
  const fs::path open = Folder() / "open";
  const fs::path tooLong = Folder() / std::string(110, 'r');
  fs::create_directory(Folder() / "private");
  fs::create_directory(open);
  fs::create_directory(tooLong);
  ::chmod((Folder() / "private").c_str(), 0700);
  ::chmod(open.c_str(), 0755);
  ::chmod(tooLong.c_str(), 0700);

  const struct {
    std::optional<std::string> runtime;
    fs::path expected;
  } cases[] = {
      {(Folder() / "private").string(), Folder() / "private"},
      {std::nullopt, fallback},
      {"relative/run", fallback},
      {open.string(), fallback},
      {(Folder() / "missing").string(), fallback},
      // The socket's path would not fit its address.
      {tooLong.string(), fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runtime.value_or("(unset)"));
    if (c.runtime) {
      ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(InstanceFolder(), c.expected);
  }
  struct stat st{};
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);

  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

// Connections that send nothing, or fill the holder's queue: the holder
// never waits on one, and a later start never waits beyond its patience.
TEST_F(InstanceLockTest, SilentConnectionsAndAFullQueueHoldNobodyUp) {
  InstanceLock holder(Folder());
  ASSERT_EQ(holder.Claim({}), Outcome::Claimed);

  // The holder's loop has not run: later connections fill its queue.
  std::vector<int> silent;
  for (int fd; (fd = ConnectRaw(Folder())) >= 0;) silent.push_back(fd);
  ASSERT_FALSE(silent.empty());
  auto later = LaterStart(Folder(), {}, 300ms);
  ASSERT_EQ(later.wait_for(5s), std::future_status::ready) << "the later start blocked on the full queue";
  EXPECT_EQ(later.get(), Outcome::Unreachable);

  // Serving them costs no wait, holds a bounded number, and a later start's
  // request still comes through while they stay silent.
  auto served = std::async(std::launch::async, [&] {
    for (int turn = 0; turn < 8; ++turn) ServeReady(holder, 0);
  });
  ASSERT_EQ(served.wait_for(5s), std::future_status::ready) << "serving waited on a silent connection";
  served.get();
  EXPECT_LE(holder.Sockets().size(), 1u + 8u);
  auto next = LaterStart(Folder(), "after-silence");
  const auto request = NextRequest(holder);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->activationToken, "after-silence");
  EXPECT_EQ(next.get(), Outcome::HandedOver);
  for (const int fd : silent) ::close(fd);
}

}  // namespace
}  // namespace tessary::linux_platform
