// What the fuzz targets share: a mismatch with the reference ends the run as a finding, a
// scratch directory of this process for real files, and whole-file reads.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fuzzing {

[[noreturn]] inline void Mismatch(const std::string& what) {
  std::fprintf(stderr, "mismatch: %s\n", what.c_str());
  std::abort();
}

// A directory of this process under TMPDIR: the stem, then digits only, so the case-blind name
// lookup meets no look-alike.
inline std::string MakeScratchDirectory(const std::string& stem) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + stem + "-" +
                     std::to_string(::getpid());
  ::mkdir(path.c_str(), 0755);
  return path;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace fuzzing
