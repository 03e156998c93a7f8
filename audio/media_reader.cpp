#include "audio/media_reader.h"

#include <algorithm>
#include <cstring>

namespace kalvira {

namespace {

// Where the second try starts: past the junk that some files carry before the audio.
constexpr std::int64_t kJunkSkip = 30;

}  // namespace

std::int64_t MemorySource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  if (offset < 0) return -1;
  if (static_cast<std::uint64_t>(offset) >= size_) return 0;
  const std::size_t n = std::min(count, size_ - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes_ + offset, n);
  return static_cast<std::int64_t>(n);
}

bool OpenMedia(MediaReader& reader, MediaSource& source) {
  return reader.Open(source, 0) || reader.Open(source, kJunkSkip);
}

}  // namespace kalvira
