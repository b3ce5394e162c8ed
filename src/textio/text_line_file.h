// A text file opened either for reading lines or for writing lines, with one 512-byte block
// buffer, and the run-wide registry of open files. Every written line ends in CR LF; reading
// cuts lines by the rules of LineReader and refuses lines of 32,767 bytes or more. Every
// failure ends the run with a Failure naming the caller's site; nothing is returned as an error.
//
// Open files belong to the registry: Open* hands out a reference that stays valid until the
// file is closed, and CloseAll closes whatever is still open, also after a failure, so that
// every line written before it is on disk.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "platform/posix_file.h"
#include "textio/line_reader.h"
#include "textio/text_store.h"

namespace talverin {

class TextLineFile final {
 public:
  static constexpr std::size_t kBlockSize = 512;
  // The longest line a read gives; the line end is counted while a line is joined.
  static constexpr std::size_t kMaxLineLength = TextStore::kMaxTextLength - 1;

  static TextLineFile& OpenForReading(std::string_view name, CallSite site = CallSite::current());
  static TextLineFile& OpenForWriting(std::string_view name, CallSite site = CallSite::current());
  // Closes every open file, writing what each has pending. Failures here are not reported:
  // it runs at the end of a run, and after a failure that is being reported.
  static void CloseAll();
  // The open file with this identity, if any.
  static const TextLineFile* FindOpen(const platform::FileIdentity& identity);

  bool AtEnd(CallSite site = CallSite::current());
  // The next line without its line end; valid until the next call on this file.
  std::string_view ReadLine(CallSite site = CallSite::current());
  void WriteLine(std::string_view text, CallSite site = CallSite::current());
  // REQUIRES: the file is not used afterwards.
  void Close(CallSite site = CallSite::current());

  const platform::FileIdentity& identity() const { return identity_; }

  // Built only by the Open* functions; public for the registry's storage.
  TextLineFile(int fd, bool writing, platform::FileIdentity identity);

 private:
  // Feeds the line reader from this file and refuses lines too long for a text.
  class Feed final : public BlockSource, public LineGrowthCheck {
   public:
    explicit Feed(TextLineFile& file) : file_(file) {}
    std::size_t ReadBlock(char* buffer, std::size_t capacity) override;
    void LineGrew(std::size_t length) override;

   private:
    TextLineFile& file_;
  };

  void HandOverBlock(CallSite site);
  platform::SystemError Shut(bool write_pending);

  int fd_;
  bool writing_;
  platform::FileIdentity identity_;
  CallSite site_;  // the caller of the operation in progress, for failures deep in a read
  Feed feed_{*this};
  LineReader reader_;
  StoreCharge line_charge_;  // the line last read
  std::unique_ptr<char[]> out_block_;
  std::size_t out_filled_ = 0;
};

}  // namespace talverin
