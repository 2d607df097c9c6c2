// Builds small xlsx packages from XML text, for cases no writer produces on request.
#pragma once

#include <zip.h>

#include <map>
#include <stdexcept>
#include <string>

namespace acctsort::workbook::testing {

using Parts = std::map<std::string, std::string>;

inline void WriteZip(const std::string& path, const Parts& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, text] : parts) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
      throw std::runtime_error("zip_file_add failed");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

inline constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string Rels(const std::string& body) {
  return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
         "package/2006/relationships\">" +
         body + "</Relationships>";
}

inline std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + std::string(kRel) + "/" + type +
         "\" Target=\"" + target + "\"/>";
}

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
  p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMain +
                         "\" xmlns:r=\"" + kRel + "\">" + workbookPr +
                         "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                         "</workbook>";
  std::string rels = Rel("rId1", "worksheet", "worksheets/sheet1.xml");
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
