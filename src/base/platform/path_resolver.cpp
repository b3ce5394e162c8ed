/*
 * Walks a name from left to right, growing `directory` by one resolved component at a time, so
 * each lookup runs in the directory as it is really spelled. The exact spelling costs one lstat;
 * only when that finds nothing is the whole directory read for a variant.
 */
#include "base/platform/path_resolver.h"

#include <dirent.h>

#include <optional>
#include <vector>

#include "base/platform/posix_file.h"

namespace platform {
namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// "/a//b/" gives "a" and "b": empty pieces are dropped, so the caller itself must look for a
// leading or trailing slash. The views point into `name`, which must outlive them.
std::vector<std::string_view> SplitComponents(std::string_view name) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = name.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
    if (end > start) components.push_back(name.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return components;
}

// The entry of `directory` that equals `component` without regard to case, lowest in byte order.
std::optional<std::string> FindCaseVariant(const std::string& directory, std::string_view component) {
  DIR* stream = ::opendir(directory.empty() ? "." : directory.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view candidate(entry->d_name);
    if (!EqualIgnoringCase(candidate, component)) continue;
    // readdir promises no order, so the lowest is kept to make the choice repeatable: for
    // "readme", "README" wins over "Readme" because 'E' sorts before 'e'.
    if (!best || candidate < std::string_view(*best)) best = std::string(candidate);
  }
  ::closedir(stream);
  return best;
}

std::string Join(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  if (directory.back() == '/') return directory + std::string(component);
  return directory + "/" + std::string(component);
}

}  // namespace

ResolvedName ResolveName(std::string_view name) {
  ResolvedName result;
  std::string directory = (!name.empty() && name.front() == '/') ? "/" : "";
  const std::vector<std::string_view> components = SplitComponents(name);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    std::string exact = Join(directory, component);
    if (component == "." || component == ".." || EntryExists(exact)) {
      directory = std::move(exact);
      result.exists = true;
      continue;
    }
    if (std::optional<std::string> variant = FindCaseVariant(directory, component)) {
      directory = Join(directory, *variant);
      result.exists = true;
      continue;
    }
    directory = std::move(exact);
    // `exists` is overwritten at each component, so it ends up describing the last one reached.
    // For "Docs/new.txt" with only "docs" present it is true after the first component, then
    // false, and the path is "docs/new.txt".
    result.exists = false;
    if (!last) {
      result.directory_missing = true;
      break;
    }
  }
  // Only an empty name leaves `directory` empty, since "/" alone starts it as "/".
  if (directory.empty()) {
    result.path = std::string(name);
  } else if (!name.empty() && name.back() == '/' && directory.back() != '/') {
    // A name such as "dir/" names a directory: the slash stays, so that the system refuses a
    // file named so (ENOTDIR) rather than the file being taken.
    result.path = directory + "/";
  } else {
    result.path = std::move(directory);
  }
  return result;
}

}  // namespace platform
