// The three phases of a talverin run timed one by one, through the same code the program runs:
// scanning the text into the unsorted word file, the sort step (which starts morvak, found as
// talverin finds it), and collapsing the sorted word file into the word list. Runs in the
// directory of the text, with the names a run of `talverin NAME` gives. Prints one line:
//   scan_seconds sort_seconds collapse_seconds words own_peak_rss_kb
//   scan_user scan_system collapse_user collapse_system
// The peak RSS is this process's own (the sort command is a child and not counted), so it is
// what the scanning and collapsing code hold, whatever the size of the input.
//   talverin_phases DIR NAME
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "talverin/files/text_line_file.h"
#include "talverin/run/command_tail.h"
#include "talverin/run/file_names.h"
#include "talverin/run/phases.h"
#include "talverin/run/sort_step.h"
#include "talverin/store/text_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system seconds this process has used so far.
struct CpuTimes {
  double user = 0;
  double system = 0;
};

CpuTimes CpuNow() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talverin;
  if (argc != 3) {
    std::fprintf(stderr, "usage: talverin_phases DIR NAME\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string tail = TakeCommandTail(std::string(" ") + argv[2]);
  std::int64_t words = 0;
  double scan = 0;
  double sort = 0;
  double collapse = 0;
  CpuTimes scan_cpu;
  CpuTimes collapse_cpu;
  TextStore store;
  try {
    CpuTimes cpu = CpuNow();
    auto start = Clock::now();
    TextLineFile& text = TextLineFile::OpenForReading(store, tail);
    const FileNames names = FormFileNames(tail);
    words = ScanWords(store, text, names.unsorted_word_file);
    scan = SecondsSince(start);
    scan_cpu = {CpuNow().user - cpu.user, CpuNow().system - cpu.system};

    start = Clock::now();
    const SortOutcome sorted = RunSortStep(names.unsorted_word_file, names.sorted_word_file);
    sort = SecondsSince(start);

    cpu = CpuNow();
    start = Clock::now();
    CollapseSortedWords(store, names.sorted_word_file, names.word_list, sorted);
    collapse = SecondsSince(start);
    collapse_cpu = {CpuNow().user - cpu.user, CpuNow().system - cpu.system};
  } catch (const Failure& failure) {
    TextLineFile::CloseAll();
    std::fprintf(stderr, "talverin_phases: failure %d at 0C5E:%04X\n", static_cast<int>(failure.number()),
                 static_cast<unsigned>(AddressOf(failure.operation())));
    return 1;
  }
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %.6f %.6f %lld %ld %.3f %.3f %.3f %.3f\n", scan, sort, collapse, static_cast<long long>(words),
              usage.ru_maxrss, scan_cpu.user, scan_cpu.system, collapse_cpu.user, collapse_cpu.system);
  return 0;
}
