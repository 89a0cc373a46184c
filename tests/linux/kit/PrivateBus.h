#pragma once
// The configuration of a private session bus for a test: the machine's
// session bus configuration without its service folders, so that the bus
// starts no service the test did not start itself (on a machine with desktops
// installed, a call to a name nobody owns would otherwise start the desktop's
// own portal, notification or accessibility service). `serviceDirs`, when
// given, are the only folders the bus activates services from.

#include <string>
#include <vector>

namespace tessary::testkit {

inline std::string PrivateSessionBusConfig(const std::vector<std::string>& serviceDirs = {}) {
  std::string config =
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <keep_umask/>\n"
      "  <listen>unix:tmpdir=/tmp</listen>\n"
      "  <auth>EXTERNAL</auth>\n";
  for (const std::string& dir : serviceDirs) config += "  <servicedir>" + dir + "</servicedir>\n";
  config +=
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "  <limit name=\"service_start_timeout\">120000</limit>\n"
      "  <limit name=\"auth_timeout\">240000</limit>\n"
      "</busconfig>\n";
  return config;
}

}  // namespace tessary::testkit
