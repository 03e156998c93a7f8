// The drives a music scan searches. On this platform a drive is a mounted file system
// that can hold the user's files: a mount of /proc/self/mounts other than the pseudo file
// systems (proc, sysfs, devtmpfs, cgroup, debugfs...), sorted by mount path. The kernel's
// trees /proc, /sys and /dev hold no drive. Below /run the system and the desktop session
// keep mounts of their own (tmpfs, gvfs, the document portal) beside the removable media
// that udisks2 mounts under /run/media/$USER, so there the mount itself decides: the file
// system of a device is a drive, anything else is not. Each drive is walked as one mount:
// a folder is another drive only when the table lists it as a mount point, so a folder
// that is merely on another device, such as a btrfs subvolume, is searched with its
// drive. KALVIRA_DRIVES, a ":"-separated list of folders, replaces the list; those
// folders are walked whole.
//
// Plain functions; any thread (the environment is read, never written).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_services.h"

namespace kalvira {

struct TDrive {
  std::string root;  // the folder the walk starts at
  // A drive of the mount table is walked as one mount (CollectOptions::stay_in_mount):
  // the walk enters none of `mounts_below`, the table's mount points below the root,
  // sorted. A folder of KALVIRA_DRIVES is walked whole.
  bool stay_in_mount = false;
  std::vector<std::string> mounts_below{};
  bool operator==(const TDrive&) const = default;
};

// The environment variable that replaces the mount table.
inline constexpr const char* kDrivesVariable = "KALVIRA_DRIVES";
// This process's mount table.
inline constexpr const char* kMountTable = "/proc/self/mounts";

// Every mount point of a mount table in the format of /proc/self/mounts (octal escapes
// such as "\040" decoded), sorted, each once.
std::vector<std::string> MountPointsOfTable(std::string_view mounts);

// The drives of a mount table in the same format, sorted by mount path, each mount path
// once.
std::vector<TDrive> DrivesOfMountTable(std::string_view mounts);

// The folders of a KALVIRA_DRIVES value, in its order; empty parts are dropped.
std::vector<TDrive> DrivesOfList(std::string_view list);

// KALVIRA_DRIVES when it is set, else the drives of the mount table in `mount_table` (no
// drives when it cannot be read).
std::vector<TDrive> SystemDrives(const std::string& mount_table = kMountTable);

// Whether a drive is ready: the total size of its root can be read and is not zero.
// When it cannot, the default beep sounds and the answer is false.
bool DiskInDrive(const TDrive& drive, IBeeper& beeper);

// The drives of `candidates` that are ready, in order (one beep per drive skipped).
std::vector<TDrive> ReadyDrives(const std::vector<TDrive>& candidates, IBeeper& beeper);

}  // namespace kalvira
