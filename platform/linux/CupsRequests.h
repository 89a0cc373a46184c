#pragma once
// Talking to the print server for the printer service: destination arrays
// owned the C++ way, requests whose answers are read in large pieces, and the
// print queues of an answer as libcups itself derives them.

#include <cups/cups.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessary::cups {

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// An array of destinations grown with libcups's own functions, so that it
// keeps their order (name, then instance, without regard to ASCII case) and
// their rule that one name and instance appear once.
class Destinations {
 public:
  Destinations() = default;
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  // The entry, added when missing (an instance brings its queue along).
  cups_dest_t& Add(const char* name, const char* instance);
  // A copy of `dest` with its options, replacing an entry of the same name.
  cups_dest_t& Copy(const cups_dest_t& dest);
  // The entry of that name and instance (nullptr: the queue itself).
  [[nodiscard]] cups_dest_t* Find(const char* name, const char* instance) const;
  [[nodiscard]] std::span<cups_dest_t> All() const {
    return {dests_, static_cast<std::size_t>(count_)};
  }
  // The entries of `queue`'s own name from the queue itself on: the queue
  // and its instances; empty when the queue is not here.
  [[nodiscard]] std::span<cups_dest_t> QueueAndInstances(const char* queue) const;

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// "name" or "name/instance".
[[nodiscard]] std::string DestName(const cups_dest_t& dest);

// Compares like libcups: ASCII letters without regard to case, other bytes
// as the platform's char.
[[nodiscard]] int CompareIgnoringCase(const char* a, const char* b);

// How the server took a request.
struct Answer {
  enum class Kind {
    Answered,     // `response` holds the answer
    NotFound,     // no such printer, or no printers at all
    Unreachable,     // no connection, a broken one, or a server out of order
    TimedOut,        // no whole answer within the call's deadline
    PasswordWanted,  // the server asks who the user is
    Refused,         // any other refusal; `message` is the server's
  };
  Kind kind = Kind::Unreachable;
  Ipp response;
  std::string message;
};

// The answer in `bytes`, the body of the server's HTTP answer, parsed
// whole: libcups's own reader asks the socket for every field of it
// separately, thousands of calls for a large print server.
[[nodiscard]] Answer ParseAnswer(const std::string& bytes);

// CUPS-Get-Printers asking for `attributes` of every queue, skipping those
// the server itself discovered when it is another machine (`remote`), as
// libcups's list does.
[[nodiscard]] Ipp GetPrintersRequest(bool remote, std::span<const char* const> attributes);
// CUPS-Get-Default asking for `attributes` of the server's default.
[[nodiscard]] Ipp GetDefaultRequest(std::span<const char* const> attributes);
// Get-Printer-Attributes of one queue or class.
[[nodiscard]] Ipp GetPrinterRequest(const std::string& queue,
                                    std::span<const char* const> attributes);

// The attributes libcups asks for when it lists destinations.
[[nodiscard]] std::span<const char* const> DestinationAttributes();

// The print queues of an answer, each with the options libcups derives from
// its attributes (description attributes and "*-default" values).
void AddPrintersOf(ipp_t* response, Destinations& printers);

// Whether libcups leaves this queue out of its list: a queue the server
// discovered by itself, when the server is another machine.
[[nodiscard]] bool LeftOutOfList(bool remote, const cups_dest_t& printer);

}  // namespace tessary::cups
