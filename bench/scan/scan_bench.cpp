// The whole first-run music scan on a generated tree of 22,000 files (2,000 tagged MP3s
// above the size threshold across five genres, 20,000 small files of other kinds and
// small MP3s, four levels deep), against
//   (a) a plain walk (std::filesystem) that finds the same MP3s above the threshold, and
//   (b) that walk plus, for each of those files, a TagLib genre read and a libmpg123 open
//       (format read, closed), written directly against the libraries,
// all in one run with a warm cache. The scan runs as the program runs it: on the window
// thread, driving its two windows (offscreen) through TScanWindows; a 5 ms timer on that
// thread measures the gaps between its ticks, i.e. how long the window thread stalls.
//
// Prints both ratios (targets: scan / (b) <= 1.25; stalls p99 < 50 ms, max < 200 ms) and
// files per second. Run: build/bench/bench/scan/scan_bench [ROUNDS]
#include <mpg123.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop_services.h"
#include "platform/file_io.h"
#include "radio/list_file.h"
#include "scan/collect_files.h"
#include "scan/file_size.h"
#include "scan/genre_reader.h"
#include "scan/music_scan.h"
#include "settings/settings_files.h"
#include "ui/forms/genre_list_form.h"
#include "ui/forms/scan_windows.h"
#include "ui/forms/search_dialog.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBigMp3s = 2000;
constexpr int kSmallFiles = 20000;
const char* const kGenres[] = {"Rock", "Pop", "Techno", "Classical", "Jazz"};

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const fs::path& path) {
  std::string bytes;
  kalvira::ReadWholeFile(path.string(), bytes);
  return bytes;
}

// An ID3v2.3 tag holding one TCON frame (ISO-8859-1 text).
std::string GenreTag(const std::string& genre) {
  std::string frame = "TCON";
  const std::size_t payload = genre.size() + 1;
  for (int shift = 24; shift >= 0; shift -= 8)
    frame += static_cast<char>((payload >> shift) & 0xFF);
  frame += std::string(2, '\0');
  frame += '\0';
  frame += genre;
  std::string tag = "ID3";
  tag += '\x03';
  tag += '\0';
  tag += '\0';
  const std::size_t size = frame.size();
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((size >> shift) & 0x7F);
  return tag + frame;
}

class NoBeeper : public kalvira::IBeeper {
 public:
  void Beep() override {}
  void Tone(unsigned, unsigned) override {}
};

class NoMessageBox : public kalvira::IMessageBox {
 public:
  kalvira::MessageResult Show(const kalvira::MessageBoxRequest&) override {
    return kalvira::MessageResult::kOk;
  }
};

struct Tree {
  fs::path root;
  fs::path music;
  fs::path program;
};

Tree MakeTree() {
  Tree tree;
  tree.root = fs::temp_directory_path() / ("kalvira-scan-bench-" + std::to_string(::getpid()));
  tree.music = tree.root / "music";
  tree.program = tree.root / "program";
  fs::create_directories(tree.program);
  const fs::path wav = tree.root / "tone.wav";
  const fs::path mp3 = tree.root / "tone.mp3";
  const std::string make = "sox -q -n -r 44100 -c 2 -b 16 '" + wav.string() +
                           "' synth 27 sine 440 sine 660 vol 0.5 && lame --quiet -b 320 '" +
                           wav.string() + "' '" + mp3.string() + "'";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "scan_bench: sox or lame failed\n");
    std::exit(1);
  }
  const std::string audio = Read(mp3);
  const std::string small_audio = audio.substr(0, 4096);
  fs::remove(wav);
  fs::remove(mp3);

  // Four levels: music/aN/bN/cN/ holds the files, 500 leaf folders.
  std::vector<fs::path> leaves;
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b)
      for (int c = 0; c < 5; ++c) {
        leaves.push_back(tree.music / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) /
                         ("c" + std::to_string(c)));
        fs::create_directories(leaves.back());
      }
  for (int i = 0; i < kBigMp3s; ++i) {
    const fs::path& leaf = leaves[static_cast<std::size_t>(i) % leaves.size()];
    Write(leaf / ("Track " + std::to_string(i) + ".mp3"), GenreTag(kGenres[i % 5]) + audio);
  }
  const char* const kinds[] = {".jpg", ".txt", ".mp3", ".m3u", ".mp3.bak"};
  for (int i = 0; i < kSmallFiles; ++i) {
    const fs::path& leaf = leaves[static_cast<std::size_t>(i) % leaves.size()];
    const std::string kind = kinds[i % 5];
    Write(leaf / ("file " + std::to_string(i) + kind),
          kind == ".mp3" ? small_audio : std::string(200, 'x'));
  }
  // The genre table the scan sorts by.
  Write(tree.program / "config.ini",
        "[GENRES]\r\nRock=ULTRA\r\nPop=POP\r\nTechno=ELECTRO\r\nClassical=CLASSIC\r\n");
  return tree;
}

bool IsBigMp3(const fs::directory_entry& entry) {
  if (!entry.is_regular_file()) return false;
  std::string name = entry.path().filename().string();
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".mp3" && entry.file_size() > 1024000;
}

// (a)
std::vector<std::string> PlainWalk(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (IsBigMp3(entry)) found.push_back(entry.path().string());
  }
  return found;
}

// (b)
std::size_t WalkAndRead(const fs::path& root, mpg123_handle* handle) {
  std::size_t genres = 0;
  for (const std::string& path : PlainWalk(root)) {
    TagLib::FileRef file(path.c_str(), false);
    if (!file.isNull() && file.tag() != nullptr && !file.tag()->genre().isEmpty()) ++genres;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(handle, &rate, &channels, &encoding);
      mpg123_close(handle);
    }
  }
  return genres;
}

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  std::fprintf(stderr, "scan_bench: making the tree...\n");
  const Tree tree = MakeTree();
  const std::string program_dir = tree.program.string() + "/";
  kalvira::TSettingsFiles settings(program_dir);
  NoBeeper beeper;
  NoMessageBox box;
  kalvira::TfrmSearchDialog search;
  kalvira::TfrmMP3ID3TagByGenreGenerateList sorting;
  kalvira::TScanWindows windows;
  windows.SetWindows(&search, &sorting);
  kalvira::TMusicScan::Options options;
  options.drives = std::vector<kalvira::TDrive>{{tree.music.string(), false}};
  kalvira::TMusicScan scan(program_dir, settings, beeper, box, windows, options);
  kalvira::TScanWindows no_windows;  // pumps only
  kalvira::TMusicScan bare_scan(program_dir, settings, beeper, box, no_windows, options);
  double best_bare = 1e9;

  mpg123_init();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);

  // Warm the cache and check that every side finds the same files.
  const std::size_t walk_found = PlainWalk(tree.music).size();
  WalkAndRead(tree.music, handle);

  double best_walk = 1e9;
  double best_read = 1e9;
  double best_scan = 1e9;
  std::vector<double> gaps_ms;
  std::size_t listed = 0;
  for (int round = 0; round < rounds; ++round) {
    best_walk = std::min(best_walk, Seconds([&] { PlainWalk(tree.music); }));
    best_read = std::min(best_read, Seconds([&] { WalkAndRead(tree.music, handle); }));

    for (const char* list :
         {"relectro.lfm", "rultra.lfm", "rpop.lfm", "rallfm.lfm", "rClassic.lfm"}) {
      fs::remove(tree.program / list);
    }
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    Clock::time_point last = Clock::now();
    bool measuring = false;
    ticker.callOnTimeout([&] {
      const Clock::time_point now = Clock::now();
      if (measuring)
        gaps_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    });
    ticker.start();
    const double seconds = Seconds([&] {
      measuring = true;
      last = Clock::now();
      scan.Run(kalvira::ScanKind::kFirstRun);
      measuring = false;
    });
    ticker.stop();
    best_scan = std::min(best_scan, seconds);
    best_bare = std::min(best_bare, Seconds([&] { bare_scan.Run(kalvira::ScanKind::kFirstRun); }));
    listed = scan.Added();
  }
  mpg123_delete(handle);

  // Where the scan's time goes, part by part.
  const std::vector<std::string> big = PlainWalk(tree.music);
  const double tag_reads = Seconds([&] {
    kalvira::TGenreReader reader;
    for (const std::string& path : big) reader.Read(path);
  });
  const double collect = Seconds([&] {
    std::vector<std::string> found;
    kalvira::CollectFiles(tree.music.string(), "*.mp3", found, true);
  });
  const double sizes = Seconds([&] {
                         std::vector<std::string> found;
                         kalvira::CollectFiles(tree.music.string(), "*.mp3", found, true);
                         for (const std::string& path : found) kalvira::FileSizeOf(path);
                       }) -
                       collect;
  const double save = Seconds([&] {
    for (const char* list :
         {"relectro.lfm", "rultra.lfm", "rpop.lfm", "rallfm.lfm", "rClassic.lfm"}) {
      kalvira::WriteListFile((tree.program / list).string(), big);
    }
  });
  const double genre_table = Seconds([&] {
    for (int i = 0; i < kBigMp3s; ++i) settings.ReadGenreStation(kGenres[i % 5]);
  });

  std::printf("files in the tree: %d; MP3s above 1024000 bytes: walk %zu, scan %zu listed\n",
              kBigMp3s + kSmallFiles, walk_found, listed);
  std::printf("(a) plain walk:              %8.3f s  %9.0f files/s\n", best_walk,
              (kBigMp3s + kSmallFiles) / best_walk);
  std::printf("(b) walk + TagLib + mpg123:  %8.3f s  %9.0f MP3s/s\n", best_read,
              kBigMp3s / best_read);
  std::printf("first-run scan:              %8.3f s  %9.0f MP3s/s, %9.0f files/s\n", best_scan,
              kBigMp3s / best_scan, (kBigMp3s + kSmallFiles) / best_scan);
  std::printf("  the same scan showing no window: %.3f s\n", best_bare);
  std::printf(
      "  of it: walk %.3f s, sizes %.3f s, tag reads %.3f s, GENRES look-ups %.3f s, "
      "saving the lists %.3f s\n",
      collect, sizes, tag_reads, genre_table, save);
  std::printf("scan / (a) = %.2f\n", best_scan / best_walk);
  std::printf("scan / (b) = %.2f   (target <= 1.25)\n", best_scan / best_read);
  std::printf(
      "window thread gaps of a 5 ms timer during the scan: %zu ticks, p50 %.1f ms, p99 %.1f ms "
      "(target < 50), max %.1f ms (target < 200)\n",
      gaps_ms.size(), Percentile(gaps_ms, 0.5), Percentile(gaps_ms, 0.99),
      gaps_ms.empty() ? 0.0 : *std::max_element(gaps_ms.begin(), gaps_ms.end()));
  std::error_code ec;
  fs::remove_all(tree.root, ec);
  return listed == walk_found ? 0 : 1;
}
