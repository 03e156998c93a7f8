#include "scan/collect_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "base/text.h"

namespace kalvira {

namespace {

std::u32string FoldedCodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  ForEachCodePoint(utf8, [&](char32_t c) { out.push_back(FoldCase(c)); });
  return out;
}

// The classic wildcard match with one back-tracking point: the last "*" seen.
bool Match(std::u32string_view name, std::u32string_view mask) {
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t star = std::u32string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || (mask[m] != U'*' && mask[m] == name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      star_n = n;
    } else if (star != std::u32string_view::npos) {
      m = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

struct Entry {
  std::string name;
  unsigned char type;  // d_type: DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN...
};

// A folder being walked: its path with a trailing "/", for a walk held to one mount also
// its canonical path with a trailing "/", and the entries still to visit.
struct Frame {
  std::string folder;
  std::string real;
  std::vector<Entry> entries;
  std::size_t next = 0;
};

// The entries of `folder` but "." and "..", in the file system's order; nothing when it
// cannot be listed. The folder is closed again before the entries are visited.
std::optional<std::vector<Entry>> ReadFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<Entry> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({std::string(name), entry->d_type});
  }
  ::closedir(dir);
  return entries;
}

// The canonical path of `path` (links resolved), or nothing when it has none.
std::optional<std::string> RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (real == nullptr) return std::nullopt;
  return std::string(real.get());
}

// Whether the canonical path `real` lies in the mount whose root is `root` (canonical,
// with a trailing "/"): at or below the root and in none of the mount points below it.
bool InMount(const std::string& real, const std::string& root,
             const std::unordered_set<std::string>& mount_points) {
  if (!(real + '/').starts_with(root)) return false;
  for (std::string path = real; path.size() >= root.size(); path.resize(path.rfind('/'))) {
    if (mount_points.contains(path)) return false;
  }
  return true;
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  return Match(FoldedCodePoints(name), FoldedCodePoints(mask));
}

void CollectFiles(const std::string& folder, std::string_view mask, std::vector<std::string>& list,
                  bool recurse, const CollectOptions& options) {
  const auto status = [&options](const std::string& path, struct stat& info) {
    return options.status ? options.status(path, info) : ::stat(path.c_str(), &info) == 0;
  };
  const std::u32string folded_mask = FoldedCodePoints(mask);
  std::string root = folder;
  if (root.empty() || root.back() != '/') root += '/';

  struct stat root_info {};
  if (!status(root, root_info)) return;
  std::set<std::pair<dev_t, ino_t>> visited{{root_info.st_dev, root_info.st_ino}};

  // A walk held to its mount tells the folders apart by their canonical paths, the form
  // the mount table lists them in, so that a link is judged by where it leads.
  const std::unordered_set<std::string> mount_points(options.mount_points.begin(),
                                                     options.mount_points.end());
  std::string root_real;
  if (options.stay_in_mount) {
    std::optional<std::string> real = RealPath(root);
    if (!real) return;
    root_real = std::move(*real);
    if (root_real.back() != '/') root_real += '/';
  }

  std::optional<std::vector<Entry>> top_entries = ReadFolder(root);
  if (!top_entries) return;
  std::vector<Frame> stack;
  stack.push_back({root, root_real, std::move(*top_entries)});

  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.entries.size()) {
      stack.pop_back();
      continue;
    }
    Entry entry = std::move(frame.entries[frame.next++]);
    if (options.pump) options.pump();
    std::string path = frame.folder + entry.name;

    bool is_folder = entry.type == DT_DIR;
    bool is_link = entry.type == DT_LNK;
    struct stat info {};
    bool have_info = false;
    if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
      have_info = status(path, info);  // follows the link
      is_folder = have_info && S_ISDIR(info.st_mode);
    }
    // A listing that does not tell the kinds leaves open whether a folder is reached
    // through a link, which a walk held to its mount has to know.
    struct stat own {};
    if (entry.type == DT_UNKNOWN && is_folder && options.stay_in_mount &&
        ::lstat(path.c_str(), &own) == 0) {
      is_link = S_ISLNK(own.st_mode);
    }

    if (is_folder) {
      if (!recurse) continue;
      std::string real;
      if (options.stay_in_mount) {
        if (is_link) {
          std::optional<std::string> target = RealPath(path);
          if (!target || !InMount(*target, root_real, mount_points)) continue;
          real = std::move(*target);
        } else {
          // The folder it lies in was in the mount; only the folder itself is left to ask.
          real = frame.real + entry.name;
          if (mount_points.contains(real)) continue;
        }
        if (real.back() != '/') real += '/';
      }
      if (!have_info && !status(path, info)) continue;
      if (!visited.emplace(info.st_dev, info.st_ino).second) continue;
      path += '/';
      std::optional<std::vector<Entry>> entries = ReadFolder(path);
      if (!entries) continue;
      // `frame` dangles from here on.
      stack.push_back({std::move(path), std::move(real), std::move(*entries)});
    } else if (Match(FoldedCodePoints(entry.name), folded_mask)) {
      if (options.pump) options.pump();
      list.push_back(std::move(path));
      if (options.on_found) options.on_found(list.size());
    }
  }
}

}  // namespace kalvira
