#include "morvak/sort_job.h"

#include "base/platform/path_resolver.h"
#include "morvak/common/failure.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/memory_budget.h"
#include "morvak/common/threads.h"
#include "morvak/external_sort.h"
#include "morvak/output/output_target.h"
#include "morvak/planning/input_file.h"

namespace morvak {

void RunSort(const SortRequest& request, Progress& progress) {
  if (request.output.empty()) FailUsage("OUTPUT name is empty");
  LimitThreadsAtOnce(request.threads);
  const platform::ResolvedName input_name = platform::ResolveName(request.input);
  InputFile input(input_name.path, request.input, progress);
  OutputTarget output(request.output);
  progress.SetInputSize(input.size());
  SortSettings settings{
      request.memory_budget,
      request.temp_directory ? platform::ResolveName(*request.temp_directory).path : output.spill_directory()};
  settings.mode = request.mode;
  FileWriter writer(output.fd(), "cannot write", output.display_name(), BufferSizeFor(request.memory_budget));
  SortInto(input, settings, writer, progress);
  writer.Flush();
  output.Commit();
}

void RunSort(const SortRequest& request) {
  Progress none;
  RunSort(request, none);
}

}  // namespace morvak
