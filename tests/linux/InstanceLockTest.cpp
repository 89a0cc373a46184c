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

// The next request that reaches `holder`, as its message loop would take it.
std::optional<ShowRequest> NextRequest(InstanceLock& holder) {
  pollfd p{holder.ListenSocket(), POLLIN, 0};
  if (::poll(&p, 1, 5000) != 1) return std::nullopt;
  return holder.Accept();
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
  const int stranger = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (Folder() / "tessary.sock").c_str());
  ASSERT_EQ(::connect(stranger, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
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
      while (outcome == Outcome::Claimed && done < kStarts) {
        pollfd p{start.ListenSocket(), POLLIN, 0};
        if (::poll(&p, 1, 20) == 1) start.Accept();
      }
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

}  // namespace
}  // namespace tessary::linux_platform
