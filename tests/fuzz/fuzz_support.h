// What the fuzz targets share: a scratch folder to work in (the programs
// name their files relative to the current directory) and a check that
// reports a broken property as a crash, with the input saved by libFuzzer.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#define FUZZ_CHECK(cond)                                                       \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
      abort();                                                                 \
    }                                                                          \
  } while (0)

namespace fz {

inline std::string& Scratch() {
  static std::string dir;
  return dir;
}

inline void RemoveScratch() {
  const std::string& dir = Scratch();
  if (dir.empty()) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) { /* a folder left under /tmp */ }
}

// Moves into a fresh folder under /tmp, removed again at exit.
inline void EnterScratch() {
  char tmpl[] = "/tmp/salvo-fuzz-XXXXXX";
  char* p = mkdtemp(tmpl);
  if (!p || chdir(p) != 0) abort();
  Scratch() = p;
  atexit(RemoveScratch);
}

inline void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name, "wb");
  if (!f) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

}  // namespace fz
