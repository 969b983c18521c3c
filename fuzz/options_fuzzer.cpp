// Arbitrary argument vectors through the option scan: the input is split at zero bytes into the
// arguments after the command name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1, "kelm");
  words.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  std::vector<const char*> argv;
  argv.reserve(words.size() + 1);
  std::transform(words.begin(), words.end(), std::back_inserter(argv),
                 [](const std::string& word) { return word.c_str(); });
  const int argc = static_cast<int>(argv.size());

  const auto scanned = scan_options(argc, argv.data());
  if (std::holds_alternative<CommandLineFault>(scanned)) return 0;
  // An accepted command line followed by "-?" is refused: no argument is ever skipped unread.
  argv.push_back("-?");
  if (!std::holds_alternative<CommandLineFault>(scan_options(argc + 1, argv.data()))) std::abort();
  return 0;
}
