/*
 * Keeps the open files in one vector of owning pointers, searched from front to back by address or
 * by identity.
 */
#include "talverin/files/open_files.h"

#include <algorithm>
#include <utility>

#include "talverin/files/text_line_file.h"

namespace talverin::open_files {
namespace {

std::vector<std::unique_ptr<TextLineFile>>& Registry() {
  // Built on first use, and shared by all the functions below.
  static std::vector<std::unique_ptr<TextLineFile>> open_files;
  return open_files;
}

}  // namespace

TextLineFile& Add(std::unique_ptr<TextLineFile> file) {
  Registry().push_back(std::move(file));
  // The vector may move its pointers as it grows, but not the files they own, so earlier
  // references hold.
  return *Registry().back();
}

void Remove(const TextLineFile* file) {
  auto& files = Registry();
  files.erase(std::remove_if(files.begin(), files.end(),
                             [file](const std::unique_ptr<TextLineFile>& f) { return f.get() == file; }),
              files.end());
}

const TextLineFile* Find(const platform::FileIdentity& identity) {
  for (const auto& file : Registry()) {
    if (file->identity() == identity) return file.get();
  }
  return nullptr;
}

std::vector<std::unique_ptr<TextLineFile>> TakeAll() {
  return std::exchange(Registry(), {});
}

}  // namespace talverin::open_files
