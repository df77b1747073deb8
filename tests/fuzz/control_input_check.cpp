// The control reader over the real line splitter. Input: one byte whose low three bits give
// a count k, then k bytes of read sizes (used in turn for the successive reads of standard
// input), then the bytes of standard input. In those, 0xFE n0 n1 c stands for the byte c
// repeated n0 + 256 * n1 + 1 times (so 0xFE 0 0 0xFE is one 0xFE byte), which lets a short
// input make lines longer than the splitter keeps.

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "fuzz/checks.h"
#include "platform/posix/line_reader.h"
#include "platform/services.h"
#include "shell/control_reader.h"

namespace sf::fuzz {

namespace {

using platform::LineReader;

constexpr std::size_t maxInputSize = std::size_t{1} << 20;

std::string expand(const std::string& encoded) {
  std::string stream;
  for (std::size_t i = 0; i < encoded.size() && stream.size() < maxInputSize; ++i) {
    const auto byte = static_cast<unsigned char>(encoded[i]);
    if (byte == 0xFE && i + 3 < encoded.size()) {
      const std::size_t count = static_cast<unsigned char>(encoded[i + 1]) +
                                256 * std::size_t{static_cast<unsigned char>(encoded[i + 2])} + 1;
      stream.append(std::min(count, maxInputSize - stream.size()), encoded[i + 3]);
      i += 3;
    } else {
      stream.push_back(encoded[i]);
    }
  }
  return stream;
}

// A read size byte: 0 reads all that is asked for, 1 to 127 that many bytes, 128 to 255 a
// multiple of 32 up to 4096.
std::size_t readSize(std::uint8_t byte) {
  if (byte < 128) {
    return byte;
  }
  return (std::size_t{byte} - 127) * 32;
}

// The lines of the stream as the control protocol defines them: a line feed ends a line and a
// carriage return right before it goes with it; a line longer than LineReader::maxLineLength
// is cut to that many bytes, and then keeps a carriage return at the cut; a last line without
// a line feed counts too.
std::vector<std::string> expectedLines(const std::string& stream) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < stream.size()) {
    const std::size_t feed = stream.find('\n', start);
    const std::size_t end = feed == std::string::npos ? stream.size() : feed;
    std::string line = stream.substr(start, end - start);
    if (line.size() > LineReader::maxLineLength) {
      line.resize(LineReader::maxLineLength);
    } else if (feed != std::string::npos && !line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Standard input from a string, handed out in reads of the given sizes; every other service
// is a failure, the control reader has no business with it.
class StreamSystem final : public platform::System {
 public:
  StreamSystem(std::string stream, std::vector<std::size_t> sizes)
      : stream_(std::move(stream)), sizes_(std::move(sizes)) {}

  std::vector<std::string> lines;  // each line handed to the reader
  int endsReported = 0;

  std::optional<std::string> readStandardInputLine() override {
    auto line = reader_.next();
    if (line) {
      lines.push_back(*line);
    } else {
      ++endsReported;
    }
    return line;
  }

  bool fileExists(const std::string&) override { fail("control reader: fileExists"); }
  bool writeStandardOutput(std::string_view) override { fail("control reader: wrote output"); }
  void writeStandardError(std::string_view) override { fail("control reader: wrote error"); }
  void silenceStandardError() override { fail("control reader: silenceStandardError"); }
  bool canSignal(platform::ProcessId) override { fail("control reader: canSignal"); }
  platform::ProcessId parentProcessId() override { fail("control reader: parentProcessId"); }
  double now() override { fail("control reader: now"); }
  [[noreturn]] void exitNow(int) override { fail("control reader: exitNow"); }

 private:
  long read(char* buffer, std::size_t size) {
    require(size > 0, "read of no bytes");
    std::size_t count = std::min(size, stream_.size() - offset_);
    if (!sizes_.empty()) {
      const std::size_t wanted = sizes_[reads_++ % sizes_.size()];
      count = std::min(count, wanted == 0 ? size : wanted);
    }
    std::copy_n(stream_.data() + offset_, count, buffer);
    offset_ += count;
    return static_cast<long>(count);
  }

  std::string stream_;
  std::vector<std::size_t> sizes_;
  std::size_t offset_ = 0;
  std::size_t reads_ = 0;
  LineReader reader_{[this](char* buffer, std::size_t size) { return read(buffer, size); }};
};

// Records what is queued for the main thread and counts terminations.
class ReaderApplication final : public platform::Application {
 public:
  explicit ReaderApplication(StreamSystem& system) : system_(system) {}

  std::deque<std::function<void()>> mainQueue;
  int terminations = 0;

  void terminate() override { ++terminations; }
  void dispatchToMain(std::function<void()> work) override { mainQueue.push_back(std::move(work)); }
  platform::System& system() override { return system_; }

  void setActivationPolicyAccessory() override { fail("control reader: activation policy"); }
  void run() override { fail("control reader: run"); }
  void scheduleRepeatingTimer(double, std::function<void()>) override {
    fail("control reader: timer");
  }
  void dispatchToBackground(std::function<void()>) override { fail("control reader: background"); }
  platform::Desktop& desktop() override { fail("control reader: desktop"); }

 private:
  StreamSystem& system_;
};

}  // namespace

void checkControlInput(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  std::vector<std::size_t> sizes(input.take() & 7);
  for (auto& s : sizes) {
    s = readSize(input.take());
  }
  const std::string stream = expand(input.rest());

  const auto all = expectedLines(stream);
  const auto close = std::find(all.begin(), all.end(), "close");
  const std::vector<std::string> expected(all.begin(), close == all.end() ? all.end() : close + 1);

  StreamSystem system(stream, sizes);
  ReaderApplication app(system);
  readControlInput(app);

  require(system.lines == expected, "lines read differ from the lines of the input");
  require(system.endsReported == (close == all.end() ? 1 : 0), "end of input reported wrongly");
  require(app.terminations == 0, "terminated on the reader's thread");
  require(app.mainQueue.size() == 1, "termination not queued exactly once");
  app.mainQueue.front()();
  require(app.terminations == 1, "the queued work did not terminate once");
}

}  // namespace sf::fuzz
