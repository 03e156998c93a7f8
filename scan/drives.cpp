#include "scan/drives.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/text.h"
#include "platform/file_io.h"

namespace kalvira {

namespace {

// File systems that hold no user files.
constexpr std::array<std::string_view, 24> kPseudoFileSystems = {
    "proc",       "sysfs",   "devtmpfs",   "devpts", "cgroup",      "cgroup2",
    "debugfs",    "tracefs", "securityfs", "pstore", "bpf",         "configfs",
    "fusectl",    "mqueue",  "hugetlbfs",  "autofs", "binfmt_misc", "efivarfs",
    "rpc_pipefs", "nsfs",    "selinuxfs",  "ramfs",  "squashfs",    "nfsd"};

// The kernel's own trees: no mount in them holds the user's files.
constexpr std::array<std::string_view, 3> kKernelFolders = {"/proc", "/sys", "/dev"};

// Where the system and the session keep their run-time mounts beside udisks2's media.
constexpr std::string_view kRuntimeFolder = "/run";

bool Below(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

// Below `folder` and not `folder` itself; everything else is below "/".
bool StrictlyBelow(std::string_view path, std::string_view folder) {
  return path != folder && Below(path, folder == "/" ? "" : folder);
}

void SortOnce(std::vector<std::string>& paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

// A field of a mount table line: "\ooo" stands for the byte of that octal number.
std::string DecodeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                               (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

struct Mount {
  std::string source;  // the device, or what the file system names instead ("tmpfs")
  std::string path;
  std::string type;
};

// The mounts of a table, in its order; lines too short to be a mount are passed over.
std::vector<Mount> ParseMountTable(std::string_view mounts) {
  std::vector<Mount> table;
  std::size_t start = 0;
  while (start < mounts.size()) {
    std::size_t end = mounts.find('\n', start);
    if (end == std::string_view::npos) end = mounts.size();
    const std::vector<std::string_view> fields = SplitBlanks(mounts.substr(start, end - start));
    start = end + 1;
    if (fields.size() < 3) continue;
    table.push_back({DecodeField(fields[0]), DecodeField(fields[1]), DecodeField(fields[2])});
  }
  return table;
}

bool HoldsUserFiles(const Mount& mount) {
  if (std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), mount.type) !=
      kPseudoFileSystems.end()) {
    return false;
  }
  if (mount.path.empty() || mount.path.front() != '/') return false;
  if (std::any_of(kKernelFolders.begin(), kKernelFolders.end(),
                  [&](std::string_view folder) { return Below(mount.path, folder); })) {
    return false;
  }
  // Judged by the mount, not by the folder it sits in: /run itself is a tmpfs, and so are
  // the session's folders in it, while udisks2 mounts devices there.
  if (Below(mount.path, kRuntimeFolder)) return mount.source.starts_with("/dev/");
  return true;
}

}  // namespace

std::vector<std::string> MountPointsOfTable(std::string_view mounts) {
  std::vector<std::string> paths;
  for (Mount& mount : ParseMountTable(mounts)) paths.push_back(std::move(mount.path));
  SortOnce(paths);
  return paths;
}

std::vector<TDrive> DrivesOfMountTable(std::string_view mounts) {
  const std::vector<Mount> table = ParseMountTable(mounts);
  std::vector<std::string> roots;
  std::vector<std::string> mount_points;
  for (const Mount& mount : table) {
    mount_points.push_back(mount.path);
    if (HoldsUserFiles(mount)) roots.push_back(mount.path);
  }
  SortOnce(roots);
  SortOnce(mount_points);
  std::vector<TDrive> drives;
  drives.reserve(roots.size());
  for (std::string& root : roots) {
    TDrive drive{std::move(root), true, {}};
    for (const std::string& path : mount_points) {
      if (StrictlyBelow(path, drive.root)) drive.mounts_below.push_back(path);
    }
    drives.push_back(std::move(drive));
  }
  return drives;
}

std::vector<TDrive> DrivesOfList(std::string_view list) {
  std::vector<TDrive> drives;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) drives.push_back({std::string(list.substr(start, end - start)), false});
    start = end + 1;
  }
  return drives;
}

std::vector<TDrive> SystemDrives(const std::string& mount_table) {
  if (const char* list = std::getenv(kDrivesVariable)) return DrivesOfList(list);
  std::string mounts;
  if (ReadWholeFile(mount_table, mounts) != ReadResult::kRead) mounts.clear();
  return DrivesOfMountTable(mounts);
}

bool DiskInDrive(const TDrive& drive, IBeeper& beeper) {
  struct statvfs info {};
  if (::statvfs(drive.root.c_str(), &info) != 0 || info.f_blocks == 0) {
    beeper.Beep();
    return false;
  }
  return true;
}

std::vector<TDrive> ReadyDrives(const std::vector<TDrive>& candidates, IBeeper& beeper) {
  std::vector<TDrive> ready;
  for (const TDrive& drive : candidates) {
    if (DiskInDrive(drive, beeper)) ready.push_back(drive);
  }
  return ready;
}

}  // namespace kalvira
