#include "FileSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "IniFile.h"

namespace tessary::linux_platform {

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = 0;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  ::close(fd);
  return rc == 0;
}

void InstallFileSync() { SetFileSyncFunction(&SyncPath); }

}  // namespace tessary::linux_platform
