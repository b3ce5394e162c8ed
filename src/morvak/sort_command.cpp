#include "morvak/sort_command.h"

#include <memory>

#include "base/platform/path_resolver.h"
#include "morvak/common/failure.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/memory_budget.h"
#include "morvak/common/standard_stream.h"
#include "morvak/output/output_target.h"
#include "morvak/planning/input_file.h"
#include "morvak/planning/standard_input.h"

namespace morvak {

SortOutcome RunSortCommand(const std::string& input_name, const std::string& output_name, SortSettings settings,
                    Progress& progress) {
  if (output_name.empty()) FailUsage("OUTPUT name is empty");
  // A named input is opened before anything else is done, so that a missing one ends the run
  // at once; standard input is copied once the temporary directory is known.
  const bool standard_input = input_name == kStandardStream;
  std::unique_ptr<InputFile> input;
  if (!standard_input) input = std::make_unique<InputFile>(platform::ResolveName(input_name).path, input_name, progress);
  OutputTarget output(output_name);
  const std::optional<std::uint64_t> input_size = input ? input->size() : std::nullopt;
  if (settings.memory_budget == 0) settings.memory_budget = DefaultMemoryBudgetFor(input_size, settings.threads);
  settings.spill_directory = settings.spill_directory.empty() ? output.spill_directory()
                                                              : platform::ResolveName(settings.spill_directory).path;
  if (settings.block_size == 0) settings.block_size = BlockSizeFor(settings.memory_budget, input_size);
  if (standard_input) input = OpenStandardInput(settings.spill_directory, settings.block_size, progress);
  input->SetLineFormat(settings.line_format);
  progress.StartReading(input->size());
  // Blocks as small as those of a small input are written here: a thread for each would cost
  // more than it overlaps.
  ThreadCount writer_threads = settings.threads;
  if (settings.block_size < BufferSizeFor(settings.memory_budget)) writer_threads.Lower(1);
  FileWriter writer(output.fd(), "cannot write", output.display_name(), settings.block_size, writer_threads);
  writer.WriteBackEarly(output.writeback());
  if (settings.line_format == lines::LineFormat::kLineFeed) writer.UndoNulEscape();
  SortInBoundedMemory(*input, settings, writer, progress);
  writer.Flush();
  output.Commit();
  return {input->HeldLineFeedsButNoCarriageReturn()};
}

SortOutcome RunSortCommand(const std::string& input_name, const std::string& output_name, const SortSettings& settings) {
  Progress none;
  return RunSortCommand(input_name, output_name, settings, none);
}

}  // namespace morvak
