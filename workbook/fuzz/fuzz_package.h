// Fuzzer inputs that stand for several parts of a zip package: the bytes are cut into parts at
// a separator, and the parts are packed uncompressed, so that mutations reach the parts'
// contents rather than a deflate stream.
#pragma once

#include <zip.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace acctsort::workbook {

// `input` cut at each `separator`, into at most `max_parts` parts (the last keeps the rest).
inline std::vector<std::string_view> SplitFuzzParts(std::string_view input,
                                                    std::string_view separator, size_t max_parts) {
  std::vector<std::string_view> parts;
  for (size_t cut; parts.size() + 1 < max_parts && (cut = input.find(separator)) != input.npos;) {
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + separator.size());
  }
  parts.push_back(input);
  return parts;
}

// The named files as the bytes of a zip package with every entry stored, or empty when
// libzip refuses. The texts must stay alive until this returns.
inline std::string StoredZip(const std::vector<std::pair<const char*, std::string_view>>& files) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_TRUNCATE, &error) : nullptr;
  std::string out;
  if (archive) {
    zip_source_keep(source);
    for (const auto& [name, bytes] : files) {
      zip_source_t* s = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
      const zip_int64_t index = s ? zip_file_add(archive, name, s, 0) : -1;
      if (index < 0) {
        zip_source_free(s);
        continue;
      }
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) == 0 && zip_source_open(source) == 0) {
      char buffer[65536];
      for (zip_int64_t n; (n = zip_source_read(source, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
      zip_source_close(source);
    } else {
      zip_discard(archive);
    }
    zip_source_free(source);
  } else if (source) {
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return out;
}

}  // namespace acctsort::workbook
