#pragma once
// One Tessary per user. The first start holds a lock file in the user's
// runtime folder and listens on a socket beside it; a later start finds the
// lock taken and asks the holder, through the socket, to show its settings
// window. The kernel drops the lock with its process, so a crash leaves
// nothing that keeps the next start out. The names are fixed: copies in
// different folders still share one lock.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessary::linux_platform {

// The folder for the lock: $XDG_RUNTIME_DIR, or a private folder in /tmp
// when it is unset. Either must belong to this user alone. Throws Error
// saying why when no such folder can be had.
[[nodiscard]] std::filesystem::path InstanceFolder();

// What a later start asks of the running one.
struct ShowRequest {
  // The desktop's token for bringing a window to the front (Wayland's
  // XDG_ACTIVATION_TOKEN of the later start), or empty.
  std::string activationToken;
};

class InstanceLock {
 public:
  enum class Outcome {
    Claimed,      // this start runs; later ones reach it
    HandedOver,   // another one runs and has the request
    Unreachable,  // another one holds the lock but takes no request
  };

  explicit InstanceLock(std::filesystem::path folder);
  // Stops listening; the lock goes with the file descriptor.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock, or hands `request` to the start that holds it. Tries
  // again while the holder is still starting, is ending or has a full queue
  // of connections, for at most `patience`; no step of it waits longer. A
  // holder that takes the request but does not answer in that time counts
  // as handed over: it reads the request when it gets to it.
  Outcome Claim(const ShowRequest& request,
                std::chrono::milliseconds patience = std::chrono::seconds(10));

  // Why this start runs without the guard or cannot be reached; empty when
  // all is well.
  [[nodiscard]] const std::string& Problem() const { return problem_; }
  // The listening socket; -1 when none.
  [[nodiscard]] int ListenSocket() const { return listen_; }
  // The sockets for the message loop to watch for reading: the listening
  // one and each connection whose request has not fully come.
  [[nodiscard]] std::vector<int> Sockets() const;
  // Takes what `fd`, one of Sockets(), has ready, never waiting: the waiting
  // connections on the listening socket, the bytes of a request on a
  // connection. A whole request is answered and returned; a connection that
  // sends anything else, or too much, is closed.
  std::optional<ShowRequest> Serve(int fd);
  // Takes no more requests: later starts wait for the lock instead.
  void StopListening();

 private:
  enum class Delivery { Answered, Pending, NotReached };
  struct Pending {
    int fd;
    std::string text;
  };
  void Listen();
  void Close(std::size_t pending);
  Delivery Deliver(const ShowRequest& request, std::chrono::steady_clock::time_point deadline) const;

  std::filesystem::path folder_;
  std::string problem_;
  int lock_ = -1;
  int listen_ = -1;
  std::vector<Pending> pending_;
};

}  // namespace tessary::linux_platform
