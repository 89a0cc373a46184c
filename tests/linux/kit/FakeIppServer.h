#pragma once
// A stand-in print server on loopback for tests and benchmarks: it speaks
// just enough IPP over HTTP/1.1 for the printer service, and can be slow or
// misbehave in the ways real servers do.
//
//   testkit::FakeIppServer server({.printers = {"Alpha", "beta"}, .defaultPrinter = "beta"});
//   server.SetDelay(2500ms);            // each answer 2.5 s late
//   testkit::UseCupsServer(server.Address());
//   ... CupsPrinterService().ListPrinters() ...
//
// It listens on 127.0.0.1 at a port of its own (Port(), Address() is
// "127.0.0.1:PORT" for CUPS_SERVER). Each connection is served on a thread of
// its own and kept open between requests. Answered:
//   CUPS-Get-Printers       every printer, in the order given;
//   CUPS-Get-Default        the default, or not-found without one;
//   Get-Printer-Attributes  the printer of the URI's last segment (names
//                           compared without regard to ASCII case), or not-found.
// Every printer comes with printer-name, printer-type, printer-state,
// printer-is-accepting-jobs and printer-uri-supported. The object stops its
// threads and closes every socket when destroyed, also in the middle of an
// answer.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessary::testkit {

class FakeIppServer {
 public:
  enum class Behaviour {
    Answer,         // a valid answer after the delay
    Drip,           // the valid answer one byte per drip interval
    EndlessChunks,  // a chunked answer whose chunks never end
    EndlessHeaders, // header lines that never end
    HugeAnswer,     // an answer of 64 MiB that says its size
    Silent,         // reads what comes, never writes a byte
    SilentTls,      // agrees to the client's TLS upgrade, then never answers its hello
    AskPassword,    // 401 with a Basic challenge
    AskEncryption,  // 426 to every request, and no encryption to upgrade to
  };

  struct Options {
    std::vector<std::string> printers;
    std::optional<std::string> defaultPrinter;
    std::chrono::milliseconds delay{0};
    Behaviour behaviour = Behaviour::Answer;
    std::chrono::milliseconds dripInterval{500};
  };

  explicit FakeIppServer(Options options);
  ~FakeIppServer();
  FakeIppServer(const FakeIppServer&) = delete;
  FakeIppServer& operator=(const FakeIppServer&) = delete;

  [[nodiscard]] int Port() const { return port_; }
  // "127.0.0.1:PORT", as CUPS_SERVER takes it.
  [[nodiscard]] std::string Address() const;
  // For the requests that come from now on.
  void SetDelay(std::chrono::milliseconds delay);
  void SetBehaviour(Behaviour behaviour);
  void SetDefault(std::optional<std::string> name);
  // IPP requests read so far (an upgrade request is not one).
  [[nodiscard]] int Requests() const { return requests_.load(); }
  // Bytes written to clients so far.
  [[nodiscard]] long long BytesSent() const { return bytesSent_.load(); }

 private:
  void AcceptLoop();
  void Serve(int fd);
  // Waits until `fd` is ready for `events` or the server stops; false on stop.
  bool WaitFor(int fd, short events) const;
  // Sleeps, or returns false early when the server stops.
  bool Pause(std::chrono::milliseconds how_long) const;
  bool Send(int fd, const std::string& bytes);
  std::string AnswerTo(const std::string& ippRequest);

  mutable std::mutex mutex_;
  Options options_;
  int listen_ = -1;
  int port_ = 0;
  int stopPipe_[2] = {-1, -1};
  std::atomic<int> requests_{0};
  std::atomic<long long> bytesSent_{0};
  std::thread acceptor_;
  std::vector<std::thread> servers_;
};

// Points this process's CUPS clients (libcups in every thread, and the tools
// it runs) at `server` ("host:port" or a socket path) with this encryption
// setting ("IfRequested", "Required", ...; empty: the default).
void UseCupsServer(const std::string& server, const std::string& encryption = {});

}  // namespace tessary::testkit
