#pragma once
// Makes the settings file's replacement durable across a power loss.

#include <string>

namespace tessary::linux_platform {

// fsync of a file or a folder by path; false when it cannot be done.
bool SyncPath(const std::string& path);

// Installs SyncPath as the settings file layer's sync step. Call once at start.
void InstallFileSync();

}  // namespace tessary::linux_platform
