/*
 * Finds the parts a workbook reader needs by following relationships: the package root leads to
 * the workbook part, whose own relationships lead to the worksheets, shared strings and styles.
 * ReadRelationships and ParsePart do the shared work, and each caller supplies a small XmlHandler
 * that gathers raw values, which are resolved once the parse is over. FindWorkbookParts reads the
 * workbook XML and leaves the choice of worksheet, strings and styles to PartsOfWorkbook.
 * ReadCellFormats then turns the styles part into a table indexed by cell style.
 * SharedStringsThread runs the caller's string parser beside the sheet read and ties its lifetime
 * to a scope.
 */
#include "xlsx_package.h"

#include <charconv>
#include <map>

#include "cell_value.h"
#include "workbook.h"
#include "xml_reader.h"

namespace acctsort::workbook {
namespace {

struct Relationship {
  std::string type;
  std::string target;  // resolved part name
};

// No workbook, relationships or styles part comes near this size.
constexpr uint64_t kMaxSmallPart = 64u << 20;

// The part is parsed in one go: fed in pieces, expat searches a token that runs over many of
// them (a long comment) again from its start for every piece.
void ParsePart(const ZipArchive& zip, const std::string& file, const std::string& part,
               XmlHandler& handler) {
  auto too_large = [&] {
    return WorkbookError(file, part + ": the part is larger than " +
                                   std::to_string(kMaxSmallPart >> 20) +
                                   " MB, more than any workbook needs");
  };
  // Refuses an oversized part before anything is inflated. The check inside Stream repeats the
  // limit on the bytes that really arrive, so memory stays bounded whatever size was reported
  // here.
  if (zip.InflatedSize(part) > kMaxSmallPart) throw too_large();
  std::string xml;
  zip.Stream(part, [&](const char* data, size_t size) {
    if (xml.size() + size > kMaxSmallPart) throw too_large();
    xml.append(data, size);
    return true;
  });
  XmlReader reader(file, part, handler);
  reader.Feed(xml.data(), xml.size());
  reader.Finish();
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.ends_with(tail);
}

// The relationships of `source`, by id. Targets outside the package and external ones are
// left out.
std::map<std::string, Relationship> ReadRelationships(const ZipArchive& zip,
                                                      const std::string& file,
                                                      const std::string& source) {
  // For "xl/workbook.xml" the folder is "xl/" and the name "workbook.xml", giving
  // "xl/_rels/workbook.xml.rels". The empty source of the package root gives "_rels/.rels".
  const size_t slash = source.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : source.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  const std::string part = folder + "_rels/" + name + ".rels";
  std::map<std::string, Relationship> out;
  // A part without relationships is normal and yields an empty map; callers decide whether a
  // missing entry is an error.
  if (!zip.Has(part)) return out;
  struct Handler : XmlHandler {
    std::map<std::string, Relationship>* out;
    const std::string* source;
    void StartElement(std::string_view local, const char** atts) override {
      if (local != "Relationship") return;
      const char* id = FindAttribute(atts, "Id");
      const char* type = FindAttribute(atts, "Type");
      const char* target = FindAttribute(atts, "Target");
      const char* mode = FindAttribute(atts, "TargetMode");
      if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
      std::string resolved = ResolveTarget(*source, target);
      // When an id occurs twice, the later element replaces the earlier one.
      if (!resolved.empty()) (*out)[id] = {type, std::move(resolved)};
    }
    void EndElement(std::string_view) override {}
    void Text(const char*, size_t) override {}
  } handler;
  handler.out = &out;
  handler.source = &source;
  ParsePart(zip, file, part, handler);
  return out;
}

// Compares only the end of the type, because the transitional and strict forms of the standard use
// different URI prefixes. With several matches the first in id order wins, and ids sort as text,
// so "rId10" comes before "rId2". The result points into `rels`, which must outlive it; it is null
// when nothing matches.
const Relationship* FindByType(const std::map<std::string, Relationship>& rels,
                               std::string_view tail) {
  for (const auto& [id, rel] : rels)
    if (EndsWith(rel.type, tail)) return &rel;
  return nullptr;
}

bool IsTrue(const char* value) {
  return value && (std::string_view(value) == "1" || std::string_view(value) == "true");
}

}  // namespace

// Builds a stack of folder names and applies the target's segments to it. With source
// "xl/workbook.xml" the stack starts as {"xl"}: "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml", and "../docProps/app.xml" pops "xl" and gives "docProps/app.xml". A
// target with a leading slash starts from an empty stack. Empty and "." segments are dropped.
std::string ResolveTarget(const std::string& source, const std::string& target) {
  std::vector<std::string> parts;
  std::string_view rest = target;
  if (rest.starts_with("/")) {
    rest.remove_prefix(1);
  } else {
    const size_t slash = source.rfind('/');
    std::string_view folder(source.data(), slash == std::string::npos ? 0 : slash);
    while (!folder.empty()) {
      const size_t cut = folder.find('/');
      parts.emplace_back(folder.substr(0, cut));
      if (cut == std::string_view::npos) break;
      folder.remove_prefix(cut + 1);
    }
  }
  while (!rest.empty()) {
    const size_t cut = rest.find('/');
    const std::string_view segment = rest.substr(0, cut);
    if (segment == "..") {
      if (parts.empty()) return {};  // above the package root
      parts.pop_back();
    } else if (!segment.empty() && segment != ".") {
      parts.emplace_back(segment);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string FindDocumentPart(const ZipArchive& zip, const std::string& file) {
  const auto package_rels = ReadRelationships(zip, file, "");
  const Relationship* document = FindByType(package_rels, "/officeDocument");
  if (!document)
    throw WorkbookError(file,
                        "not an Office Open XML workbook (no office document in the package)");
  return document->target;
}

WorkbookParts FindWorkbookParts(const ZipArchive& zip, const std::string& file) {
  const std::string workbook_part = FindDocumentPart(zip, file);
  struct Handler : XmlHandler {
    // Filled together, so index i in both describes the same <sheet>. Sheets that are not
    // worksheets are kept too, since localSheetId counts positions among all of them.
    std::vector<std::string> sheet_ids, sheet_names;
    std::vector<WorkbookParts::Name> names;
    std::vector<int> name_sheets;  // localSheetId, -1 for the workbook's
    bool date1904 = false, full_calc = false, in_name = false;
    // The root element is at depth 1, so its direct children start at 2.
    int depth = 0;
    void StartElement(std::string_view local, const char** atts) override {
      ++depth;
      if (local == "sheet") {
        // The relationship id is the prefixed "id" attribute (r:id).
        for (const char** a = atts; a[0]; a += 2)
          if (LocalName(a[0]) == "id" && std::string_view(a[0]) != "id") {
            sheet_ids.emplace_back(a[1]);
            const char* name = FindAttribute(atts, "name");
            sheet_names.emplace_back(name ? name : "");
          }
      } else if (local == "workbookPr" && depth == 2) {
        // Only the workbook's own element: extensions (x14:workbookPr, x15:workbookPr in
        // extLst) have no say in the date system.
        date1904 = IsTrue(FindAttribute(atts, "date1904"));
      } else if (local == "calcPr") {
        full_calc = IsTrue(FindAttribute(atts, "fullCalcOnLoad"));
      } else if (local == "definedName") {
        const char* name = FindAttribute(atts, "name");
        const char* sheet = FindAttribute(atts, "localSheetId");
        names.push_back({name ? name : "", "", ""});
        int id = -1;
        // A value that does not parse leaves the id at -1, and the name then counts as the
        // workbook's.
        if (sheet) std::from_chars(sheet, sheet + std::char_traits<char>::length(sheet), id);
        name_sheets.push_back(id);
        in_name = true;
      }
    }
    void EndElement(std::string_view local) override {
      --depth;
      if (local == "definedName") in_name = false;
    }
    void Text(const char* text, size_t size) override {
      // Appends because the parser may deliver one formula in several pieces.
      if (in_name) names.back().formula.append(text, size);
    }
  } workbook;
  ParsePart(zip, file, workbook_part, workbook);
  // Throws when there is no worksheet, so parts.worksheet is set from here on.
  WorkbookParts parts =
      PartsOfWorkbook(zip, file, workbook_part, workbook.sheet_ids, workbook.date1904);
  parts.full_calc_on_load = workbook.full_calc;
  const auto rels = ReadRelationships(zip, file, workbook_part);
  for (size_t i = 0; i < workbook.sheet_ids.size(); ++i) {
    const auto it = rels.find(workbook.sheet_ids[i]);
    // Skips chart sheets and other kinds, as well as ids without a usable relationship.
    if (it == rels.end() || !EndsWith(it->second.type, "/worksheet")) continue;
    parts.sheets.push_back({workbook.sheet_names[i], it->second.target});
    if (it->second.target == parts.worksheet && parts.first_sheet_name.empty())
      parts.first_sheet_name = workbook.sheet_names[i];
  }
  for (size_t i = 0; i < workbook.names.size(); ++i) {
    WorkbookParts::Name n = std::move(workbook.names[i]);
    const int id = workbook.name_sheets[i];
    if (id >= 0) {
      // A name tied to a sheet position that does not exist is dropped rather than widened to the
      // whole workbook.
      if (static_cast<size_t>(id) >= workbook.sheet_names.size()) continue;
      n.sheet = workbook.sheet_names[static_cast<size_t>(id)];
    }
    parts.names.push_back(std::move(n));
  }
  return parts;
}

WorkbookParts PartsOfWorkbook(const ZipArchive& zip, const std::string& file,
                              const std::string& workbook_part,
                              const std::vector<std::string>& sheet_ids, bool date1904) {
  const auto rels = ReadRelationships(zip, file, workbook_part);
  WorkbookParts parts;
  parts.date1904 = date1904;
  for (const std::string& id : sheet_ids) {
    const auto it = rels.find(id);
    if (it != rels.end() && EndsWith(it->second.type, "/worksheet")) {
      parts.worksheet = it->second.target;
      break;
    }
  }
  if (parts.worksheet.empty()) throw WorkbookError(file, "the workbook has no worksheet");
  if (const Relationship* sst = FindByType(rels, "/sharedStrings"))
    parts.shared_strings = sst->target;
  // Without its styles, every date would show as a serial number.
  if (const Relationship* styles = FindByType(rels, "/styles")) {
    // Only the styles are checked for presence here; ReadXlsx checks the worksheet, and
    // SharedStringsThread the strings.
    if (!zip.Has(styles->target))
      throw WorkbookError(file, styles->target + ": part missing from the package");
    parts.styles = styles->target;
  }
  return parts;
}

std::vector<DateKind> ReadCellFormats(const ZipArchive& zip, const std::string& file,
                                      const std::string& part) {
  struct Handler : XmlHandler {
    NumberFormats formats;
    std::vector<uint32_t> xf_formats;
    // <xf> also occurs in <cellStyleXfs>, but a cell's s attribute counts only those in <cellXfs>;
    // taking both would shift every index.
    int cell_xfs = 0;  // depth inside <cellXfs>
    static uint32_t Number(const char* text) {
      uint32_t v = 0;
      if (text) std::from_chars(text, text + std::char_traits<char>::length(text), v);
      return v;
    }
    void StartElement(std::string_view local, const char** atts) override {
      if (local == "numFmt") {
        const char* code = FindAttribute(atts, "formatCode");
        formats.Add(Number(FindAttribute(atts, "numFmtId")), code ? code : "");
      } else if (local == "cellXfs") {
        ++cell_xfs;
      } else if (local == "xf" && cell_xfs > 0) {
        // Adds an entry even when numFmtId is missing or malformed (Number then gives 0), so later
        // formats keep their index.
        xf_formats.push_back(Number(FindAttribute(atts, "numFmtId")));
      }
    }
    void EndElement(std::string_view local) override {
      if (local == "cellXfs") --cell_xfs;
    }
    void Text(const char*, size_t) override {}
  } styles;
  ParsePart(zip, file, part, styles);
  std::vector<DateKind> kinds;
  kinds.reserve(styles.xf_formats.size());
  // Resolved after the parse, when all custom formats are known. Format ids 0 and 14 in <cellXfs>
  // make s="1" look up KindOf(14).
  for (const uint32_t id : styles.xf_formats) kinds.push_back(styles.formats.KindOf(id));
  return kinds;
}

SharedStringsThread::SharedStringsThread(const ZipArchive& zip, const FileBytes& bytes,
                                         const std::string& file, const std::string& part,
                                         SharedStrings& strings, Parser parse)
    : strings_(strings) {
  if (part.empty()) {
    // Marks the table complete, since no thread will ever do so for those who wait on it.
    strings.Finish();
    return;
  }
  if (!zip.Has(part)) throw WorkbookError(file, part + ": part missing from the package");
  // The thread holds references to all but `parse`, so bytes, file, part and strings must outlive
  // this object. ReadXlsx ensures it by declaring them earlier.
  thread_.emplace([parse, &bytes, &file, &part, &strings] { parse(bytes, file, part, strings); });
}

SharedStringsThread::~SharedStringsThread() {
  // Cancel must come before the reset, which waits for the thread: ParseSharedStrings polls the
  // flag after each piece, and without it the wait would last until the whole table is parsed.
  strings_.Cancel();
  thread_.reset();
}

}  // namespace acctsort::workbook
