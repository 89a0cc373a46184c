#include "LinuxTestKit.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace tessary::testkit {

namespace fs = std::filesystem;

namespace {

// Every name made here starts with this and the pid, so a later run can tell
// leftovers of a dead process from the work of a living one.
constexpr const char* kPrefix = "tessary-lt-";

std::string OwnTag() { return kPrefix + std::to_string(getpid()) + "-"; }

// The pid in a name made by OwnTag(), or -1.
pid_t OwnerOf(const std::string& name) {
  const std::string prefix = kPrefix;
  if (name.rfind(prefix, 0) != 0) return -1;
  const auto end = name.find('-', prefix.size());
  if (end == std::string::npos) return -1;
  try {
    return static_cast<pid_t>(std::stol(name.substr(prefix.size(), end - prefix.size())));
  } catch (...) {
    return -1;
  }
}

bool ProcessAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

std::vector<std::string> ToolEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
  }
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

void ReadBoth(int outFd, int errFd, std::string& out, std::string& err) {
  std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Removes folders and namespaces left by test processes that died.
void SweepLeftovers() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = OwnerOf(name);
    if (owner > 0 && !ProcessAlive(owner)) fs::remove_all(entry.path(), ec);
  }
  for (const auto& entry : fs::directory_iterator("/run/netns", ec)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = OwnerOf(name);
    if (owner > 0 && !ProcessAlive(owner)) RunTool({"ip", "netns", "del", name});
  }
}

// The client side of every CupsDaemon in this process. libcups reads HOME and
// CUPS_SERVERROOT once per process, so they point into one folder that lives
// as long as the process.
const fs::path& ClientFolder() {
  static TempDir folder("client");
  return folder.Path();
}

void PointClientsAt(const fs::path& socket) {
  const fs::path& client = ClientFolder();
  fs::create_directories(client / "home");
  fs::create_directories(client / "etc");
  setenv("HOME", (client / "home").c_str(), 1);
  setenv("CUPS_SERVERROOT", (client / "etc").c_str(), 1);
  setenv("CUPS_SERVER", socket.c_str(), 1);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  cupsSetServer(nullptr);  // read CUPS_SERVER again, drop any open connection
}

bool SocketAnswers(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv) {
  ToolResult result;
  if (argv.empty()) return result;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = ToolEnvironment();
  std::vector<char*> cargs = CStrings(args);
  std::vector<char*> cenv = CStrings(env);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc == 0) ReadBoth(outPipe[0], errPipe[0], result.out, result.err);
  close(outPipe[0]);
  close(errPipe[0]);
  if (rc != 0) {
    result.err = "cannot run " + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string MustRun(const std::vector<std::string>& argv) {
  ToolResult r = RunTool(argv);
  if (r.status != 0) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    throw std::runtime_error(line + "failed (" + std::to_string(r.status) + "): " + r.err);
  }
  return r.out;
}

std::string CupsUnavailableReason() {
  if (geteuid() != 0) return "a private cupsd needs root (it runs its queues as user lp)";
  for (const char* tool : {"cupsd", "lpadmin", "lpstat", "lpoptions"})
    if (FindProgram(tool).empty()) return std::string(tool) + " is not installed (cups-daemon, cups-client)";
  if (getpwnam("lp") == nullptr || getgrnam("lp") == nullptr) return "there is no user or group lp";
  return {};
}

std::string NetnsUnavailableReason() {
  if (geteuid() != 0) return "network namespaces need root";
  if (FindProgram("ip").empty()) return "ip is not installed (iproute2)";
  const std::string probe = OwnTag() + "probe";
  const ToolResult add = RunTool({"ip", "netns", "add", probe});
  if (add.status != 0) return "cannot create a network namespace: " + add.err;
  const ToolResult veth = RunTool({"ip", "-n", probe, "link", "add", "tlprobe0", "type", "veth",
                                   "peer", "name", "tlprobe1"});
  RunTool({"ip", "netns", "del", probe});
  if (veth.status != 0) return "cannot create a veth pair: " + veth.err;
  return {};
}

TempDir::TempDir(const std::string& tag) {
  SweepLeftovers();
  std::string pattern = "/tmp/" + OwnTag() + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

CupsDaemon::CupsDaemon() : dir_("cups") {
  WriteConfiguration();
  PointClientsAt(Socket());
  ForgetUserSettings();
  Start();
}

CupsDaemon::~CupsDaemon() {
  try {
    Stop();
  } catch (...) {
  }
}

void CupsDaemon::WriteConfiguration() {
  const fs::path root = dir_.Path();
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log"})
    fs::create_directories(root / sub);
  const passwd* lp = getpwnam("lp");
  const group* lpGroup = getgrnam("lp");
  if (!lp || !lpGroup) throw std::runtime_error("no user or group lp");
  for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log"}) {
    if (chown((root / sub).c_str(), lp->pw_uid, lpGroup->gr_gid) != 0)
      throw std::runtime_error("chown failed");
  }
  const std::string r = root.string();
  WriteFile(root / "etc" / "cups-files.conf",
            "User lp\nGroup lp\nSystemGroup root\n"
            "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nTempDir " + r + "/spool/tmp\n"
            "CacheDir " + r + "/cache\nStateDir " + r + "/state\n"
            "AccessLog " + r + "/log/access_log\nErrorLog " + r + "/log/error_log\n"
            "PageLog " + r + "/log/page_log\nPrintcap " + r + "/printcap\n"
            "FileDevice Yes\nCreateSelfSignedCerts no\n");
  // No authentication: only this process and its tools reach the socket.
  WriteFile(root / "etc" / "cupsd.conf",
            "Listen " + Socket().string() + "\n"
            "Browsing No\nBrowseLocalProtocols none\nWebInterface No\nLogLevel warn\n"
            "DefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n"
            "  JobPrivateAccess default\n  JobPrivateValues default\n"
            "  SubscriptionPrivateAccess default\n  SubscriptionPrivateValues default\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n");
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string CupsDaemon::ErrorLog() const {
  std::ifstream log(dir_.Path() / "log" / "error_log");
  std::stringstream text;
  text << log.rdbuf();
  std::ifstream out(dir_.Path() / "cupsd.out");
  text << out.rdbuf();
  return text.str();
}

void CupsDaemon::Start() {
  if (pid_ > 0) return;
  const std::string cupsd = FindProgram("cupsd");
  if (cupsd.empty()) throw std::runtime_error("cupsd is not installed");
  const fs::path root = dir_.Path();
  const std::string conf = (root / "etc" / "cupsd.conf").string();
  const std::string files = (root / "etc" / "cups-files.conf").string();
  const std::string out = (root / "cupsd.out").string();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The scheduler goes with this process, even when the test crashes while
    // it is frozen (only SIGKILL ends a stopped process).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd ended at start:\n" + ErrorLog());
    }
    if (SocketAnswers(Socket())) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Stop();
  throw std::runtime_error("cupsd did not open its socket:\n" + ErrorLog());
}

void CupsDaemon::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void CupsDaemon::Pause() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

void CupsDaemon::Resume() {
  if (pid_ > 0) kill(pid_, SIGCONT);
}

void CupsDaemon::AddPrinter(const std::string& name) {
  MustRun({"lpadmin", "-p", name, "-E", "-v", "file:///dev/null"});
}

void CupsDaemon::AddToClass(const std::string& printer, const std::string& className) {
  MustRun({"lpadmin", "-p", printer, "-c", className});
}

void CupsDaemon::AddPrintersAtOnce(const std::vector<std::string>& printers,
                                   const std::vector<ClassOf>& classes) {
  const bool wasRunning = Running();
  Stop();  // the scheduler saves what it has first
  const auto append = [&](const fs::path& path, const std::string& text) {
    const bool existed = fs::exists(path);
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
    if (!existed) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  };
  std::string text;
  for (const auto& name : printers)
    text += "<Printer " + name + ">\nDeviceURI file:///dev/null\nState Idle\nAccepting Yes\n</Printer>\n";
  append(dir_.Path() / "etc" / "printers.conf", text);
  text.clear();
  for (const auto& c : classes) {
    text += "<Class " + c.name + ">\nState Idle\nAccepting Yes\n";
    for (const auto& member : c.members) text += "Printer " + member + "\n";
    text += "</Class>\n";
  }
  if (!classes.empty()) append(dir_.Path() / "etc" / "classes.conf", text);
  if (wasRunning) Start();
}

void CupsDaemon::SetServerDefault(const std::string& name) { MustRun({"lpadmin", "-d", name}); }

fs::path CupsDaemon::SystemOptions() { return ClientFolder() / "etc" / "lpoptions"; }

fs::path CupsDaemon::Home() { return ClientFolder() / "home"; }

void CupsDaemon::ForgetUserSettings() {
  std::error_code ec;
  fs::remove(UserOptions(), ec);
  fs::remove(SystemOptions(), ec);
  unsetenv("LPDEST");
  unsetenv("PRINTER");
}

NetNamespace::NetNamespace() {
  SweepLeftovers();
  static int counter = 0;
  name_ = OwnTag() + std::to_string(++counter);
  MustRun({"ip", "netns", "add", name_});
}

NetNamespace::~NetNamespace() { RunTool({"ip", "netns", "del", name_}); }

std::string NetNamespace::LinkName(char tag) const {
  // "tl" + pid + namespace number + tag stays within 15 bytes for any pid.
  return "tl" + std::to_string(getpid() % 10000000) + name_.substr(name_.rfind('-') + 1) + tag;
}

std::string NetNamespace::Ip(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"ip", "-n", name_};
  argv.insert(argv.end(), args.begin(), args.end());
  return MustRun(argv);
}

void NetNamespace::IpBatch(const std::vector<std::string>& lines) const {
  TempDir dir("batch");
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  WriteFile(dir.Path() / "commands", text);
  MustRun({"ip", "-n", name_, "-batch", (dir.Path() / "commands").string()});
}

std::string NetNamespace::AddVethPair(const std::string& address) const {
  const std::string a = LinkName('a');
  const std::string b = LinkName('b');
  std::vector<std::string> lines{"link add " + a + " type veth peer name " + b};
  if (!address.empty()) lines.push_back("addr add " + address + " brd + dev " + a);
  lines.push_back("link set " + a + " up");
  lines.push_back("link set " + b + " up");
  IpBatch(lines);
  return a;
}

void NetNamespace::RunInside(const std::function<void()>& fn) const {
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      const std::string path = "/run/netns/" + name_;
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) throw std::runtime_error("cannot open " + path);
      const int rc = setns(fd, CLONE_NEWNET);
      close(fd);
      if (rc != 0) throw std::system_error(errno, std::generic_category(), "setns");
      fn();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::stringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Netmask(int prefix) {
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 255) + "." +
         std::to_string((mask >> 8) & 255) + "." + std::to_string(mask & 255);
}

}  // namespace

std::string ReportFromIp(const NetNamespace& ns) {
  // "3: name@peer: <BROADCAST,MULTICAST,UP> mtu ..." -> name and its flags
  std::vector<std::pair<std::string, std::vector<std::string>>> links;
  for (const auto& line : Lines(ns.Ip({"-o", "link"}))) {
    const auto words = Words(line);
    if (words.size() < 3) continue;
    std::string name = words[1].substr(0, words[1].find_first_of("@:"));
    std::string flags = words[2].substr(1, words[2].size() - 2);
    std::vector<std::string> list;
    std::stringstream in(flags);
    for (std::string f; std::getline(in, f, ',');) list.push_back(f);
    links.emplace_back(name, list);
  }
  auto has = [&](const std::string& link, const std::string& flag) {
    for (const auto& [name, flags] : links)
      if (name == link) return std::find(flags.begin(), flags.end(), flag) != flags.end();
    return false;
  };

  // "3: name    inet 192.0.2.10/24 brd 192.0.2.255 scope global name\ ..."
  std::string report;
  for (const auto& line : Lines(ns.Ip({"-4", "-o", "addr"}))) {
    const auto words = Words(line);
    const std::string link = words.at(1);
    std::string address;
    std::string broadcast = "0.0.0.0";
    int prefix = 32;
    for (std::size_t i = 2; i + 1 < words.size(); ++i) {
      const std::string& value = words[i + 1];
      const auto slash = value.find('/');
      if (words[i] == "inet") address = value.substr(0, slash);
      if ((words[i] == "inet" || words[i] == "peer") && slash != std::string::npos)
        prefix = std::stoi(value.substr(slash + 1));
      if (words[i] == "brd") broadcast = value;
    }
    report += " IP=" + address + ", Mask=" + Netmask(prefix) + ", Broadcast=" + broadcast + ",";
    report += has(link, "UP") ? " Interface UP," : " Interface DOWN,";
    report += has(link, "BROADCAST") ? " Broadcasts supported," : " Broadcasts NOT supported,";
    report += has(link, "LOOPBACK") ? " Loopback interface" : " Network interface";
    report += "\r\n";
  }
  return report;
}

double Seconds(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace tessary::testkit
