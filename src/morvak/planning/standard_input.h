// Standard input, read once from where it stands: as it comes, or as a file the sort can plan
// by offsets. A regular file read from its start is sorted as it is; anything else (a pipe, a
// terminal, a regular file read from the middle) is copied as it is read into a nameless file
// in the temporary directory, which vanishes with its descriptor, so that it can be cut into
// pieces and counted on several threads as a named file is. The copy goes through one buffer,
// so memory stays within the budget however long the input is. Failures throw: reading names
// "-", the copy names the directory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "morvak/common/progress.h"
#include "morvak/planning/input_file.h"

namespace morvak {

// Standard input to be read once in order, from where it stands, as a merge reads its inputs.
std::unique_ptr<InputFile> StandardInputAsItComes(Progress& progress);
// Standard input to be sorted: cut into pieces where it is large.
std::unique_ptr<InputFile> OpenStandardInput(const std::string& spool_directory, std::size_t buffer_size,
                                             Progress& progress);

}  // namespace morvak
