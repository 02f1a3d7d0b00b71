// publish CONTENT_DIR OUT_DIR [--platform P] [--version N] [--min-version N] [--app-version V]
//         [--min-app-version V] [--base-url URL] [--server-url URL] [--bundle-path P]
//         [--download-url URL] [--ship DIR] [--sign KEY]
// publish keygen DIR
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/publish/Publisher.h"
#include "tools/publish/Signing.h"

namespace {

// Returns the exit status so that a caller can write `return Usage()`: 2 marks a bad command line,
// while 1 marks a key generation or publish that failed.
int Usage() {
  std::fprintf(stderr,
               "usage: publish CONTENT_DIR OUT_DIR [--platform P] [--version N] [--min-version N]\n"
               "       [--app-version V] [--min-app-version V] [--base-url URL] [--server-url URL]\n"
               "       [--bundle-path P] [--download-url URL] [--ship DIR] [--sign KEY]\n"
               "       publish keygen DIR\n");
  return 2;
}

// Accepts base-10 text only if strtoll consumes all of it: "12" gives 12, "12x" stops at the x,
// and "" leaves end at s, so both of those fail. A minus sign passes, and `out` is untouched on
// failure.
bool ToInt(const char* s, std::int64_t& out) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (!end || *end || end == s) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the option loop, so a content folder given first as plain `keygen` is taken as
  // this command; `./keygen` is not.
  if (argc >= 2 && std::string_view(argv[1]) == "keygen") {
    if (argc != 3) return Usage();
    std::string error;
    auto pub = publish::KeyGen(argv[2], &error);
    if (!pub) {
      std::fprintf(stderr, "publish: %s\n", error.c_str());
      return 1;
    }
    // Errors go to stderr, so on success stdout holds just the key and a script can capture it.
    std::printf("%s\n", pub->c_str());  // the public key, for player.json's contentPublicKeys
    return 0;
  }
  publish::Options o;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // rfind with position 0 can match only at the start, making this a prefix test. Options may
    // therefore stand before, between or after the two folders.
    if (a.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return Usage();
      // Every option takes a value, and the extra increment keeps the loop from reading it again
      // as a folder. The value isn't inspected here: `--platform --version` sets the platform to
      // "--version".
      const char* v = argv[++i];
      if (a == "--platform") o.platform = v;
      else if (a == "--version") { if (!ToInt(v, o.version)) return Usage(); }
      else if (a == "--min-version") { if (!ToInt(v, o.minVersion)) return Usage(); }
      else if (a == "--app-version") o.appVersion = v;
      else if (a == "--min-app-version") o.minAppVersion = v;
      else if (a == "--base-url") o.baseUrl = v;
      else if (a == "--server-url") o.serverUrl = v;
      else if (a == "--bundle-path") o.bundlePath = v;
      else if (a == "--download-url") o.downloadUrl = v;
      else if (a == "--ship") o.shipDir = v;
      else if (a == "--sign") o.signKey = v;
      else return Usage();
    } else if (positional == 0) {
      o.contentDir = argv[i];
      ++positional;
    } else if (positional == 1) {
      o.outDir = argv[i];
      ++positional;
    } else {
      return Usage();
    }
  }
  if (positional != 2) return Usage();
  auto r = publish::Publish(o);
  if (!r.ok) {
    std::fprintf(stderr, "publish: %s\n", r.error.c_str());
    return 1;
  }
  // The version and platform come from the options, the counts from the result. The cast matches
  // %lld on platforms where int64_t is long.
  std::printf("published version %lld for %s: %zu bundles, %zu assets, %zu manifests\n",
              static_cast<long long>(o.version), o.platform.c_str(), r.bundles, r.assets, r.manifests);
  return 0;
}
