// Raw output: each frame's 64,000 palette-index bytes, row after row.
#pragma once

#include <string>

#include "export/FrameWriter.h"
#include "cli/OutputFile.h"

namespace newyear {

class RawWriter final : public FrameWriter {
 public:
  explicit RawWriter(const Destination& destination) : file_(destination) {}
  explicit RawWriter(const std::string& path) : file_(path) {}
  void WriteFrame(const std::uint8_t* frame, std::int64_t frameNumber) override;
  void Finish() override { file_.Commit(); }

 private:
  OutputFile file_;
};

}  // namespace newyear
