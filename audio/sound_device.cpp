/*
 * Holds the parts of the sound layer that every backend shares: result text, wave-format building
 * and checking, a byte store made of atomic words, clock functions, a backend without devices, and
 * the choice of backend. SoundBytes keeps each 8-byte word in an atomic, so a reader on another
 * thread sees whole words while the single writer changes them, and SoundRegion maps a run that
 * wraps past the end onto two calls. ProbeDefaultSoundDevice walks the same chain an output uses:
 * enumerate, endpoint, format, buffer, then the buffer's fault. SoundDeviceFromEnvironment hands
 * out one backend per choice for as long as someone holds it.
 */
#include "audio/sound_device.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "audio/sound_device_internal.h"
#include "base/mutex.h"

namespace kalvira {

std::string FormatSoundResult(SoundResult result) {
  // Eight hex digits and the terminator; a result of 255 prints as "000000FF".
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(result));
  return text;
}

WaveFormat MakeWaveFormat(std::uint32_t channels, std::uint32_t sample_rate,
                          std::uint32_t bits_per_sample) {
  WaveFormat format;
  // More than two channels or 24-bit samples take the extensible layout; only 2, 6 and 8 channels
  // get a speaker mask, and any other count gets mask 0.
  if (channels >= 3 || bits_per_sample == 24) {
    format.format_tag = WaveFormat::kTagExtensible;
    format.cb_size = 22;
    format.sub_format = WaveFormat::kPcmSubFormat;
    switch (channels) {
      case 2:
        format.channel_mask = 0x3;
        break;
      case 6:
        format.channel_mask = 0x3F;
        break;
      case 8:
        format.channel_mask = 0xFF;
        break;
      default:
        format.channel_mask = 0;
        break;
    }
  } else {
    format.format_tag = WaveFormat::kTagPcm;
    format.cb_size = 0;
  }
  format.channels = static_cast<std::uint16_t>(channels);
  format.samples_per_sec = sample_rate;
  format.bits_per_sample = static_cast<std::uint16_t>(bits_per_sample);
  // For 2 channels of 16 bits this gives block_align 4 and avg_bytes_per_sec 4 * 44100 = 176400.
  format.block_align = static_cast<std::uint16_t>(channels * bits_per_sample / 8);
  format.avg_bytes_per_sec = format.block_align * sample_rate;
  return format;
}

bool SoundFormatRefused(SoundResult result) {
  // PortAudio's refusals of a channel count, a sample rate and a sample format.
  constexpr SoundResult kPaInvalidChannelCount = kSoundErrPortAudioBase + 2;
  // FromPaError stores PortAudio's negative code plus 10000 above the base, so these offsets are
  // PortAudio's own refusal codes shifted.
  constexpr SoundResult kPaInvalidSampleRate = kSoundErrPortAudioBase + 3;
  constexpr SoundResult kPaSampleFormatNotSupported = kSoundErrPortAudioBase + 6;
  return result == kSoundErrBadFormat || result == kPaInvalidChannelCount ||
         result == kPaInvalidSampleRate || result == kPaSampleFormatNotSupported;
}

std::string SoundDevice::ResultText(SoundResult result) {
  switch (result) {
    case kSoundOk:
      return "no error";
    case kSoundErrNoDriver:
      return "no such playback device";
    case kSoundErrAllocated:
      return "the device is in use";
    case kSoundErrBadFormat:
      return "the device does not take this sound format";
    case kSoundErrOutOfMemory:
      return "out of memory";
    case kSoundErrInvalidParam:
      return "invalid parameter";
    case kSoundErrBufferLost:
      return "the device was lost";
    default:
      return "error " + FormatSoundResult(result);
  }
}

bool ProbeDefaultSoundDevice(SoundDevice& device, std::string* reason) {
  const auto fail = [&](std::string why) {
    if (reason != nullptr) *reason = std::move(why);
    return false;
  };
  const std::vector<SoundDeviceInfo> list = device.EnumerateDevices();
  // An empty list gets the backend's own no-driver text, which for PortAudio says whether it
  // started at all.
  if (list.empty()) return fail(device.ResultText(kSoundErrNoDriver));
  std::unique_ptr<SoundEndpoint> endpoint;
  // The first entry is the one tried; the PortAudio backend puts the default output there with the
  // all-zero id.
  SoundResult result = device.CreateEndpoint(list.front().id, &endpoint);
  if (SoundFailed(result)) return fail(list.front().description + ": " + device.ResultText(result));
  const WaveFormat format = MakeWaveFormat(2, 44100, 16);
  result = endpoint->SetFormat(format);
  std::unique_ptr<SoundBuffer> buffer;
  // 4 * 4410 bytes is 4410 frames of 4 bytes, 100 ms at 44100 Hz, and a whole number of blocks as
  // CreateBuffer demands.
  if (!SoundFailed(result)) result = endpoint->CreateBuffer(format, 4 * 4410, &buffer);
  if (SoundFailed(result)) return fail(list.front().description + ": " + device.ResultText(result));
  // A stream can open and start yet stop at once; the fault text catches that case after a
  // successful creation.
  const std::string fault = buffer->Fault();
  if (!fault.empty()) return fail(list.front().description + ": " + fault);
  return true;
}

namespace {

void PutLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::vector<std::uint8_t> WaveFormat::Bytes() const {
  std::vector<std::uint8_t> out;
  PutLe16(out, format_tag);
  PutLe16(out, channels);
  PutLe32(out, samples_per_sec);
  PutLe32(out, avg_bytes_per_sec);
  PutLe16(out, block_align);
  PutLe16(out, bits_per_sample);
  PutLe16(out, cb_size);
  // The extension fields are written only when cb_size announces them; plain PCM ends after the 18
  // bytes above.
  if (cb_size >= 22) {
    PutLe16(out, valid_bits);
    PutLe32(out, channel_mask);
    out.insert(out.end(), sub_format.begin(), sub_format.end());
  }
  return out;
}

bool WaveFormat::IsPlayablePcm() const {
  const bool integer_pcm =
      format_tag == kTagPcm || (format_tag == kTagExtensible && sub_format == kPcmSubFormat);
  const bool bits_ok = bits_per_sample == 8 || bits_per_sample == 16 || bits_per_sample == 24 ||
                       bits_per_sample == 32;
  // Each sample must fill whole bytes with no padding: 2 channels of 24 bits need block_align 6.
  return integer_pcm && bits_ok && channels > 0 && samples_per_sec > 0 &&
         block_align == channels * (bits_per_sample / 8);
}

SoundBytes::SoundBytes(std::uint32_t size)
    : size_(size), words_(new Word[(std::uint64_t{size} + kWordBytes - 1) / kWordBytes]) {
  const std::uint64_t words = (std::uint64_t{size} + kWordBytes - 1) / kWordBytes;
  for (std::uint64_t i = 0; i < words; ++i) words_[i].store(0, std::memory_order_relaxed);
}

// A partial change is a load, a byte copy and a store of the whole word, so a reader sees either
// the old or the new word, never a half-written one.
void SoundBytes::Patch(std::uint32_t index, std::uint32_t at, const std::uint8_t* data,
                       std::uint32_t count) {
  // Single writer: nobody else changes the word between this load and store.
  std::uint64_t word = words_[index].load(std::memory_order_relaxed);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&word) + at, data, count);
  words_[index].store(word, std::memory_order_relaxed);
}

// Splits the run into a head inside one word, whole words, and a tail: offset 5, count 12 patches
// 3 bytes of word 0, stores word 1 whole, then patches 1 byte of word 2.
void SoundBytes::Write(std::uint32_t offset, const std::uint8_t* data, std::uint32_t count) {
  assert(std::uint64_t{offset} + count <= size_);
  std::uint32_t index = offset / kWordBytes;
  const std::uint32_t at = offset % kWordBytes;
  if (at != 0 && count > 0) {
    const std::uint32_t head = std::min(count, kWordBytes - at);
    Patch(index++, at, data, head);
    data += head;
    count -= head;
  }
  for (; count >= kWordBytes; count -= kWordBytes, data += kWordBytes) {
    std::uint64_t word;
    std::memcpy(&word, data, kWordBytes);
    words_[index++].store(word, std::memory_order_relaxed);
  }
  if (count > 0) Patch(index, 0, data, count);
}

void SoundBytes::Fill(std::uint32_t offset, std::uint8_t value, std::uint32_t count) {
  // A fixed 4096-byte chunk lets any count be filled without allocating.
  std::array<std::uint8_t, 4096> chunk;
  chunk.fill(value);
  while (count > 0) {
    const auto n = std::min<std::uint32_t>(count, chunk.size());
    Write(offset, chunk.data(), n);
    offset += n;
    count -= n;
  }
}

// Mirrors Write: partial head word, whole words, partial tail word.
void SoundBytes::Read(std::uint32_t offset, std::uint8_t* out, std::uint32_t count) const {
  assert(std::uint64_t{offset} + count <= size_);
  std::uint32_t index = offset / kWordBytes;
  const std::uint32_t at = offset % kWordBytes;
  if (at != 0 && count > 0) {
    const std::uint32_t head = std::min(count, kWordBytes - at);
    const std::uint64_t word = words_[index++].load(std::memory_order_relaxed);
    std::memcpy(out, reinterpret_cast<const std::uint8_t*>(&word) + at, head);
    out += head;
    count -= head;
  }
  for (; count >= kWordBytes; count -= kWordBytes, out += kWordBytes) {
    const std::uint64_t word = words_[index++].load(std::memory_order_relaxed);
    std::memcpy(out, &word, kWordBytes);
  }
  if (count > 0) {
    const std::uint64_t word = words_[index].load(std::memory_order_relaxed);
    std::memcpy(out, &word, count);
  }
}

// The first part runs from offset1, the second wraps to the start; size2 is 0 when the region does
// not wrap.
void SoundRegion::CopyFrom(const std::uint8_t* data) const {
  bytes->Write(offset1, data, size1);
  bytes->Write(0, data + size1, size2);
}

void SoundRegion::Fill(std::uint8_t value) const {
  bytes->Fill(offset1, value, size1);
  bytes->Fill(0, value, size2);
}

void SoundRegion::CopyTo(std::uint8_t* out) const {
  bytes->Read(offset1, out, size1);
  bytes->Read(0, out + size1, size2);
}

std::int64_t RealClockSoundDevice::PerformanceFrequency() {
  // The counter below is in nanoseconds, so its frequency is 10^9 ticks per second.
  return 1'000'000'000;
}

std::int64_t RealClockSoundDevice::PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::uint32_t RealClockSoundDevice::Milliseconds() {
  // Truncated to 32 bits, so the value wraps after about 49.7 days; callers must compare
  // differences, not raw values.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void RealClockSoundDevice::SleepMilliseconds(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

class NoSoundDevice final : public RealClockSoundDevice {
 public:
  std::vector<SoundDeviceInfo> EnumerateDevices() override { return {}; }
  SoundResult CreateEndpoint(const SoundDeviceId& /*id*/,
                             std::unique_ptr<SoundEndpoint>* /*endpoint*/) override {
    return kSoundErrNoDriver;
  }
};

}  // namespace

std::shared_ptr<SoundDevice> MakeNoSoundDevice() {
  return std::make_shared<NoSoundDevice>();
}

std::shared_ptr<SoundDevice> SoundDeviceFromChoice(const std::string& choice) {
  // An unset or empty variable picks PortAudio.
  if (choice.empty() || choice == "portaudio") return MakePortAudioSoundDevice();
  if (choice == "none") return MakeNoSoundDevice();
  // "wav:" with no path does not match and falls through to the warning.
  if (choice.rfind("wav:", 0) == 0 && choice.size() > 4) {
    return MakeWavFileSoundDevice(choice.substr(4));
  }
  std::fprintf(stderr,
               "kalvira: KALVIRA_AUDIO_OUT=\"%s\" is not portaudio, none or wav:PATH; "
               "no sound device\n",
               choice.c_str());
  return MakeNoSoundDevice();
}

std::shared_ptr<SoundDevice> SoundDeviceFromEnvironment() {
  // One backend per process and choice: the outputs of a window share it, as they share
  // the machine's sound device (a WAV file must not be written by two backends at once).
  struct Shared {
    Mutex mu;
    std::map<std::string, std::weak_ptr<SoundDevice>> devices GUARDED_BY(mu);
  };
  // Leaked on purpose so the map and mutex still exist if an output calls here or drops its device
  // during static destruction.
  static Shared* const shared = new Shared;  // never destroyed: outputs may outlive main
  const char* env = std::getenv("KALVIRA_AUDIO_OUT");
  const std::string choice = env == nullptr ? "" : env;
  MutexLock lock(shared->mu);
  // Holds only weak pointers: once every user drops a backend, the next call builds a fresh one.
  // Lookup and creation stay under one lock so two callers never build two backends for the same
  // choice.
  std::shared_ptr<SoundDevice> device = shared->devices[choice].lock();
  if (device == nullptr) {
    device = SoundDeviceFromChoice(choice);
    shared->devices[choice] = device;
  }
  return device;
}

}  // namespace kalvira
