// Tessary: keeps the user's default printer in step with the network.
#include <QApplication>
#include <QCoreApplication>

#include "CupsPrinterService.h"
#include "FileSync.h"
#include "LinuxInterfaceSource.h"
#include "LocaleSettings.h"
#include "Locale.h"
#include "NetlinkNotices.h"
#include "NetworkWatch.h"
#include "Program.h"
#include "QelVersion.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);

  tessary::linux_platform::InstallFileSync();
  const tessary::UserLocaleSource locale;
  tessary::SetDefaultLocaleSource(&locale);
  tessary::LinuxInterfaceSource interfaces;
  tessary::CupsPrinterService printers;
  tessary::NetlinkNotices netlink;
  tessary::qt::NetworkWatch network(netlink.Fd(), [&netlink] { return netlink.Drain(); });

  tessary::qt::Program program(
      interfaces, printers,
      {tessary::OwnFileVersionReader(
           [] { return QCoreApplication::applicationFilePath().toStdString(); }),
       {}});
  program.WatchNetwork(network);
  const int code = program.Run();
  tessary::SetDefaultLocaleSource(nullptr);
  return code;
}
