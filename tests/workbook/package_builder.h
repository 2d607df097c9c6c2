// Builds small xlsx packages from XML text, for cases no writer produces on request.
#pragma once

#include <zip.h>

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace acctsort::workbook::testing {

using Parts = std::map<std::string, std::string>;

// An existing file at `path` is replaced. Any step that fails throws, so a test never goes on with
// a package that was not written.
inline void WriteZip(const std::string& path, const Parts& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, text] : parts) {
    // The final 0 tells libzip not to free the buffer, and libzip does not copy it either. The
    // strings in `parts` must therefore stay alive and unchanged until zip_close; binding by
    // reference in the loop ensures that no temporary copy is used.
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  // libzip reads the sources and writes the archive only here, so most write errors surface at
  // this call.
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

// Rewrites the file at `path` through `change(bytes)`.
template <typename Change>
void ChangeFile(const std::string& path, Change change) {
  std::string bytes;
  {
    // The inner block closes the input before the same file is opened for truncation below.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  change(bytes);
  // The temporary stream is flushed and closed at the end of this statement, so the caller can
  // open the file at once.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every occurrence of `from` in the file becomes `to` (of the same length).
inline void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
  ChangeFile(path, [&](std::string& bytes) {
    // Equal lengths keep the offsets stored in a zip valid. The search moves on one byte after
    // each hit, so it ends even if `to` equals `from`. It sees raw bytes: entry names are found,
    // text inside compressed entries is not.
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
      bytes.replace(at, from.size(), to);
  });
}

// The CRC of entry `name`, in its local header and the central directory, no longer fits.
inline void SpoilCrc(const std::string& path, const std::string& name) {
  ChangeFile(path, [&](std::string& bytes) {
    // Zip fields are little-endian. The casts keep bytes from 0x80 up from being sign-extended
    // into the result.
    const auto u16 = [&](size_t at) {
      return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
             static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // Offsets from the signature of the local header and of the central directory entry: the CRC,
    // the length of the name, and the name itself. Both copies are changed, so they still agree
    // with each other and only the data contradicts them.
    const struct {
      const char* signature;
      size_t crc, nameLength, name;
    } headers[] = {{"PK\x03\x04", 14, 26, 30}, {"PK\x01\x02", 16, 28, 46}};
    // Flipping the lowest bit changes the CRC whatever it was; a second call for the same entry
    // would restore it.
    for (const auto& h : headers)
      for (size_t at = bytes.find(h.signature); at != std::string::npos;
           at = bytes.find(h.signature, at + 1))
        if (bytes.compare(at + h.name, u16(at + h.nameLength), name) == 0 &&
            u16(at + h.nameLength) == name.size())
          bytes[at + h.crc] ^= 1;
  });
}

inline constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace of the r: prefix and as the stem of the relationship types that Rel
// builds.
inline constexpr const char* kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string Rels(const std::string& body) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
         "package/2006/relationships\">" +
         body + "</Relationships>";
}

// Only the last segment of the type is passed, such as "worksheet". Values go in unescaped, so
// they must already be valid in an XML attribute.
inline std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + std::string(kRel) + "/" + type +
         "\" Target=\"" + target + "\"/>";
}

// The rows are inserted as they are, so a test can pass markup that a real writer would not
// produce.
inline std::string SheetXml(const std::string& sheetData) {
  return std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMain + "\"><sheetData>" +
         sheetData + "</sheetData></worksheet>";
}

// A workbook with one worksheet (xl/worksheets/sheet1.xml holding `sheetData`), and shared
// strings and styles when given.
inline Parts SimpleWorkbook(const std::string& sheetData, const std::string& sst = "",
                            const std::string& styles = "", const std::string& workbookPr = "") {
  Parts p;
  p["[Content_Types].xml"] =
      "<?xml version=\"1.0\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
  p["_rels/.rels"] = Rels(Rel("rId1", "officeDocument", "xl/workbook.xml"));
  // `workbookPr` goes before the sheets, the order the schema asks for. The r:id here must match
  // the id of the worksheet relationship below.
  p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMain +
                         "\" xmlns:r=\"" + kRel + "\">" + workbookPr +
                         "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                         "</workbook>";
  // Targets are relative to the folder of the workbook part, so this one means
  // xl/worksheets/sheet1.xml.
  std::string rels = Rel("rId1", "worksheet", "worksheets/sheet1.xml");
  // The relationship and its part are added together or not at all, so an empty argument leaves no
  // dangling link.
  if (!sst.empty()) {
    rels += Rel("rId2", "sharedStrings", "sharedStrings.xml");
    p["xl/sharedStrings.xml"] =
        std::string("<?xml version=\"1.0\"?><sst xmlns=\"") + kMain + "\">" + sst + "</sst>";
  }
  if (!styles.empty()) {
    rels += Rel("rId3", "styles", "styles.xml");
    p["xl/styles.xml"] = std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kMain +
                         "\">" + styles + "</styleSheet>";
  }
  p["xl/_rels/workbook.xml.rels"] = Rels(rels);
  p["xl/worksheets/sheet1.xml"] = SheetXml(sheetData);
  return p;
}

}  // namespace acctsort::workbook::testing
