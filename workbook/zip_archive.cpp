#include "zip_archive.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "workbook.h"

namespace acctsort::workbook {

ZipArchive::ZipArchive(const char* data, size_t size, std::string file) : file_(std::move(file)) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive_) zip_source_free(source);
  }
  if (!archive_) {
    const std::string detail = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw WorkbookError(file_, "not a valid zip archive (" + detail + ")");
  }
  zip_error_fini(&error);
  try {
    RefuseDuplicates();
  } catch (...) {
    zip_discard(archive_);
    throw;
  }
}

// The archive library finds the first of two entries of one name, a writer that appended a
// replaced part meant the last: neither can be trusted. Names compare without regard to case.
void ZipArchive::RefuseDuplicates() const {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  std::vector<std::pair<std::string, uint64_t>> names;  // folded for comparing, entry index
  names.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
  for (uint64_t i = 0; i < static_cast<uint64_t>(std::max<zip_int64_t>(count, 0)); ++i) {
    const char* name = zip_get_name(archive_, i, ZIP_FL_ENC_RAW);
    if (!name || !*name || std::string_view(name).back() == '/') continue;  // folders hold no data
    std::string folded(name);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    names.emplace_back(std::move(folded), i);
  }
  std::sort(names.begin(), names.end());
  const auto twice = std::adjacent_find(
      names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
  if (twice != names.end()) {
    throw WorkbookError(file_,
                        std::string("the package holds two parts named ") +
                            zip_get_name(archive_, std::next(twice)->second, ZIP_FL_ENC_RAW) +
                            ", which breaks the package rules");
  }
}

ZipArchive::~ZipArchive() {
  if (archive_) zip_discard(archive_);
}

int64_t ZipArchive::Locate(const std::string& name) const {
  return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
}

bool ZipArchive::Has(const std::string& name) const {
  return Locate(name) >= 0;
}

uint64_t ZipArchive::InflatedSize(const std::string& name) const {
  zip_stat_t st;
  const int64_t index = Locate(name);
  if (index < 0 || zip_stat_index(archive_, static_cast<uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
}

uint64_t ZipArchive::CompressedSize(const std::string& name) const {
  zip_stat_t st;
  const int64_t index = Locate(name);
  if (index < 0 || zip_stat_index(archive_, static_cast<uint64_t>(index), 0, &st) != 0) return 0;
  return (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
}

std::string ZipArchive::ReadAll(const std::string& name) const {
  std::string out;
  Stream(name, [&](const char* data, size_t size) {
    out.append(data, size);
    return true;
  });
  return out;
}

namespace {

constexpr size_t kPiece = 1u << 20;

void CheckRatio(const std::string& file, const std::string& name, uint64_t compressed,
                uint64_t inflated) {
  if (inflated > ZipArchive::kRatioFreeBytes && inflated / ZipArchive::kMaxRatio > compressed)
    throw WorkbookError(file, name + ": inflates out of proportion to its size (zip bomb?)");
}

// Hands `sink` one piece, after the check against zip bombs.
bool Deliver(const std::string& file, const std::string& name, uint64_t compressed,
             uint64_t& inflated, const char* data, size_t size,
             const std::function<bool(const char*, size_t)>& sink) {
  inflated += size;
  CheckRatio(file, name, compressed, inflated);
  return sink(data, size);
}

}  // namespace

void ZipArchive::Stream(const std::string& name,
                        const std::function<bool(const char*, size_t)>& sink) const {
  const int64_t index = Locate(name);
  if (index < 0) throw WorkbookError(file_, name + ": part missing from the package");
  zip_stat_t st;
  if (zip_stat_index(archive_, static_cast<uint64_t>(index), 0, &st) != 0)
    throw WorkbookError(file_, name + ": unreadable zip entry");
  const uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  // Plain deflated parts, nearly all of them, are inflated here rather than by the archive
  // library, which is much faster at it. Every other kind is left to the library, and so is a
  // part that fails here: the library then tells what is wrong with it in its own words.
  const bool own = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                   (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE &&
                   (st.valid & ZIP_STAT_CRC) && compressed > 0;
  uint64_t delivered = 0;
  bool stopped = false;
  if (own) {
    const std::optional<uint64_t> failed = Inflate(name, index, compressed, st.crc, sink, stopped);
    if (!failed) return;
    delivered = *failed;
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(Open(name, index, 0), zip_fclose);
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  uint64_t inflated = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer.get(), kPiece);
    if (n < 0) {
      throw WorkbookError(file_, name + ": damaged zip entry (" +
                                     zip_error_strerror(zip_file_get_error(entry.get())) + ")");
    }
    if (n == 0) break;
    // What the sink has had already is read again only to come to the same place. Once it
    // has had enough, the rest is still read: the CRC covers the whole part.
    const uint64_t skip = stopped ? static_cast<uint64_t>(n)
                                  : std::min<uint64_t>(delivered, static_cast<uint64_t>(n));
    delivered -= std::min(delivered, skip);
    inflated += skip;
    CheckRatio(file_, name, compressed, inflated);
    if (skip == static_cast<uint64_t>(n)) continue;
    stopped = !Deliver(file_, name, compressed, inflated, buffer.get() + skip,
                       static_cast<size_t>(static_cast<uint64_t>(n) - skip), sink);
  }
}

std::string ZipArchive::ReadStart(const std::string& name, size_t bytes) const {
  const int64_t index = Locate(name);
  if (index < 0) throw WorkbookError(file_, name + ": part missing from the package");
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(Open(name, index, 0), zip_fclose);
  std::string out(bytes, '\0');
  size_t have = 0;
  while (have < bytes) {
    const zip_int64_t n = zip_fread(entry.get(), out.data() + have, bytes - have);
    if (n <= 0) break;  // the end, or damage the full read will report
    have += static_cast<size_t>(n);
  }
  out.resize(have);
  return out;
}

zip_file_t* ZipArchive::Open(const std::string& name, int64_t index, int flags) const {
  zip_file_t* entry = zip_fopen_index(archive_, static_cast<uint64_t>(index), flags);
  if (!entry) {
    throw WorkbookError(file_, name + ": cannot open zip entry (" +
                                   zip_error_strerror(zip_get_error(archive_)) + ")");
  }
  return entry;
}

// Inflates the raw deflate stream of the entry up to the stream's end or the end of its data,
// whichever comes first, as the library would. Returns the bytes handed to `sink` when the part
// could not be read through or its CRC is wrong, and nothing when it went through. After
// `sink` has asked to stop (`stopped`), the rest is inflated unseen for the CRC.
std::optional<uint64_t> ZipArchive::Inflate(const std::string& name, int64_t index,
                                            uint64_t compressed, uint32_t crc,
                                            const std::function<bool(const char*, size_t)>& sink,
                                            bool& stopped) const {
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(Open(name, index, ZIP_FL_COMPRESSED),
                                                          zip_fclose);
  constexpr size_t kInput = 256u << 10;
  std::unique_ptr<inflate_state> state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  std::unique_ptr<uint8_t[]> input = std::make_unique_for_overwrite<uint8_t[]>(kInput);
  std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(kPiece);
  uint64_t left = compressed;
  uint64_t inflated = 0, skipped = 0;
  uint32_t sum = 0;
  bool done = false;
  while (!done) {
    state->next_out = buffer.get();
    state->avail_out = kPiece;
    bool broken = false;
    while (state->avail_out > 0) {
      if (state->avail_in == 0 && left > 0) {
        const zip_int64_t n = zip_fread(entry.get(), input.get(), std::min<uint64_t>(left, kInput));
        if (n < 0) return inflated;
        left = n == 0 ? 0 : left - static_cast<uint64_t>(n);
        state->next_in = input.get();
        state->avail_in = static_cast<uint32_t>(n);
      }
      const uint32_t room = state->avail_out;
      const uint32_t unread = state->avail_in;
      if (isal_inflate(state.get()) < 0) {
        broken = true;
        break;
      }
      if (state->block_state == ISAL_BLOCK_FINISH) {
        done = true;
        break;
      }
      if (state->avail_out == room && state->avail_in == unread) {
        // A stream cut short ends where its data does; one stuck with data left is damaged.
        done = unread == 0;
        broken = !done;
        break;
      }
    }
    const size_t size = kPiece - state->avail_out;
    sum = crc32_gzip_refl(sum, buffer.get(), size);
    if (stopped) {
      skipped += size;
      CheckRatio(file_, name, compressed, inflated + skipped);
    } else if (size > 0) {
      stopped = !Deliver(file_, name, compressed, inflated,
                         reinterpret_cast<const char*>(buffer.get()), size, sink);
    }
    if (broken) return inflated;
  }
  if (sum != crc) return inflated;
  return std::nullopt;
}

}  // namespace acctsort::workbook
