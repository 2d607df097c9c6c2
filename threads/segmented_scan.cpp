/*
 * Runs the scans of consecutive input pieces on a task group and works out, in file order, how
 * many from the front can be kept. Add queues a piece, whose outcome lands in its own record under
 * the mutex, and Advance then moves the accepted prefix forward. Finish waits for the group and
 * walks the records again for the final answer. StreamCutter and EvenCuts find where to cut, the
 * first in text that arrives in chunks, the second in text held whole.
 */
#include "segmented_scan.h"

#include <algorithm>

namespace acctsort::threads {

SegmentedScan::SegmentedScan(unsigned in_flight)
    : in_flight_(in_flight ? in_flight : ThreadBudget()) {}

SegmentedScan::~SegmentedScan() {
  // The exception is dropped because one leaving a destructor would end the program.
  try {
    tasks_.Wait();
  } catch (...) {
  }
}

void SegmentedScan::Add(std::function<PieceEnd()> scan) {
  tasks_.WaitUntilFewer(in_flight_);
  // Each record has its own heap block, so this pointer stays good while later calls grow the
  // vector.
  Piece* piece;
  {
    std::lock_guard lock(mutex_);
    pieces_.push_back(std::make_unique<Piece>());
    piece = pieces_.back().get();
  }
  auto run = [this, piece, scan = std::move(scan)] {
    PieceEnd end;
    std::exception_ptr error;
    try {
      end = scan();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    piece->end = end;
    piece->error = error;
    piece->done = true;
    Advance();
  };
  // One at a time: here, where what the piece allocates stays in this thread's heap.
  if (in_flight_ == 1)
    run();
  else
    tasks_.Run(std::move(run));
}

void SegmentedScan::Advance() {
  const size_t before = accepted_;
  // Pieces finish in any order, but the prefix moves only over finished ones. If piece 2 ends
  // before piece 1, the count stays at 1; when piece 1 ends, both are taken and the callback gets
  // 3 once.
  while (accepted_ < pieces_.size() && pieces_[accepted_]->done) {
    const Piece& piece = *pieces_[accepted_];
    if (accepted_ > 0) {
      const Piece& previous = *pieces_[accepted_ - 1];
      // Checked before the error: what a piece throws counts only if its start was guessed right.
      if (!previous.end.at_cut || piece.end.needs_earlier) break;
    }
    if (piece.error) {
      failed_ = true;
      break;
    }
    ++accepted_;
  }
  if (accepted_ != before && on_accepted_) on_accepted_(accepted_);
}

bool SegmentedScan::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

size_t SegmentedScan::Finish(const std::function<void(size_t last)>& rescan,
                             std::exception_ptr cut_error) {
  tasks_.Wait();
  for (size_t k = 0; k < pieces_.size(); ++k) {
    if (k > 0 && (!pieces_[k - 1]->end.at_cut || pieces_[k]->end.needs_earlier)) {
      // With four pieces where piece 1 did not end at its cut, k is 2 here: rescan(1) is called
      // and 2 returned.
      rescan(k - 1);
      return k;
    }
    if (pieces_[k]->error) std::rethrow_exception(pieces_[k]->error);
  }
  if (cut_error) std::rethrow_exception(cut_error);
  return pieces_.size();
}

StreamCutter::StreamCutter(size_t size, size_t overlap, Finder find)
    : size_(size), overlap_(overlap), find_(std::move(find)), pending_(Fresh()) {}

std::string StreamCutter::Fresh() const {
  // Pieces are cut in the data that made them long enough, so little is carried over to the
  // next one, whose buffer has room for a whole piece from the start.
  std::string buffer;
  buffer.reserve(size_ + (1u << 20));
  return buffer;
}

bool StreamCutter::Append(std::string_view data, std::string& piece) {
  pending_.append(data);
  if (pending_.size() < size_) return false;
  // Only the new data (and the few bytes before it) is searched: the text before held no cut.
  const size_t from = std::max<size_t>(
      {searched_, pending_.size() - std::min(pending_.size(), data.size() + overlap_), size_});
  // `from` is at least size_, so no piece comes out shorter. With size 100 and overlap 10, 95
  // bytes that get 20 more are searched from 100, not from 115 - 30 = 85.
  const size_t cut = find_(pending_, from);
  if (cut != std::string::npos && cut < pending_.size()) {
    std::string rest = Fresh();
    rest.append(pending_, cut);
    pending_.resize(cut);
    piece = std::move(pending_);
    pending_ = std::move(rest);
    searched_ = 0;
    return true;
  }
  if (pending_.size() < 2 * size_) {
    searched_ = pending_.size() - std::min(pending_.size(), overlap_);
  } else {
    overlong_ = true;
  }
  return false;
}

std::string StreamCutter::Rest() {
  std::string rest = std::move(pending_);
  pending_.clear();
  searched_ = 0;
  return rest;
}

std::vector<size_t> EvenCuts(std::string_view text, size_t pieces,
                             const std::function<size_t(std::string_view, size_t)>& find) {
  std::vector<size_t> cuts{0};
  for (size_t k = 1; k < pieces; ++k) {
    // For 1000 bytes in 4 pieces the shares start at 250, 500 and 750. If the first search gives
    // 600, the second starts at 600 as well, and finding 600 again adds no cut.
    const size_t at = find(text, std::max(cuts.back(), text.size() / pieces * k));
    if (at == std::string_view::npos || at >= text.size()) break;
    if (at > cuts.back()) cuts.push_back(at);
  }
  cuts.push_back(text.size());
  return cuts;
}

}  // namespace acctsort::threads
