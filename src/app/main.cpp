#include <string_view>

#include "app/run.hpp"

int main(int argc, char** argv) {
  // The application takes no arguments. The one exception, --automation, exists for the window
  // tests: it lets WebKitWebDriver drive the window and records opened URLs instead of
  // launching a browser.
  corvane::app::RunOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  corvane::app::run(options);
}
