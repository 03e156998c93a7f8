/*
 * Implements the simulated device: endpoints hand buffer creation back to the device, which allows
 * one live buffer at a time and keeps a raw pointer to it that the buffer clears when destroyed.
 * All device state, including the clock, sits behind mu_, and every move of the clock
 * (AdvanceClock, a sleep, AdvanceToNextWake) goes through AdvanceLocked, which takes the frames
 * the elapsed time covers from the live buffer into played_. Sleeps either move the clock
 * themselves or wait on clock_moved_ until the test moves time past their wake time. Fault
 * switches are read on each call, so a fault set mid-run affects the next call.
 */
#include "tests/audio/support/simulated_sound_device.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "audio/ring_sound_buffer.h"

namespace kalvira {

// A ring buffer that checks the device's fault switches before the ring does its own work; the
// device takes its frames.
class SimulatedSoundBuffer final : public RingSoundBuffer {
 public:
  SimulatedSoundBuffer(SimulatedSoundDevice* device, const WaveFormat& format, std::uint32_t size,
                       std::uint32_t lead_frames)
      : RingSoundBuffer(format, size, lead_frames), device_(device) {}
  // Clears the device's pointer, which lets a new buffer be created and makes AdvanceLocked stop
  // playing this one.
  ~SimulatedSoundBuffer() override { device_->ForgetBuffer(this); }

  SoundResult GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
    // The position fault is checked before loss, so with both in force the caller gets
    // kSoundErrGeneric.
    if (device_->fail_positions_.load()) return kSoundErrGeneric;
    if (!device_->LostReason().empty()) return kSoundErrBufferLost;
    return RingSoundBuffer::GetCurrentPosition(play, write);
  }
  std::string Fault() override { return device_->LostReason(); }
  SoundResult SetVolume(std::int32_t hundredths_db) override {
    if (device_->refuse_volume_.load()) return kSoundErrControlUnavail;
    const SoundResult result = RingSoundBuffer::SetVolume(hundredths_db);
    // Records the level only when the ring accepted it, so buffer_state reports the last volume
    // that took effect, 0 before any.
    if (!SoundFailed(result)) volume_.store(hundredths_db);
    return result;
  }
  std::int32_t volume() const { return volume_.load(); }

 private:
  SimulatedSoundDevice* const device_;
  std::atomic<std::int32_t> volume_{0};
};

class SimulatedEndpoint final : public SoundEndpoint {
 public:
  explicit SimulatedEndpoint(SimulatedSoundDevice* device) : device_(device) {}
  SoundResult SetFormat(const WaveFormat& format) override {
    SoundResult fail;
    {
      MutexLock lock(device_->mu_);
      fail = device_->fail_set_format_;
    }
    // The fault is copied under the lock and tested after it is released; a format check follows
    // only when no fault is set.
    if (SoundFailed(fail)) return fail;
    return format.IsPlayablePcm() ? kSoundOk : kSoundErrBadFormat;
  }
  SoundResult CreateBuffer(const WaveFormat& format, std::uint32_t size,
                           std::unique_ptr<SoundBuffer>* buffer) override {
    // CreateBufferLocked takes mu_ itself despite its name, so it must be called without the lock
    // held.
    return device_->CreateBufferLocked(format, size, buffer);
  }

 private:
  SimulatedSoundDevice* const device_;
};

SimulatedSoundDevice::SimulatedSoundDevice(const Options& options) : options_(options) {}

// Buffers point back at the device, so every buffer must be destroyed before the device.
SimulatedSoundDevice::~SimulatedSoundDevice() {
  MutexLock lock(mu_);
  assert(buffer_ == nullptr);
}

std::vector<SoundDeviceInfo> SimulatedSoundDevice::EnumerateDevices() {
  std::vector<SoundDeviceInfo> list;
  for (int i = 0; i < options_.devices; ++i) {
    SoundDeviceInfo info;
    // The first entry keeps the value-initialised identifier; entry i gets 0xA0 bytes with i in
    // the first, so entry 2 starts 02 A0 A0.
    if (i > 0) {
      info.id.fill(0xA0);
      info.id[0] = static_cast<std::uint8_t>(i);
    }
    info.description = "Simulated device " + std::to_string(i) + options_.description_suffix;
    list.push_back(info);
  }
  return list;
}

SoundResult SimulatedSoundDevice::CreateEndpoint(const SoundDeviceId& id,
                                                 std::unique_ptr<SoundEndpoint>* endpoint) {
  MutexLock lock(mu_);
  // Every attempt is recorded with the identifier asked for, failed ones too; the identifier is
  // not checked against the list.
  endpoints_opened_.push_back(id);
  if (SoundFailed(fail_endpoint_)) return fail_endpoint_;
  *endpoint = std::make_unique<SimulatedEndpoint>(this);
  return kSoundOk;
}

SoundResult SimulatedSoundDevice::CreateBufferLocked(const WaveFormat& format, std::uint32_t size,
                                                     std::unique_ptr<SoundBuffer>* buffer) {
  MutexLock lock(mu_);
  if (SoundFailed(fail_buffer_)) return fail_buffer_;
  if (!format.IsPlayablePcm()) return kSoundErrBadFormat;
  // Size must be whole frames: with block_align 4, 4096 passes and 4098 gives
  // kSoundErrInvalidParam.
  if (size == 0 || size % format.block_align != 0) return kSoundErrInvalidParam;
  // Checked after format and size, so a bad request reports its own error even while a buffer
  // lives.
  if (buffer_ != nullptr) return kSoundErrAllocated;
  auto created = std::make_unique<SimulatedSoundBuffer>(this, format, size, options_.lead_frames);
  buffer_ = created.get();
  ++buffers_created_;
  *buffer = std::move(created);
  return kSoundOk;
}

void SimulatedSoundDevice::ForgetBuffer(SimulatedSoundBuffer* buffer) {
  MutexLock lock(mu_);
  if (buffer_ == buffer) buffer_ = nullptr;
}

std::int64_t SimulatedSoundDevice::PerformanceFrequency() {
  return options_.performance_frequency;
}

std::int64_t SimulatedSoundDevice::PerformanceCounter() {
  MutexLock lock(mu_);
  if (options_.performance_frequency == 0) return 0;
  const std::int64_t f = options_.performance_frequency;
  // Splitting into seconds and remainder keeps the product from overflowing: with f = 1'000'000
  // and now_ns_ = 2'500'000'000 this gives 2'000'000 + 500'000 = 2'500'000.
  return now_ns_ / 1'000'000'000 * f + now_ns_ % 1'000'000'000 * f / 1'000'000'000;
}

std::uint32_t SimulatedSoundDevice::Milliseconds() {
  MutexLock lock(mu_);
  // Truncates to whole milliseconds and wraps at 2^32.
  return static_cast<std::uint32_t>(now_ns_ / 1'000'000);
}

void SimulatedSoundDevice::SleepMilliseconds(std::uint32_t ms) {
  MutexLock lock(mu_);
  // Every sleep is recorded, whichever mode is in force.
  sleeps_.push_back(ms);
  const std::int64_t step = std::int64_t{ms} * 1'000'000;
  if (sleep_mode_ == SleepMode::kAdvanceClock) {
    AdvanceLocked(step);
    return;
  }
  const std::int64_t until = now_ns_ + step;
  // The wake time is registered and signalled so WaitForSleeper and AdvanceToNextWake can see the
  // sleeper; the wait ends when the clock reaches it or the mode changes.
  wake_times_.push_back(until);
  clock_moved_.SignalAll();
  while (now_ns_ < until && sleep_mode_ == SleepMode::kWaitForTest) clock_moved_.Wait(mu_);
  // Erases one matching entry, so two sleepers ending at the same time each remove their own copy.
  wake_times_.erase(std::find(wake_times_.begin(), wake_times_.end(), until));
  // When the mode changed mid-wait the sleeper moves the clock to its own end, so a sleep never
  // returns before its wake time.
  if (now_ns_ < until) AdvanceLocked(until - now_ns_);
}

void SimulatedSoundDevice::set_sleep_mode(SleepMode mode) {
  MutexLock lock(mu_);
  sleep_mode_ = mode;
  // Wakes waiting sleepers so a switch to kAdvanceClock releases them.
  clock_moved_.SignalAll();
}

void SimulatedSoundDevice::AdvanceClock(std::chrono::nanoseconds step) {
  MutexLock lock(mu_);
  AdvanceLocked(step.count());
  clock_moved_.SignalAll();
}

void SimulatedSoundDevice::AdvanceLocked(std::int64_t step_ns) {
  const std::int64_t before = now_ns_;
  now_ns_ += step_ns;
  // The clock always moves; frames play only from a live, playing, unstalled buffer on a device
  // not lost, and time skipped this way is not made up later.
  if (buffer_ == nullptr || stall_ || !lost_reason_.empty() || !buffer_->playing()) return;
  const std::int64_t rate = buffer_->format().samples_per_sec;
  // Frames are counted on the absolute time line, so many small steps play exactly as
  // many frames as one large one.
  const auto frames =
      static_cast<std::uint32_t>(now_ns_ * rate / 1'000'000'000 - before * rate / 1'000'000'000);
  // A step may cover no whole frame: at 8000 Hz three steps of 100 µs give 0, 1 and 1 frames, the
  // same two one 300 µs step gives.
  if (frames == 0) return;
  scratch_.resize(std::size_t{frames} * buffer_->block_align());
  const std::uint32_t played = buffer_->ConsumeFrames(scratch_.data(), frames);
  // Only the frames ConsumeFrames reports are appended, which may be fewer than asked.
  played_.insert(played_.end(), scratch_.begin(),
                 scratch_.begin() + std::size_t{played} * buffer_->block_align());
}

std::int64_t SimulatedSoundDevice::now_ns() {
  MutexLock lock(mu_);
  return now_ns_;
}

std::vector<std::uint32_t> SimulatedSoundDevice::sleeps() {
  MutexLock lock(mu_);
  return sleeps_;
}

bool SimulatedSoundDevice::sleeper_waiting() {
  MutexLock lock(mu_);
  return PendingSleeperLocked();
}

bool SimulatedSoundDevice::PendingSleeperLocked() {
  for (std::int64_t t : wake_times_) {
    // Only wake times still ahead of the clock count; a passed one belongs to a sleeper that has
    // not yet removed it.
    if (t > now_ns_) return true;
  }
  return false;
}

bool SimulatedSoundDevice::WaitForSleeper(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  MutexLock lock(mu_);
  while (!PendingSleeperLocked()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Woken by sleeps, clock moves and mode changes; the condition is rechecked until the
    // real-time deadline.
    clock_moved_.WaitFor(mu_, deadline - now);
  }
  return true;
}

bool SimulatedSoundDevice::AdvanceToNextWake(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  MutexLock lock(mu_);
  for (;;) {
    std::int64_t next = -1;
    for (std::int64_t t : wake_times_) {
      // Takes the earliest future wake time, so with sleepers ending at 5 ms and 8 ms the clock
      // goes to 5 ms and only the first wakes.
      if (t > now_ns_ && (next < 0 || t < next)) next = t;
    }
    if (next >= 0) {
      AdvanceLocked(next - now_ns_);
      clock_moved_.SignalAll();
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    clock_moved_.WaitFor(mu_, deadline - now);
  }
}

void SimulatedSoundDevice::FailCreateEndpoint(SoundResult result) {
  MutexLock lock(mu_);
  fail_endpoint_ = result;
}

void SimulatedSoundDevice::FailSetFormat(SoundResult result) {
  MutexLock lock(mu_);
  fail_set_format_ = result;
}

void SimulatedSoundDevice::FailCreateBuffer(SoundResult result) {
  MutexLock lock(mu_);
  fail_buffer_ = result;
}

void SimulatedSoundDevice::FailPositionQueries(bool fail) {
  // Atomic, since buffers read it without the device lock.
  fail_positions_.store(fail);
}
void SimulatedSoundDevice::RefuseVolume(bool refuse) {
  refuse_volume_.store(refuse);
}

void SimulatedSoundDevice::Stall(bool stall) {
  MutexLock lock(mu_);
  stall_ = stall;
}

void SimulatedSoundDevice::Lose(const std::string& reason) {
  MutexLock lock(mu_);
  // Position queries and AdvanceLocked read this on every call, so losing and restoring take
  // effect at once.
  lost_reason_ = reason;
}

std::string SimulatedSoundDevice::LostReason() {
  MutexLock lock(mu_);
  return lost_reason_;
}

SimulatedSoundDevice::BufferState SimulatedSoundDevice::buffer_state() {
  MutexLock lock(mu_);
  BufferState state;
  if (buffer_ == nullptr) return state;
  state.exists = true;
  state.playing = buffer_->playing();
  state.size = buffer_->Size();
  state.volume = buffer_->volume();
  state.format = buffer_->format();
  // Calls the ring's query directly, past the fault switches, so the state stays observable while
  // queries fail or the device is lost.
  buffer_->RingSoundBuffer::GetCurrentPosition(&state.play, &state.write);
  return state;
}

std::vector<std::uint8_t> SimulatedSoundDevice::played() {
  MutexLock lock(mu_);
  return played_;
}

int SimulatedSoundDevice::buffers_created() {
  MutexLock lock(mu_);
  return buffers_created_;
}

std::vector<SoundDeviceId> SimulatedSoundDevice::endpoints_opened() {
  MutexLock lock(mu_);
  return endpoints_opened_;
}

std::vector<std::uint8_t> SimulatedSoundDevice::buffer_contents() {
  MutexLock lock(mu_);
  std::vector<std::uint8_t> bytes;
  if (buffer_ == nullptr) return bytes;
  SoundRegion region;
  // A failed Lock gives an empty result, the same as no buffer.
  if (SoundFailed(buffer_->Lock(0, buffer_->Size(), &region))) return bytes;
  bytes.resize(region.size());
  region.CopyTo(bytes.data());
  return bytes;
}

}  // namespace kalvira
