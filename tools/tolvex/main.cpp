// tolvex: the library's work from a shell. Each subcommand is a thin call of one
// export; exit status 0 on success, otherwise 1 with the library's last error on
// standard error (2 for a command line that cannot be used). `text` runs the
// text export's own body with a progress sink and a cancellation token, which
// the plain export cannot take: a progress bar on a terminal, and Ctrl-C stops
// the conversion before its next page. `word` and `excel` get the same through
// the bodies or the callbacks and tokens of the extended exports and print
// their reports.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "convert/context.h"
#include "ffi/cancel.h"
#include "ffi/convert_text.h"
#include "ffi/convert_word.h"
#include "ocr/limits.h"
#include "tolvex.h"

namespace {

// The command line after the subcommand: positional arguments and options.
struct Arguments {
  std::vector<const char*> positional;
  std::optional<const char*> password;
  std::optional<const char*> pages;
  // The command's own options as given: name and value (NULL for a switch).
  std::vector<std::pair<std::string_view, const char*>> options;
};

struct Command {
  std::string_view name;
  std::string_view synopsis;
  std::size_t positional_count; // the least number of positional arguments
  bool more_allowed;            // further positional arguments are taken too
  int (*run)(const Arguments&);
  // The command's own options, each followed by a space; "=" ends the name of
  // one that takes a value ("--ocr= ").
  std::string_view options = {};
};

bool has_option(const Arguments& args, std::string_view name) {
  return std::any_of(args.options.begin(), args.options.end(),
                     [&](const auto& option) { return option.first == name; });
}

// The value of the option's last occurrence, or NULL.
const char* option_value(const Arguments& args, std::string_view name) {
  const char* value = nullptr;
  for (const auto& [option, given] : args.options) {
    if (option == name) value = given;
  }
  return value;
}

int fail_with_last_error() {
  std::fprintf(stderr, "%s\n", tolvex_last_error());
  return 1;
}

const char* password_of(const Arguments& args) { return args.password.value_or(nullptr); }

// Prints a JSON text returned by the library and releases it.
int print_json(char* json) {
  if (json == nullptr) return fail_with_last_error();
  std::printf("%s\n", json);
  tolvex_string_free(json);
  return 0;
}

int run_version(const Arguments&) {
  std::printf("%s\n", tolvex_ffi_version());
  return 0;
}

int run_pages(const Arguments& args) {
  const std::int32_t count = tolvex_page_count(args.positional[0], password_of(args));
  if (count < 0) return fail_with_last_error();
  std::printf("%d\n", static_cast<int>(count));
  return 0;
}

int run_info(const Arguments& args) {
  return print_json(tolvex_probe_summary_json(args.positional[0], password_of(args)));
}

int run_probe(const Arguments& args) {
  return print_json(tolvex_probe_json(args.positional[0], password_of(args)));
}

int run_probe_pages(const Arguments& args) {
  return print_json(tolvex_probe_pages_json(args.positional[0], password_of(args)));
}

int status(std::int32_t result) { return result == 0 ? 0 : fail_with_last_error(); }

int run_save(const Arguments& args) {
  return status(tolvex_save(args.positional[0], password_of(args), args.positional[1],
                            args.pages.value_or(nullptr)));
}

// Set by the first Ctrl-C during a conversion; the handler then gives way to the
// default one, so a second Ctrl-C ends the process at once.
tolvex::CancelToken interrupt_token;

void on_interrupt(int) { interrupt_token.cancelled.store(true); }

// "[#####     ] 3/10 pages" on standard error, redrawn after each page.
class ProgressBar final : public tolvex::ProgressSink {
public:
  ProgressBar() = default;
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() override {
    if (drawn_) std::fputc('\n', stderr);
  }

  void progress(std::size_t done, std::size_t total) override {
    constexpr std::size_t kWidth = 30;
    const std::size_t shown = std::min(done, total);
    const std::size_t filled = total == 0 ? kWidth : shown * kWidth / total;
    std::string bar(filled, '#');
    bar.resize(kWidth, ' ');
    std::fprintf(stderr, "\r[%s] %zu/%zu pages", bar.c_str(), shown, total);
    std::fflush(stderr);
    drawn_ = true;
  }

private:
  bool drawn_ = false;
};

// Sends the first Ctrl-C to interrupt_token while it lives.
class InterruptScope {
public:
  InterruptScope() {
    struct sigaction interrupt {};
    interrupt.sa_handler = on_interrupt;
    interrupt.sa_flags = SA_RESETHAND;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, &previous_);
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  ~InterruptScope() { sigaction(SIGINT, &previous_, nullptr); }

private:
  struct sigaction previous_ {};
};

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

// Runs `convert` with a context whose sink draws the progress bar when standard
// error is a terminal and whose token the first Ctrl-C sets.
template <class Convert> auto with_progress_and_interrupt(Convert convert) {
  const InterruptScope interrupts;
  ProgressBar bar;
  const tolvex::ConvertContext context{.progress = stderr_is_terminal() ? &bar : nullptr,
                                       .cancel = &interrupt_token};
  return convert(context);
}

int run_text(const Arguments& args) {
  return status(with_progress_and_interrupt([&](const tolvex::ConvertContext& context) {
    return tolvex::convert_text_status(args.positional[0], password_of(args), args.positional[1],
                                       context);
  }));
}

int run_word(const Arguments& args) {
  std::string ocr_text;
  const char* ocr_file = option_value(args, "--ocr");
  if (ocr_file != nullptr) {
    auto bytes = tolvex::read_regular_file(ocr_file, tolvex::kMaxOcrFileSize);
    if (!bytes) {
      std::fprintf(stderr, "cannot read the OCR file %s: %s\n", ocr_file, bytes.error().c_str());
      return 1;
    }
    ocr_text.assign(tolvex::as_chars(*bytes));
    // The export takes a C string: a NUL byte would cut the text short unseen.
    if (ocr_text.find('\0') != std::string::npos) {
      std::fprintf(stderr, "the OCR file %s holds a NUL byte\n", ocr_file);
      return 1;
    }
  }
  const tolvex::WordExportArguments word{
      .input = args.positional[0],
      .password = password_of(args),
      .output = args.positional[1],
      .mode = has_option(args, "--flowing") ? 1 : 0,
      .detect_tables = has_option(args, "--no-tables") ? 0 : 1,
      .include_images = has_option(args, "--no-images") ? 0 : 1,
      .remove_marginalia = has_option(args, "--remove-marginalia") ? 1 : 0,
      .pages = args.pages.value_or(nullptr),
      .ocr_json = ocr_file != nullptr ? ocr_text.c_str() : nullptr,
  };
  return print_json(with_progress_and_interrupt([&](const tolvex::ConvertContext& context) {
    return tolvex::convert_word_with_context(word, context, "tolvex_convert_word_ocr_ex");
  }));
}

void draw_progress(std::uint32_t done, std::uint32_t total, void* bar) {
  static_cast<ProgressBar*>(bar)->progress(done, total);
}

int run_excel(const Arguments& args) {
  const InterruptScope interrupts;
  tolvex_cancel_token token{.token = &interrupt_token};
  char* report = nullptr;
  {
    ProgressBar bar;
    report = tolvex_convert_excel_ex(
        args.positional[0], password_of(args), args.positional[1], !has_option(args, "--no-tables"),
        !has_option(args, "--no-text"), !has_option(args, "--one-sheet"),
        has_option(args, "--images"), args.pages.value_or(nullptr),
        stderr_is_terminal() ? draw_progress : nullptr, &bar, &token);
  }
  return print_json(report);
}

int run_merge(const Arguments& args) {
  const std::vector<const char*> inputs(args.positional.begin() + 1, args.positional.end());
  return status(tolvex_merge(args.positional[0], inputs.data(), inputs.size(), password_of(args)));
}

constexpr Command kCommands[] = {
    {"version", "version                            print the library version", 0, false,
     run_version},
    {"pages", "pages FILE [--password PW]         print the page count", 1, false, run_pages},
    {"info", "info FILE [--password PW]          print the document summary as JSON", 1, false,
     run_info},
    {"probe", "probe FILE [--password PW]         print the summary and the first page's text", 1,
     false, run_probe},
    {"probe-pages", "probe-pages FILE [--password PW]   print characters and images per page", 1,
     false, run_probe_pages},
    {"save",
     "save IN OUT [--pages SEL] [--password PW]\n"
     "                                     write all or the selected pages to a new PDF",
     2, false, run_save},
    {"merge", "merge OUT IN... [--password PW]    write every page of the inputs, in order", 2,
     true, run_merge},
    {"text", "text IN OUT [--password PW]        convert to UTF-8 text, CR LF between lines", 2,
     false, run_text},
    {"excel",
     "excel IN OUT [--no-tables] [--no-text] [--one-sheet] [--images] [--pages SEL]\n"
     "      [--password PW]                convert to an Excel workbook, print the report",
     2, false, run_excel, "--no-tables --no-text --one-sheet --images "},
    {"word",
     "word IN OUT [--flowing] [--no-tables] [--no-images] [--remove-marginalia]\n"
     "            [--pages SEL] [--ocr FILE] [--password PW]\n"
     "                                     convert to Word (precise placement unless\n"
     "                                     --flowing) and print the report as JSON",
     2, false, run_word, "--flowing --no-tables --no-images --remove-marginalia --ocr= "},
};

int usage() {
  std::fputs("usage: tolvex <command> [arguments]\ncommands:\n", stderr);
  for (const Command& command : kCommands) {
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(command.synopsis.size()),
                 command.synopsis.data());
  }
  return 2;
}

// Whether `name` is one of the space-terminated names of `list`.
bool listed(std::string_view list, std::string_view name) {
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find(' ', start);
    if (end == std::string_view::npos) break;
    if (list.substr(start, end - start) == name) return true;
    start = end + 1;
  }
  return false;
}

std::optional<Arguments> parse_arguments(int argc, char** argv, const Command& command) {
  Arguments args;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--password") {
      if (i + 1 >= argc) return std::nullopt;
      args.password = argv[++i];
    } else if (arg == "--pages") {
      if (i + 1 >= argc) return std::nullopt;
      args.pages = argv[++i];
    } else if (listed(command.options, arg)) {
      args.options.emplace_back(arg, nullptr);
    } else if (listed(command.options, std::string(arg) + "=")) {
      if (i + 1 >= argc) return std::nullopt;
      args.options.emplace_back(arg, argv[++i]);
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      args.positional.push_back(argv[i]);
    }
  }
  return args;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view name = argv[1];
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    auto args = parse_arguments(argc, argv, command);
    if (!args || args->positional.size() < command.positional_count) return usage();
    if (!command.more_allowed && args->positional.size() != command.positional_count) {
      return usage();
    }
    return command.run(*args);
  }
  return usage();
}
