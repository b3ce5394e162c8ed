/*
 * Fills in what a request leaves open and sends the input through one FileWriter into the output's
 * descriptor. The steps build on each other: the default budget depends on the input's size, the
 * buffer size on the budget, and the copy of standard input on the buffer size and the spill
 * directory. Commit comes after the sort and the flush, so a failure thrown by either leaves the
 * output uncommitted.
 */
#include "morvak/sort_job.h"

#include <memory>

#include "base/platform/path_resolver.h"
#include "morvak/common/failure.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/memory_budget.h"
#include "morvak/common/standard_stream.h"
#include "morvak/common/threads.h"
#include "morvak/external_sort.h"
#include "morvak/output/output_target.h"
#include "morvak/planning/input_file.h"
#include "morvak/planning/standard_input.h"

namespace morvak {

SortOutcome RunSort(const SortRequest& request, Progress& progress) {
  if (request.output.empty()) FailUsage("OUTPUT name is empty");
  LimitThreadsAtOnce(request.threads);
  // A named input is opened before anything else is done, so that a missing one ends the run
  // at once; standard input is copied once the temporary directory is known.
  const bool standard_input = request.input == kStandardStream;
  std::unique_ptr<InputFile> input;
  if (!standard_input) input = std::make_unique<InputFile>(platform::ResolveName(request.input).path, request.input, progress);
  OutputTarget output(request.output);
  // Standard input is not open yet at this point, so its default budget is worked out without a
  // size.
  const std::size_t memory_budget =
      request.memory_budget ? *request.memory_budget : DefaultMemoryBudgetFor(input ? input->size() : std::nullopt);
  SortSettings settings{
      memory_budget,
      request.temp_directory ? platform::ResolveName(*request.temp_directory).path : output.spill_directory()};
  settings.mode = request.mode;
  const std::size_t buffer_size = BufferSizeFor(memory_budget);
  if (standard_input) input = OpenStandardInput(settings.spill_directory, buffer_size, progress);
  input->SetLineFormat(request.line_format);
  progress.StartReading(input->size());
  FileWriter writer(output.fd(), "cannot write", output.display_name(), buffer_size);
  writer.SetLineFormat(request.line_format);
  SortInto(*input, settings, writer, progress);
  // What the writer still buffers has to reach the descriptor before the commit, or the output
  // would lack its end.
  writer.Flush();
  output.Commit();
  return {input->HeldLineFeedsButNoCarriageReturn()};
}

SortOutcome RunSort(const SortRequest& request) {
  Progress none;
  return RunSort(request, none);
}

}  // namespace morvak
