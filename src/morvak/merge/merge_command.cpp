#include "morvak/merge/merge_command.h"

#include <algorithm>
#include <memory>

#include "base/platform/path_resolver.h"
#include "base/platform/resource_limits.h"
#include "morvak/common/failure.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/memory_budget.h"
#include "morvak/common/standard_stream.h"
#include "morvak/merge/sorted_input.h"
#include "morvak/output/count_order.h"
#include "morvak/output/line_output.h"
#include "morvak/output/output_target.h"
#include "morvak/planning/standard_input.h"
#include "morvak/spills/count_spills.h"
#include "morvak/spills/merge_passes.h"
#include "morvak/spills/spill_file.h"
#include "morvak/spills/spill_merge.h"

namespace morvak {
namespace {

// Descriptors kept free of inputs: the standard three, the output, a spill file and the
// system's own, with room to spare.
constexpr std::size_t kKeptDescriptors = 16;
constexpr std::size_t kSmallestInputBlock = 64 * 1024;

using Inputs = std::vector<std::unique_ptr<SortedInput>>;

Inputs OpenInputs(const MergeRequest& request, Progress& progress) {
  const std::optional<std::size_t> open_files = platform::OpenFilesLimit();
  if (open_files && request.inputs.size() + kKeptDescriptors > *open_files) {
    FailUsage("too many INPUTs to merge at once: " + std::to_string(request.inputs.size()) +
              " (the limit on open files leaves room for " +
              std::to_string(*open_files > kKeptDescriptors ? *open_files - kKeptDescriptors : 0) + ")");
  }
  const std::size_t block = std::max(kSmallestInputBlock, std::min(BufferSizeFor(request.memory_budget),
                                                                   request.memory_budget / (request.inputs.size() + 1)));
  // Counted output is merged from counted inputs.
  const bool counted = request.shape.layout.records == RecordLayout::kCounted;
  Inputs inputs;
  for (const std::string& name : request.inputs) {
    std::unique_ptr<InputFile> file = name == kStandardStream
                                          ? StandardInputAsItComes(progress)
                                          : std::make_unique<InputFile>(platform::ResolveName(name).path, name, progress);
    file->SetLineFormat(request.line_format);
    inputs.push_back(std::make_unique<SortedInput>(std::move(file), name, counted, block));
  }
  return inputs;
}

// Hands `sink` every line of the inputs in byte order, through a heap of the inputs' current
// lines. With `join`, equal lines become one
// whose count is the sum of theirs; else each line goes on as it came.
void MergeInputs(Inputs& inputs, bool join, LineSink& sink) {
  std::vector<SortedInput*> heap;
  for (const auto& input : inputs) {
    if (input->Next()) heap.push_back(input.get());
  }
  // The heap's top is the input with the lowest line; std::*_heap keep the greatest on top.
  const auto later = [](const SortedInput* a, const SortedInput* b) { return a->line() > b->line(); };
  std::make_heap(heap.begin(), heap.end(), later);
  std::string pending;
  std::uint64_t pending_count = 0;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    SortedInput* const lowest = heap.back();
    if (!join) {
      sink.AppendLine(lowest->line(), lowest->count());
    } else if (pending_count != 0 && lowest->line() == pending) {
      pending_count += lowest->count();
    } else {
      if (pending_count != 0) sink.AppendLine(pending, pending_count);
      pending.assign(lowest->line());
      pending_count = lowest->count();
    }
    if (lowest->Next()) {
      std::push_heap(heap.begin(), heap.end(), later);
    } else {
      heap.pop_back();
    }
  }
  if (pending_count != 0) sink.AppendLine(pending, pending_count);
}

// The merged counted lines ordered by count: held in half the budget, and when they do not
// fit, spilled ordered by count and the spills merged by count.
void MergeByCount(Inputs& inputs, const std::string& spill_directory, LineLayout layout, std::size_t memory_budget,
                  ThreadCount threads, FileWriter& output, Progress& progress) {
  SpillFile spill_file(spill_directory);
  CountSpills by_count(memory_budget / 2, threads, spill_file);
  MergeInputs(inputs, true, by_count);
  if (!by_count.spilled()) return WriteByCount(by_count.held(), layout, memory_budget, threads, output);
  Spills spills = by_count.TakeSpills();
  // Spills hold no descriptor, so all of them are merged at once.
  LaidOutLines sink(output, layout);
  MergeGroup(spills.begin(), spills.end(), memory_budget, progress, MergeSpillsByCount, sink);
}

}  // namespace

void RunMergeCommand(const MergeRequest& request, Progress& progress) {
  if (request.output.empty()) FailUsage("OUTPUT name is empty");
  Inputs inputs = OpenInputs(request, progress);
  OutputTarget output(request.output);
  FileWriter writer(output.fd(), "cannot write", output.display_name(), BufferSizeFor(request.memory_budget),
                    request.threads);
  writer.WriteBackEarly(output.writeback());
  if (request.line_format == lines::LineFormat::kLineFeed) writer.UndoNulEscape();
  if (request.shape.by_count) {
    const std::string spill_directory =
        request.temp_directory ? platform::ResolveName(*request.temp_directory).path : output.spill_directory();
    MergeByCount(inputs, spill_directory, request.shape.layout, request.memory_budget, request.threads, writer,
                 progress);
  } else {
    LaidOutLines sink(writer, request.shape.layout);
    MergeInputs(inputs, request.shape.joined, sink);
  }
  writer.Flush();
  output.Commit();
}

}  // namespace morvak
