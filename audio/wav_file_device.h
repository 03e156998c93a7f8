// The WAV-file backend (KALVIRA_AUDIO_OUT=wav:PATH): one playback device that records
// what the output plays, paced in real time, for listening later, bug reports and
// byte-exact checks.
//
// A looping buffer plays by the clock: the frames the sample rate says have been played
// since the buffer was made are taken from it as a sound card would, and appended to the
// file while the buffer plays; a stopped buffer adds nothing (a pause leaves no gap).
// A writer thread ("kalvira-wav-out") does so every 500 ms, and every query of the play
// position, Play and Stop do it first, so the file holds exactly what a device without
// latency would have played, however late the writer wakes. Runs in the same format
// append to the same file; a run in another format closes it and starts PATH with "-2",
// "-3"... put before the extension.
//
// The file is a whole WAV file at every moment: the writer thread brings the header's
// sizes up to date and flushes at every period, so does the end of every run, and
// FinishSoundRecordings does it for a process that ends without destroying its outputs.
// A process killed outright leaves a file whose header names all it holds but the sound
// of the last period.
//
// Failures: a file that cannot be created fails the buffer's creation with
// kSoundErrAccessDenied (ResultText says why); a write that fails (a full disk) stops the
// file where it is, and the buffer then reports the device lost (Fault says why). The
// next run starts the next numbered file.
//
// Threads: as SoundDevice. One buffer at a time: a second concurrent buffer is refused
// with kSoundErrAllocated. Lock order: the process's list of recordings, a buffer's lock,
// the device's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/sound_device.h"

namespace kalvira {

// The writer thread's period, and so the longest the header lags behind the sound.
// Every query of the play position catches up as well, so while an output runs the file
// grows at its polling rhythm; the thread keeps the file growing when nobody looks.
inline constexpr std::uint32_t kWavWriterPeriodMs = 500;

// Error code of a WAV file that cannot be created.
inline constexpr SoundResult kSoundErrAccessDenied = 0x80070005;

}  // namespace kalvira
