// One long input scanned in pieces at once, with exactly the result of one scan from its start.
//
// The input is cut where a record probably starts, and each piece is scanned on the pool as
// if one did. Whether that guess held is only known afterwards: a piece must end exactly at
// the next one's cut, in the state a piece starts in, and the next must not have needed
// anything from before its cut. Pieces are accepted in file order while that holds. At the
// first piece that fails it, the rest of the input is scanned once more on one thread, going
// on from the end of the last piece accepted, as a single scan would have. The failure
// reported is the first in file order: that of an accepted piece, or of the scan again.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "parallel.h"

namespace acctsort::threads {

// What the scan of one piece found out about the guess at its cut.
struct PieceEnd {
  // The piece ended at the next piece's cut, in the state a piece starts in.
  bool at_cut = true;
  // The piece needed what came before its cut (it began inside a record, or a record of it
  // takes something from the ones before): what it found is not used.
  bool needs_earlier = false;
};

class SegmentedScan {
 public:
  // At most `in_flight` pieces (0: the thread budget) are scanned or wait at once; Add waits,
  // running pieces itself, while that many are.
  explicit SegmentedScan(unsigned in_flight = 0);
  ~SegmentedScan();
  SegmentedScan(const SegmentedScan&) = delete;
  SegmentedScan& operator=(const SegmentedScan&) = delete;

  // The next piece in file order: `scan` runs on the pool and throws what the piece fails with.
  void Add(std::function<PieceEnd()> scan);
  size_t Count() const { return pieces_.size(); }

  // `accepted(count)` is called (under a lock, on any thread) whenever more of the first
  // pieces are known to be accepted, while later ones may still run. Set before the first Add.
  void OnAccepted(std::function<void(size_t count)> accepted) {
    on_accepted_ = std::move(accepted);
  }
  // An accepted piece has failed: nothing cut after it can change the outcome.
  bool Failed() const;

  // After the last piece: waits for all of them and returns how many, from the first, are
  // accepted. Throws the first failure of an accepted piece. When piece k + 1 is refused,
  // calls `rescan(k)`, which scans the input from the end of piece k to its end on this thread,
  // going on with piece k's state (what it throws is thrown); k + 1 is then returned. `cut_error`:
  // cutting the input failed after the last piece; thrown when no accepted piece failed before
  // and there was no scan again (which meets that failure itself).
  size_t Finish(const std::function<void(size_t last)>& rescan,
                std::exception_ptr cut_error = nullptr);

 private:
  struct Piece {
    PieceEnd end;
    std::exception_ptr error;
    bool done = false;
  };
  // Called with mutex_ held.
  void Advance();

  const size_t in_flight_;
  std::function<void(size_t)> on_accepted_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Piece>> pieces_;
  size_t accepted_ = 0;  // pieces known to be accepted
  bool failed_ = false;
  TaskGroup tasks_;  // last: waited for before the pieces go
};

// Gathers streamed bytes into pieces of at least `size` bytes, each ending just before a
// record start that `find(text, from)` finds at or after `from` (npos when none). A record
// start less than `overlap` bytes before the end of the text may not be recognisable yet.
class StreamCutter {
 public:
  using Finder = std::function<size_t(std::string_view text, size_t from)>;
  StreamCutter(size_t size, size_t overlap, Finder find);

  // Appends `data`. When a piece is complete, returns true with the piece in `piece`.
  bool Append(std::string_view data, std::string& piece);
  // No record start was found in twice the piece size: what is gathered belongs to a record
  // too long to cut, and the caller takes it with Rest and goes on without cutting.
  bool Overlong() const { return overlong_; }
  // What was gathered and not yet handed out.
  std::string Rest();

 private:
  std::string Fresh() const;

  const size_t size_;
  const size_t overlap_;
  Finder find_;
  std::string pending_;
  size_t searched_ = 0;  // no record start before this offset of pending_
  bool overlong_ = false;
};

// Cuts for `pieces` pieces of about equal size of `text`: 0, then the record starts `find`
// gives at or after each even share (ascending, no repeats, none at the end), then the size.
std::vector<size_t> EvenCuts(std::string_view text, size_t pieces,
                             const std::function<size_t(std::string_view, size_t)>& find);

}  // namespace acctsort::threads
