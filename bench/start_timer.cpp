// Times short runs of programs, alternating between them, each run started directly (no
// shell, no timing program in between) with standard output to /dev/null. Prints one line per
// command: the median and the lowest wall milliseconds of its runs.
//   start_timer RUNS DIR [--remove NAME,...] -- COMMAND ARGS... [-- COMMAND ARGS...]...
// Each run starts in DIR, after the files named by --remove (if any) are removed from it, so
// that each run makes its files anew rather than taking over those of the run before; a
// command that fails is said once and the timer exits 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double RunOnceMs(std::vector<char*>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "start_timer: cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "start_timer: %s failed\n", argv[0]);
    std::exit(1);
  }
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 3;
  std::vector<std::string> removed;
  if (argc > 4 && std::string(argv[3]) == "--remove") {
    std::istringstream names(argv[4]);
    for (std::string name; std::getline(names, name, ',');) removed.push_back(name);
    first = 5;
  }
  if (argc < first + 2 || std::string(argv[first]) != "--") {
    std::fprintf(stderr, "usage: start_timer RUNS DIR [--remove NAME,...] -- COMMAND ARGS... [-- COMMAND ARGS...]...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  if (chdir(argv[2]) != 0) {
    std::fprintf(stderr, "start_timer: cannot enter %s\n", argv[2]);
    return 1;
  }
  std::vector<std::vector<char*>> commands;
  for (int i = first; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      if (!commands.empty()) commands.back().push_back(nullptr);
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  commands.back().push_back(nullptr);
  std::vector<std::vector<double>> times(commands.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      for (const std::string& name : removed) unlink(name.c_str());
      times[c].push_back(RunOnceMs(commands[c]));
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    std::printf("%.3f %.3f\n", Median(times[c]), *std::min_element(times[c].begin(), times[c].end()));
  }
  return 0;
}
