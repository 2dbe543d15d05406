// Replays inputs through a harness's LLVMFuzzerTestOneInput without libFuzzer,
// so that the crashers and timeouts kept in fuzz/regressions/<harness>/ run as
// ordinary tests, under the sanitizers, with any compiler. Arguments are files
// or folders (every regular file of a folder, in name order); a fault in the
// harness ends the process as it would under libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path().string());
      }
    } else {
      inputs.push_back(path.string());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const std::string& input : inputs) {
    auto bytes = tolvex::read_whole_file(input);
    if (!bytes) {
      std::fprintf(stderr, "cannot read %s: %s\n", input.c_str(), bytes.error().c_str());
      return 1;
    }
    std::fprintf(stderr, "replaying %s\n", input.c_str());
    // libFuzzer hands over a copy that may not be written to; so does this.
    const tolvex::Bytes copy = *bytes;
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
