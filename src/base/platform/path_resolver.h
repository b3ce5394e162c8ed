// Resolves a file name on a case-sensitive file system the way the programs' users expect of
// names that match without regard to letter case. Component by component, from the current
// directory (or the root for a name starting with "/"): a component that exists exactly as
// spelled is taken; otherwise the directory entry equal to it with ASCII letters compared
// without case, the lowest in byte order of several. A last component that matches nothing
// keeps its spelling, so a file to be created gets the name as the program formed it. A name
// ending in "/" keeps that slash, so it can only name a directory.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct ResolvedName {
  std::string path;                // the name to hand to the system
  bool exists = false;             // the last component matched an entry
  bool directory_missing = false;  // a directory part matched nothing; `path` is then unusable
};

ResolvedName ResolveName(std::string_view name);

}  // namespace platform
