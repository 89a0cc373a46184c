#include "FakeIppServer.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tessary::testkit {

namespace {

constexpr std::size_t kMaxRequestHead = 64 * 1024;
constexpr std::size_t kMaxRequestBody = 1024 * 1024;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The value of header `name` in a request head, or empty.
std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::string lower = Lower(head);
  const std::string key = "\r\n" + Lower(name) + ":";
  const auto at = lower.find(key);
  if (at == std::string::npos) return {};
  auto start = at + key.size();
  while (start < head.size() && head[start] == ' ') ++start;
  return head.substr(start, head.find("\r\n", start) - start);
}

ssize_t AppendIpp(void* context, ipp_uchar_t* buffer, std::size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), length);
  return static_cast<ssize_t>(length);
}

struct ReadState {
  const std::string* bytes;
  std::size_t offset = 0;
};

ssize_t ReadIpp(void* context, ipp_uchar_t* buffer, std::size_t length) {
  auto& state = *static_cast<ReadState*>(context);
  const std::size_t count = std::min(length, state.bytes->size() - state.offset);
  std::memcpy(buffer, state.bytes->data() + state.offset, count);
  state.offset += count;
  return static_cast<ssize_t>(count);
}

void AddPrinter(ipp_t* response, const std::string& name) {
  ippAddSeparator(response);
  ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.c_str());
  ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_LOCAL);
  ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  const std::string uri = "ipp://127.0.0.1/printers/" + name;
  ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.c_str());
}

bool SameIgnoringCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

}  // namespace

FakeIppServer::FakeIppServer(Options options) : options_(std::move(options)) {
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_, 64) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string why = std::strerror(errno);
    if (listen_ >= 0) ::close(listen_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    throw std::runtime_error("fake IPP server: " + why);
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FakeIppServer::~FakeIppServer() {
  const char stop = 's';
  (void)!::write(stopPipe_[1], &stop, 1);
  acceptor_.join();
  for (std::thread& server : servers_) server.join();
  ::close(listen_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

std::string FakeIppServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

void FakeIppServer::SetDelay(std::chrono::milliseconds delay) {
  const std::lock_guard lock(mutex_);
  options_.delay = delay;
}

void FakeIppServer::SetBehaviour(Behaviour behaviour) {
  const std::lock_guard lock(mutex_);
  options_.behaviour = behaviour;
}

void FakeIppServer::SetDefault(std::optional<std::string> name) {
  const std::lock_guard lock(mutex_);
  options_.defaultPrinter = std::move(name);
}

bool FakeIppServer::WaitFor(int fd, short events) const {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {stopPipe_[0], POLLIN, 0}};
    const int rc = ::poll(fds, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0 || fds[1].revents) return false;
    if (fds[0].revents) return true;
  }
}

bool FakeIppServer::Pause(std::chrono::milliseconds how_long) const {
  if (how_long.count() <= 0) return true;
  pollfd stop{stopPipe_[0], POLLIN, 0};
  const int rc = ::poll(&stop, 1, static_cast<int>(how_long.count()));
  return rc == 0;
}

bool FakeIppServer::Send(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!WaitFor(fd, POLLOUT)) return false;
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
    bytesSent_ += n;
  }
  return true;
}

void FakeIppServer::AcceptLoop() {
  while (WaitFor(listen_, POLLIN)) {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    servers_.emplace_back([this, fd] {
      Serve(fd);
      ::close(fd);
    });
  }
}

std::string FakeIppServer::AnswerTo(const std::string& ippRequest) {
  ipp_t* request = ippNew();
  ReadState state{&ippRequest};
  const bool parsed = ippReadIO(&state, ReadIpp, 1, nullptr, request) == IPP_STATE_DATA;
  ipp_t* response = ippNewResponse(request);
  Options options;
  {
    const std::lock_guard lock(mutex_);
    options = options_;
  }
  std::vector<std::string> answered;
  ipp_status_t status = IPP_STATUS_OK;
  if (!parsed) {
    status = IPP_STATUS_ERROR_BAD_REQUEST;
  } else if (ippGetOperation(request) == IPP_OP_CUPS_GET_PRINTERS) {
    answered = options.printers;
  } else if (ippGetOperation(request) == IPP_OP_CUPS_GET_DEFAULT) {
    if (options.defaultPrinter)
      answered.push_back(*options.defaultPrinter);
    else
      status = IPP_STATUS_ERROR_NOT_FOUND;
  } else if (ippGetOperation(request) == IPP_OP_GET_PRINTER_ATTRIBUTES) {
    ipp_attribute_t* uriAttr = ippFindAttribute(request, "printer-uri", IPP_TAG_URI);
    const char* uri = uriAttr ? ippGetString(uriAttr, 0, nullptr) : nullptr;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    status = IPP_STATUS_ERROR_NOT_FOUND;
    if (uri && httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user,
                               host, sizeof host, &port, resource, sizeof resource) >= HTTP_URI_STATUS_OK) {
      const std::string path = resource;
      const std::string name = path.substr(path.rfind('/') + 1);
      for (const std::string& printer : options.printers)
        if (SameIgnoringCase(printer, name)) {
          answered.push_back(printer);
          status = IPP_STATUS_OK;
          break;
        }
    }
  } else {
    status = IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED;
  }
  ippSetStatusCode(response, status);
  for (const std::string& name : answered) AddPrinter(response, name);
  std::string bytes;
  ippWriteIO(&bytes, AppendIpp, 1, nullptr, response);
  ippDelete(response);
  ippDelete(request);
  return bytes;
}

void FakeIppServer::Serve(int fd) {
  std::string input;
  char buffer[16384];
  // Reads more of the request; false when the client left or the server stops.
  const auto readMore = [&] {
    for (;;) {
      if (!WaitFor(fd, POLLIN)) return false;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      input.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
  };
  const auto silent = [&] {
    while (readMore()) input.clear();
  };

  for (;;) {
    std::size_t headEnd;
    while ((headEnd = input.find("\r\n\r\n")) == std::string::npos) {
      if (input.size() > kMaxRequestHead || !readMore()) return;
    }
    const std::string head = input.substr(0, headEnd + 2);
    input.erase(0, headEnd + 4);

    Options options;
    {
      const std::lock_guard lock(mutex_);
      options = options_;
    }
    if (options.behaviour == Behaviour::Silent) return silent();

    if (head.rfind("OPTIONS ", 0) == 0) {
      if (options.behaviour == Behaviour::SilentTls &&
          Lower(HeaderValue(head, "Upgrade")).find("tls") != std::string::npos) {
        if (!Send(fd, "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
                      "Upgrade: TLS/1.2,HTTP/1.1\r\nContent-Length: 0\r\n\r\n"))
          return;
        return silent();
      }
      if (!Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")) return;
      continue;
    }

    // The request's body: by its length, or in chunks.
    std::string body;
    if (Lower(HeaderValue(head, "Transfer-Encoding")) == "chunked") {
      for (;;) {
        std::size_t lineEnd;
        while ((lineEnd = input.find("\r\n")) == std::string::npos)
          if (!readMore()) return;
        const std::size_t size = std::strtoul(input.c_str(), nullptr, 16);
        if (size > kMaxRequestBody) return;
        while (input.size() < lineEnd + 2 + size + 2)
          if (!readMore()) return;
        body.append(input, lineEnd + 2, size);
        input.erase(0, lineEnd + 2 + size + 2);
        if (size == 0) break;
      }
    } else {
      const std::size_t length = std::strtoul(HeaderValue(head, "Content-Length").c_str(), nullptr, 10);
      if (length > kMaxRequestBody) return;
      while (input.size() < length)
        if (!readMore()) return;
      body = input.substr(0, length);
      input.erase(0, length);
    }
    ++requests_;
    if (options.behaviour == Behaviour::SilentTls) return silent();
    if (!Pause(options.delay)) return;

    switch (options.behaviour) {
      case Behaviour::AskPassword:
        if (!Send(fd, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                      "Content-Length: 0\r\n\r\n"))
          return;
        break;
      case Behaviour::AskEncryption:
        if (!Send(fd, "HTTP/1.1 426 Upgrade Required\r\nUpgrade: TLS/1.2,HTTP/1.1\r\n"
                      "Connection: Upgrade\r\nContent-Length: 0\r\n\r\n"))
          return;
        break;
      case Behaviour::HugeAnswer: {
        constexpr std::size_t kSize = 64u << 20;
        const std::string answer = AnswerTo(body);
        if (!Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                          std::to_string(kSize) + "\r\n\r\n" + answer))
          return;
        const std::string padding(1u << 20, '\0');
        for (std::size_t sent = answer.size(); sent < kSize; sent += padding.size())
          if (!Send(fd, padding.substr(0, std::min(padding.size(), kSize - sent)))) return;
        break;
      }
      case Behaviour::EndlessHeaders: {
        if (!Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n")) return;
        std::string lines;
        for (int i = 0; i < 256; ++i) lines += "Link: <http://127.0.0.1/more>; rel=\"next\"\r\n";
        while (Send(fd, lines)) {
        }
        return;
      }
      case Behaviour::EndlessChunks: {
        const std::string answer = AnswerTo(body);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", answer.size());
        if (!Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nTransfer-Encoding: chunked\r\n\r\n" +
                          std::string(size) + answer + "\r\n"))
          return;
        const std::string chunk = "8000\r\n" + std::string(0x8000, '\0') + "\r\n";
        while (Send(fd, chunk)) {
        }
        return;
      }
      case Behaviour::Drip: {
        const std::string answer = AnswerTo(body);
        const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                                     std::to_string(answer.size()) + "\r\n\r\n" + answer;
        for (const char byte : response)
          if (!Send(fd, std::string(1, byte)) || !Pause(options.dripInterval)) return;
        break;
      }
      default: {
        const std::string answer = AnswerTo(body);
        if (!Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                          std::to_string(answer.size()) + "\r\n\r\n" + answer))
          return;
        break;
      }
    }
  }
}

void UseCupsServer(const std::string& server, const std::string& encryption) {
  ::setenv("CUPS_SERVER", server.c_str(), 1);
  if (encryption.empty())
    ::unsetenv("CUPS_ENCRYPTION");
  else
    ::setenv("CUPS_ENCRYPTION", encryption.c_str(), 1);
  // libcups keeps both per thread, read once: threads started from now on
  // read the environment, this one is told.
  cupsSetServer(nullptr);
  http_encryption_t setting = HTTP_ENCRYPTION_IF_REQUESTED;
  if (encryption == "Never") setting = HTTP_ENCRYPTION_NEVER;
  if (encryption == "Required") setting = HTTP_ENCRYPTION_REQUIRED;
  if (encryption == "Always") setting = HTTP_ENCRYPTION_ALWAYS;
  cupsSetEncryption(setting);
}

}  // namespace tessary::testkit
