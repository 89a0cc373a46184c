// A soak of the switch's notification: thousands of switches back and forth
// between the "Work" and the "Home" printer, each announced by the balloon
// (XEmbed tray), by the notice window, or by a desktop notification (the
// icon a StatusNotifierItem), on a virtual desktop (Xvfb, trayer) with a
// private session bus. Prints the resident size after 1,000 and after 10,000
// switches for each kind; after the first 1,000 it should stay flat.
//   bench_soak [SWITCHES [KIND...]]   (kinds: balloon, notice, notify; all by default)
// Each kind runs in a process of its own (this program, started again with
// --kind), so one kind's memory does not colour the other's figures. For
// the notifications a stand-in desktop (this program with --desk) is the
// tray's StatusNotifierWatcher and the notification server on that bus.

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fakes.h"
#include "LinuxTestKit.h"
#include "PrivateBus.h"
#include "Program.h"
#include "XDesk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tessary;

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// The stand-in's own question: how many notifications it was sent.
const QString kReceived = QStringLiteral("SoakReceived");

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Large blocks are mapped apart from the arenas and counted apart.
long HeapInUseKiB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// Answers the calls of one interface at one path.
class Service final : public QDBusVirtualObject {
 public:
  explicit Service(std::function<QVariantList(const QDBusMessage&)> answer)
      : answer_(std::move(answer)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    connection.send(message.createReply(answer_(message)));
    return true;
  }

 private:
  std::function<QVariantList(const QDBusMessage&)> answer_;
};

// The desktop's side on the session bus, as a tray and a notification daemon
// play it: the watcher with a host that shows items and reads an item's tip
// again whenever it changes, and a server that answers each notification.
class Desk final : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  explicit Desk(QDBusConnection bus)
      : bus_(std::move(bus)),
        // The watcher lists the item, and its host reads the item's picture,
        // as a tray that draws it does.
        watcher_([this](const QDBusMessage& m) -> QVariantList {
          if (m.member() == QLatin1String("RegisterStatusNotifierItem")) {
            item_ = m.arguments().value(0).toString();
            QDBusMessage get = QDBusMessage::createMethodCall(
                item_, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            get << kItemInterface << QStringLiteral("IconPixmap");
            bus_.asyncCall(get);
          }
          if (m.member() != QLatin1String("Get")) return {};
          if (m.arguments().value(1).toString() == QLatin1String("RegisteredStatusNotifierItems"))
            return {QVariant::fromValue(QDBusVariant(QStringList{item_}))};
          return {QVariant::fromValue(QDBusVariant(true))};
        }),
        // Called on QtDBus's own thread, one message after another.
        notifications_([this](const QDBusMessage& m) -> QVariantList {
          if (m.member() == QLatin1String("GetCapabilities"))
            return {QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}};
          if (m.member() == QLatin1String("Notify")) {
            ++received_;
            const uint replaces = m.arguments().value(1).toUInt();
            return {QVariant::fromValue(replaces != 0 ? replaces : ++lastId_)};
          }
          if (m.member() == kReceived) return {QVariant::fromValue(received_)};
          return {};
        }) {}

  bool Start() {
    // The notification server first: once the watcher is there, switches come.
    return bus_.registerVirtualObject(kNotificationsPath, &notifications_) &&
           bus_.registerService(kNotifications) &&
           bus_.connect(QString(), kItemPath, kItemInterface, QStringLiteral("NewToolTip"), this,
                        SLOT(ReadToolTip())) &&
           bus_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_) &&
           bus_.registerService(kWatcher);
  }

 private slots:
  void ReadToolTip() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        message().service(), kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kItemInterface << QStringLiteral("ToolTip");
    bus_.asyncCall(get);
  }

 private:
  QDBusConnection bus_;
  QString item_;
  Service watcher_;
  Service notifications_;
  uint lastId_ = 0;
  qulonglong received_ = 0;
};

int RunDesk(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Desk desk(QDBusConnection::sessionBus());
  if (!desk.Start()) {
    std::fprintf(stderr, "the stand-in desktop cannot serve on the session bus\n");
    return 1;
  }
  return QCoreApplication::exec();
}

// How many notifications the stand-in was sent; asked on the program's own
// connection, so it comes after every notification the program sent.
std::optional<qulonglong> NotificationsReceived() {
  const QDBusMessage reply = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications, kReceived),
      QDBus::Block, 10000);
  if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  return reply.arguments().value(0).toULongLong();
}

// One kind's soak, in this process, on the desktop the parent set up.
int Soak(const std::string& kind, int switches, const fs::path& dir, int argc, char** argv) {
  QApplication application(argc, argv);
  fs::create_directories(dir);
  std::ofstream(dir / "Tessary.ini")
      << "[Work]\nIPMask=IP=192.0.2.10,\nPrinterName=Office\n"
         "[Home]\nIPMask=IP=198.51.100.10,\nPrinterName=Home Laser\n"
         "[Settings]\nExitOnSwitch=0\nBalloonNotify="
      << (kind == "notice" ? 0 : 1) << "\nCheckInterval=60\n";

  const InterfaceEntry work{{192, 0, 2, 10}, {255, 255, 255, 0}, {192, 0, 2, 255}, kIfUp | kIfBroadcast};
  const InterfaceEntry home{{198, 51, 100, 10}, {255, 255, 255, 0}, {198, 51, 100, 255}, kIfUp | kIfBroadcast};
  fake::InterfaceSource interfaces;
  fake::PrinterService printers;
  printers.printers = {"Office", "Home Laser"};
  printers.defaultPrinter = "Home Laser";
  interfaces.entries = {home};

  const auto fail = [&kind](const std::string& why) {
    std::printf("%-8s %s\n", kind.c_str(), why.c_str());
    return 1;
  };
  qt::Program program(interfaces, printers, {{}, (dir / "Tessary").string()});
  if (kind == "notify") {
    // The switches are announced as notifications only once the tray shows the item.
    const QDeadlineTimer deadline(10s);
    while (!program.Tray().Available() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!program.Tray().Available() || program.Tray().XEmbedIcon() != nullptr)
      return fail("the StatusNotifierItem tray did not show the icon");
  }

  int code = 0;
  // One switch per turn of the message loop, as fast ticks would give.
  int done = 0;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    interfaces.entries = {done % 2 == 0 ? work : home};
    // The fake's record of switches is emptied each time, or its growth
    // (a string per switch) would be the soak's own.
    printers.setCalls.clear();
    program.Tray().ForcedNetworkCheck1->trigger();
    if (printers.setCalls.size() != 1) {
      code = fail("switch " + std::to_string(done + 1) + " did not happen");
      QCoreApplication::exit(1);
      return;
    }
    ++done;
    if (done == 1000 || done == switches || (done % 2500 == 0 && done < switches))
      std::printf("%-8s after %6d switches: resident %6ld KiB, heap in use %6ld KiB\n",
                  kind.c_str(), done, ResidentKiB(), HeapInUseKiB());
    std::fflush(stdout);
    if (done == switches) QCoreApplication::exit(0);
  });
  tick.start();
  QApplication::exec();
  if (code == 0 && kind == "notify") {
    // Switches that come while the server's capabilities are being asked
    // are announced by one notification, the last.
    const auto received = NotificationsReceived();
    if (!received || *received + 10 < static_cast<qulonglong>(switches))
      return fail("the notification server got " +
                  (received ? std::to_string(*received) : std::string("no answer")) + " of " +
                  std::to_string(switches) + " notifications");
  }
  return code;
}

// Reads one line from `fd` within `timeout`; empty when none came.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  pollfd wait{fd, POLLIN, 0};
  char c = 0;
  while (poll(&wait, 1, static_cast<int>(timeout.count())) > 0 && read(fd, &c, 1) == 1 && c != '\n')
    line += c;
  return line;
}

// A private session bus at an address of its own; ends with the object
// (and, through the Child, with this process).
class SessionBus {
 public:
  explicit SessionBus(const fs::path& folder) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::ofstream(folder / "bus.conf") << testkit::PrivateSessionBusConfig();
    daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" + (folder / "bus.conf").string(),
                                             "--nofork", "--nopidfile",
                                             "--address=unix:path=" + (folder / "bus").string(),
                                             "--print-address=3"},
                    folder / "dbus.log", pipeFds[1]);
    close(pipeFds[1]);
    // Printed once the bus listens.
    address_ = ReadLine(pipeFds[0], 10s);
    close(pipeFds[0]);
    if (address_.empty()) throw std::runtime_error("the session bus did not start");
  }
  [[nodiscard]] const std::string& Address() const { return address_; }

 private:
  std::optional<desk::Child> daemon_;
  std::string address_;
};

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int RunAll(const std::string& switches, std::vector<std::string> kinds) {
  const std::vector<std::string> all{"balloon", "notice", "notify"};
  if (kinds.empty()) kinds = all;
  for (const std::string& kind : kinds) {
    if (std::find(all.begin(), all.end(), kind) == all.end()) {
      std::cerr << "bench_soak: no kind " << kind << " (balloon, notice, notify)\n";
      return 2;
    }
  }
  const std::string reason = desk::DeskUnavailableReason();
  if (!reason.empty()) {
    std::cout << "skipped: " << reason << "\n";
    return 0;
  }
  testkit::TempDir dir("bench-soak");
  desk::VirtualDesk desk(dir.Path());
  // Every kind is on the private bus, never the user's own; without
  // dbus-daemon, on an address where nothing listens.
  const bool haveBus = testkit::RunTool({"sh", "-c", "command -v dbus-daemon"}).status == 0;
  std::optional<SessionBus> bus;
  if (haveBus) bus.emplace(dir.Path());
  const std::string address =
      bus ? bus->Address() : "unix:path=" + (dir.Path() / "no-bus").string();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string env = "DBUS_SESSION_BUS_ADDRESS=" + address;

  int code = 0;
  for (const std::string& kind : kinds) {
    std::optional<desk::Child> standIn;
    if (kind == "notify") {
      if (!haveBus) {
        std::printf("%-8s skipped: dbus-daemon is not installed\n", kind.c_str());
        continue;
      }
      standIn.emplace(std::vector<std::string>{"env", env, self, "--desk"},
                      dir.Path() / "desk.log");
    }
    const fs::path log = dir.Path() / (kind + ".log");
    const auto t0 = std::chrono::steady_clock::now();
    desk::Child child({"env", "QT_QPA_PLATFORM=xcb", env, self, "--kind", kind, switches,
                       (dir.Path() / kind).string()},
                      log);
    // A stand-in that ends fails the soak at once.
    desk::WaitUntil(30min, [&] { return !child.Running() || (standIn && !standIn->Running()); });
    const auto status = child.Wait(0ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << Text(log);
    if (status && *status == 0) {
      std::printf("%-8s %s switches in %.1f s\n", kind.c_str(), switches.c_str(), seconds);
    } else {
      std::printf("%-8s failed after %.1f s\n", kind.c_str(), seconds);
      code = 1;
    }
    if (standIn && !standIn->Running()) {
      std::printf("%-8s the stand-in desktop ended during the soak\n%s", kind.c_str(),
                  Text(dir.Path() / "desk.log").c_str());
      code = 1;
    }
  }
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  // --kind KIND SWITCHES FOLDER: one kind's soak, with its settings in FOLDER.
  if (argc == 5 && std::string(argv[1]) == "--kind")
    return Soak(argv[2], std::atoi(argv[3]), argv[4], 1, argv);
  if (argc >= 2 && std::string(argv[1]) == "--desk") return RunDesk(1, argv);
  // Caught here so that the bus, the desktop and the soaks are ended and the
  // folder removed on the way out.
  try {
    return RunAll(argc > 1 ? argv[1] : "10000",
                  std::vector<std::string>(argv + std::min(argc, 2), argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "bench_soak: " << e.what() << "\n";
    return 1;
  }
}

#include "bench_soak.moc"
