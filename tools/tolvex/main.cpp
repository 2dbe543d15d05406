// tolvex: the library's work from a shell. Each subcommand is a thin call of one
// export; exit status 0 on success, otherwise 1 with the library's last error on
// standard error.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tolvex.h"

namespace {

int usage() {
  std::fputs(
      "usage: tolvex <command> [arguments]\n"
      "commands:\n"
      "  version                 print the library version\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string_view command = argv[1];
  if (command == "version") {
    std::printf("%s\n", tolvex_ffi_version());
    return 0;
  }
  return usage();
}
