// ForwardingReader: the platform's real media reader behind a decorator, for tests that
// force one fault on it (a protected file, refused start offsets, other tags) and let
// everything else through. Override what the fault changes; the rest forwards.
//
// Threads and ownership as MediaReader: one reader per input, owned by it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/media_reader.h"

namespace kalvira::testing {

class ForwardingReader : public MediaReader {
 public:
  bool Open(MediaSource& source, std::int64_t start) override { return real_->Open(source, start); }
  void Close() override { real_->Close(); }
  std::uint32_t OutputCount() const override { return real_->OutputCount(); }
  bool IsAudioOutput(std::uint32_t output) const override { return real_->IsAudioOutput(output); }
  MediaFormat CurrentFormat(std::uint32_t output) const override {
    return real_->CurrentFormat(output);
  }
  std::vector<MediaFormat> OutputFormats(std::uint32_t output) const override {
    return real_->OutputFormats(output);
  }
  void SetDiscreteOutput(std::uint32_t output, bool discrete) override {
    real_->SetDiscreteOutput(output, discrete);
  }
  void SetSpeakerConfig(std::uint32_t output, std::uint32_t config) override {
    real_->SetSpeakerConfig(output, config);
  }
  bool SetOutputFormat(std::uint32_t output, const MediaFormat& format) override {
    return real_->SetOutputFormat(output, format);
  }
  bool IsProtected() const override { return real_->IsProtected(); }
  bool NextSample(const std::uint8_t** data, std::size_t* length) override {
    return real_->NextSample(data, length);
  }
  void SetRange(std::int64_t start) override { real_->SetRange(start); }
  std::int64_t Duration() const override { return real_->Duration(); }
  std::optional<std::string> Attribute(std::string_view name) const override {
    return real_->Attribute(name);
  }

 protected:
  const std::unique_ptr<MediaReader> real_ = CreateMediaReader();
};

}  // namespace kalvira::testing
