// The drive list: the mount table read from a file, without pseudo and system file
// systems but with udisks2's media under /run, sorted, each drive with the mount points
// its walk leaves out; the KALVIRA_DRIVES list; a drive whose size cannot be read beeps
// and is skipped.
#include "scan/drives.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/radio/radio_fixture.h"

namespace kalvira {
namespace {

// /proc/self/mounts of a desktop with btrfs subvolumes for / and /home, udisks2's media
// under /run/media (a stick, an NTFS disk through ntfs-3g, a disc image, another user's
// encrypted disk), the session's mounts under /run, a bind mount (/srv/music of
// /mnt/archive's device), the kernel's escapes for a blank, a tab and a backslash, a
// file system mounted twice and lines that are no mounts.
constexpr std::string_view kDesktopMounts =
    R"(/dev/nvme0n1p3 / btrfs rw,relatime,seclabel,compress=zstd:1,ssd,subvolid=257,subvol=/root 0 0
devtmpfs /dev devtmpfs rw,nosuid,seclabel,size=4096k,mode=755 0 0
tmpfs /dev/shm tmpfs rw,nosuid,nodev,seclabel 0 0
devpts /dev/pts devpts rw,nosuid,noexec,relatime,gid=5,mode=620,ptmxmode=000 0 0
sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime,seclabel 0 0
cgroup2 /sys/fs/cgroup cgroup2 rw,nosuid,nodev,noexec,relatime,nsdelegate 0 0
proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0
systemd-1 /proc/sys/fs/binfmt_misc autofs rw,relatime,fd=36,pgrp=1,timeout=0 0 0
tmpfs /run tmpfs rw,nosuid,nodev,seclabel,size=3261548k,mode=755 0 0
ramfs /run/credentials/systemd-journald.service ramfs ro,nosuid,nodev,noexec,mode=700 0 0
tmpfs /run/user/1000 tmpfs rw,nosuid,nodev,relatime,size=1630772k,mode=700,uid=1000,gid=1000 0 0
gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid,nodev,relatime,user_id=1000 0 0
portal /run/user/1000/doc fuse.portal rw,nosuid,nodev,relatime,user_id=1000,group_id=1000 0 0
/dev/nvme0n1p3 /home btrfs rw,relatime,seclabel,compress=zstd:1,ssd,subvolid=256,subvol=/home 0 0
/dev/nvme0n1p2 /boot ext4 rw,relatime,seclabel 0 0
tmpfs /tmp tmpfs rw,nosuid,nodev,seclabel,nr_inodes=1048576 0 0
/dev/sdb1 /run/media/anna/USB\040STICK vfat rw,nosuid,nodev,relatime,uid=1000,gid=1000,utf8 0 0
/dev/sdc1 /run/media/anna/Windows fuseblk rw,nosuid,nodev,relatime,user_id=0,allow_other 0 0
/dev/loop0 /run/media/anna/Album\040(2003) iso9660 ro,nosuid,nodev,relatime,uid=1000 0 0
/dev/mapper/luks-0c5ad1e2 /run/media/bob/Backup ext4 rw,nosuid,nodev,relatime,seclabel 0 0
/dev/sdd1 /home/anna/Phone\011card exfat rw,nosuid,nodev,relatime,uid=1000,gid=1000 0 0
/dev/sda1 /mnt/archive ext4 rw,relatime 0 0
/dev/sda1 /srv/music ext4 rw,relatime 0 0
/dev/sda1 /mnt/archive ext4 rw,relatime 0 0
server:/music /mnt/nas\134share nfs4 rw,relatime,vers=4.2 0 0
/dev/loop3 /var/lib/snapd/snap/core/1 squashfs ro,nodev,relatime 0 0
short line

)";

// Restores KALVIRA_DRIVES as it was when the test began.
class ScopedDrivesVariable {
 public:
  explicit ScopedDrivesVariable(const char* value) {
    if (const char* old = std::getenv(kDrivesVariable)) old_ = old;
    if (value != nullptr) {
      ::setenv(kDrivesVariable, value, 1);
    } else {
      ::unsetenv(kDrivesVariable);
    }
  }
  ~ScopedDrivesVariable() {
    if (old_) {
      ::setenv(kDrivesVariable, old_->c_str(), 1);
    } else {
      ::unsetenv(kDrivesVariable);
    }
  }

 private:
  std::optional<std::string> old_;
};

const TDrive* Find(const std::vector<TDrive>& drives, std::string_view root) {
  for (const TDrive& drive : drives) {
    if (drive.root == root) return &drive;
  }
  return nullptr;
}

TEST(DrivesTest, TheMountTableGivesItsDrivesSortedEachWithTheMountPointsBelowIt) {
  testing::TempDir dir;
  const std::string table = dir.File("mounts");
  testing::WriteFileBytes(table, std::string(kDesktopMounts));
  const ScopedDrivesVariable unset(nullptr);
  const std::vector<TDrive> drives = SystemDrives(table);

  std::vector<std::string> roots;
  for (const TDrive& drive : drives) {
    roots.push_back(drive.root);
    EXPECT_TRUE(drive.stay_in_mount) << drive.root;
  }
  // Under /run only the file systems of devices: udisks2's media, whoever mounted them.
  const std::vector<std::string> expected_roots = {"/",
                                                   "/boot",
                                                   "/home",
                                                   "/home/anna/Phone\tcard",
                                                   "/mnt/archive",
                                                   "/mnt/nas\\share",
                                                   "/run/media/anna/Album (2003)",
                                                   "/run/media/anna/USB STICK",
                                                   "/run/media/anna/Windows",
                                                   "/run/media/bob/Backup",
                                                   "/srv/music",
                                                   "/tmp"};
  EXPECT_EQ(roots, expected_roots);

  // Every mount point is left out of the walks of the drives above it, system mounts too.
  const TDrive* top = Find(drives, "/");
  ASSERT_NE(top, nullptr);
  const std::vector<std::string> below_top = {"/boot",
                                              "/dev",
                                              "/dev/pts",
                                              "/dev/shm",
                                              "/home",
                                              "/home/anna/Phone\tcard",
                                              "/mnt/archive",
                                              "/mnt/nas\\share",
                                              "/proc",
                                              "/proc/sys/fs/binfmt_misc",
                                              "/run",
                                              "/run/credentials/systemd-journald.service",
                                              "/run/media/anna/Album (2003)",
                                              "/run/media/anna/USB STICK",
                                              "/run/media/anna/Windows",
                                              "/run/media/bob/Backup",
                                              "/run/user/1000",
                                              "/run/user/1000/doc",
                                              "/run/user/1000/gvfs",
                                              "/srv/music",
                                              "/sys",
                                              "/sys/fs/cgroup",
                                              "/tmp",
                                              "/var/lib/snapd/snap/core/1"};
  EXPECT_EQ(top->mounts_below, below_top);
  const TDrive* home = Find(drives, "/home");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->mounts_below, std::vector<std::string>{"/home/anna/Phone\tcard"});
  const TDrive* stick = Find(drives, "/run/media/anna/USB STICK");
  ASSERT_NE(stick, nullptr);
  EXPECT_TRUE(stick->mounts_below.empty());

  EXPECT_EQ(MountPointsOfTable(kDesktopMounts).size(), below_top.size() + 1);
  EXPECT_TRUE(SystemDrives(dir.File("no such table")).empty());
}

TEST(DrivesTest, TheListVariableReplacesTheMountTable) {
  const std::vector<TDrive> listed = {{"/music", false}, {"/more music", false}, {"/x/", false}};
  EXPECT_EQ(DrivesOfList("/music:/more music::/x/"), listed);
  EXPECT_TRUE(DrivesOfList("").empty());
  {
    const ScopedDrivesVariable set("/music:/more music::/x/");
    EXPECT_EQ(SystemDrives(), listed);
  }
  {
    const ScopedDrivesVariable set("");
    EXPECT_TRUE(SystemDrives().empty());
  }
  // This process's own table holds at least the root's file system.
  EXPECT_FALSE(DrivesOfMountTable(testing::ReadFileBytes(kMountTable)).empty());
}

TEST(DrivesTest, ADriveWhoseSizeCannotBeReadBeepsAndIsSkipped) {
  testing::TempDir dir;
  testing::RecordingBeeper beeper;
  const std::vector<TDrive> candidates = {{dir.File("gone"), false},
                                          {dir.path().string(), false},
                                          {"/proc", false},  // a file system of no size
                                          {dir.File("also gone"), true}};
  EXPECT_EQ(ReadyDrives(candidates, beeper), (std::vector<TDrive>{{dir.path().string(), false}}));
  EXPECT_EQ(beeper.beeps, 3);
}

}  // namespace
}  // namespace kalvira
