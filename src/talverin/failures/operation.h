// Every operation of a run that can fail, with the number a failure report shows for it after
// "0C5E:" and the words talverin(1) lists it with. This is the one table of them: the numbers
// are checked distinct when this compiles and do not depend on the compiler, the build or the
// code's layout. A new operation takes a number of its own; a number is never given to another
// operation, so an address means the same in every version.
#pragma once

#include <cstdint>
#include <string_view>

namespace talverin {

// X(name, number, what the operation is), in the order a run meets them.
#define TALVERIN_FAILING_OPERATIONS(X)                                              \
  X(kTakeCommandTail, 0x0100, "taking the command tail")                            \
  X(kOpenTextFile, 0x0110, "opening the text file")                                 \
  X(kFormBaseName, 0x0120, "forming the base name from the command tail")           \
  X(kFormFileNames, 0x0130, "forming the names of the run's files")                 \
  X(kCreateUnsortedWordFile, 0x0140, "creating the unsorted word file")             \
  X(kReadTextFile, 0x0150, "reading a line of the text file")                       \
  X(kHoldWord, 0x0160, "holding a word of the text file in the text store")         \
  X(kWriteUnsortedWordFile, 0x0170, "writing a word to the unsorted word file")     \
  X(kCloseUnsortedWordFile, 0x0180, "closing the unsorted word file")               \
  X(kCloseTextFile, 0x0190, "closing the text file")                                \
  X(kStartSortCommand, 0x01A0, "starting the sort command")                         \
  X(kOpenSortedWordFile, 0x01B0, "opening the sorted word file")                    \
  X(kCreateWordList, 0x01C0, "creating the word list")                              \
  X(kReadSortedWordFile, 0x01D0, "reading a line of the sorted word file")          \
  X(kWriteWordList, 0x01E0, "writing a word to the word list")                      \
  X(kCloseWordList, 0x01F0, "closing the word list")                                \
  X(kCloseSortedWordFile, 0x0200, "closing the sorted word file")                   \
  X(kRunOutOfMemory, 0x0210, "any step of the run, when the program's memory runs out")

enum class Operation : std::uint16_t {
#define TALVERIN_OPERATION_ENUMERATOR(name, number, what) name = number,
  TALVERIN_FAILING_OPERATIONS(TALVERIN_OPERATION_ENUMERATOR)
#undef TALVERIN_OPERATION_ENUMERATOR
};

struct FailingOperation {
  Operation operation;
  std::string_view what;
};

inline constexpr FailingOperation kFailingOperations[] = {
#define TALVERIN_OPERATION_ENTRY(name, number, what) {Operation::name, what},
    TALVERIN_FAILING_OPERATIONS(TALVERIN_OPERATION_ENTRY)
#undef TALVERIN_OPERATION_ENTRY
};

// The second number of the report's address.
constexpr std::uint16_t AddressOf(Operation operation) { return static_cast<std::uint16_t>(operation); }

constexpr bool AddressesAreDistinct() {
  for (const FailingOperation& a : kFailingOperations) {
    int same = 0;
    for (const FailingOperation& b : kFailingOperations) same += AddressOf(a.operation) == AddressOf(b.operation);
    if (same != 1) return false;
  }
  return true;
}
static_assert(AddressesAreDistinct(), "two failing operations have one address");

// What may fail on one file of the run: opening or creating it, reading or writing a line of
// it, closing it.
struct FileOperations {
  Operation open;
  Operation lines;
  Operation close;
};

inline constexpr FileOperations kTextFileOperations{Operation::kOpenTextFile, Operation::kReadTextFile,
                                                    Operation::kCloseTextFile};
inline constexpr FileOperations kUnsortedWordFileOperations{
    Operation::kCreateUnsortedWordFile, Operation::kWriteUnsortedWordFile, Operation::kCloseUnsortedWordFile};
inline constexpr FileOperations kSortedWordFileOperations{
    Operation::kOpenSortedWordFile, Operation::kReadSortedWordFile, Operation::kCloseSortedWordFile};
inline constexpr FileOperations kWordListOperations{Operation::kCreateWordList, Operation::kWriteWordList,
                                                    Operation::kCloseWordList};

}  // namespace talverin
