/*
 * Sets up a scratch working directory and a bin directory, puts a shell script named morvak first
 * on PATH, runs the built talverin there and reads back the files it leaves. The script and the
 * test talk through files in bin: `sorted` goes in and `arguments` comes out. So FakeSort has to
 * come before Run, and SortArguments after it.
 */
#include "e2e_fixture.h"

#include <sys/stat.h>

#include <regex>

namespace talverin::tests {

World::World() {
  ::mkdir(work.c_str(), 0755);
  ::mkdir(bin.c_str(), 0755);
}

void World::FakeSort(std::optional<std::string> sorted, int status) {
  if (sorted) WriteFile(bin + "/sorted", *sorted);
  WriteExecutable(bin + "/morvak",
                  "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  "printf '%s\\n' \"$@\" > \"$dir/arguments\"\n"
                  "if [ -f \"$dir/sorted\" ]; then cat \"$dir/sorted\" > \"$2\"; fi\n"
                  "exit " + std::to_string(status) + "\n");
}

std::optional<std::vector<std::string>> World::SortArguments() const {
  if (!FileExists(bin + "/arguments")) return std::nullopt;
  std::vector<std::string> arguments;
  const std::string text = ReadFile(bin + "/arguments");
  for (std::size_t start = 0; start < text.size();) {
    // The loop counts on LF after the last argument too, as the script's printf writes it.
    const std::size_t end = text.find('\n', start);
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

RunResult World::Run(const std::vector<std::string>& arguments, RunOptions options) const {
  options.arguments = arguments;
  options.working_directory = work;
  const char* path = std::getenv("PATH");
  // The rest of PATH stays, since the script itself needs dirname and cat.
  options.environment_overrides.push_back("PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  return RunProgram(TalverinBinary(), options);
}

std::map<std::string, std::string> World::Files() const {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDirectory(work)) {
    // lstat does not follow links, so a symbolic link shows as "<not a file>".
    struct stat status {};
    ::lstat((work + "/" + name).c_str(), &status);
    files[name] = S_ISREG(status.st_mode) ? ReadFile(work + "/" + name) : std::string("<not a file>");
  }
  return files;
}

std::string WithoutAddress(const std::string& output) {
  static const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(output, address, " at address XXXX:XXXX");
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace talverin::tests
