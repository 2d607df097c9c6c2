// Writes one input of the kinds that once cost time or memory out of proportion to its size:
//
//   adversarial_gen CASE SIZE OUT
//
// SIZE scales the input: megabytes of the long part, hundred thousands of repeated rows, or
// millions of records; CASE is one of the names listed by running it without arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "package_builder.h"
#include "xlsb_builder.h"

namespace {

namespace t = acctsort::workbook::testing;

constexpr size_t kMb = 1u << 20;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// `size` bytes that deflate about 80 to 1, well within the zip bomb check: letters, every other
// one `stop`, the first byte of the end of a comment, CDATA section or processing instruction.
std::string Filler(size_t size, char stop = 'x') {
  std::string block(16384, stop);
  uint32_t x = 1;
  for (size_t i = 0; i < block.size(); i += 2)
    block[i] = static_cast<char>('a' + (x = x * 1103515245 + 12345) % 26);
  std::string out;
  out.reserve(size + block.size());
  while (out.size() < size) out += block;
  out.resize(size);
  if (size > 0) out.back() = 'x';  // not part of the end that follows
  return out;
}

const std::string kFirstRow = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";

// Workbook parts with one worksheet of `sheet_data`, and `styles` when given.
t::Parts Xlsx(const std::string& sheet_data, const std::string& sst = "",
              const std::string& styles = "") {
  return t::SimpleWorkbook(sheet_data, sst, styles);
}

// BIFF8: a record of a 16-bit type and length; a workbook stream with one worksheet.
std::string Biff(uint16_t type, const std::string& body) {
  return t::U16(type) + t::U16(static_cast<uint16_t>(body.size())) + body;
}
std::string BiffWorkbook(const std::string& globals, const std::string& cells) {
  const auto bof = [](uint16_t kind) {
    return Biff(0x0809, t::U16(0x0600) + t::U16(kind) + std::string(12, '\0'));
  };
  const std::string eof = Biff(0x000A, "");
  const std::string head = bof(0x0005) + globals;
  const size_t sheet_at = head.size() + 4 + 9 + eof.size();  // after BOUNDSHEET and EOF
  const std::string boundsheet = Biff(
      0x0085, t::U32(static_cast<uint32_t>(sheet_at)) + std::string{'\0', '\0', '\x01', '\0', 'S'});
  return head + boundsheet + eof + bof(0x0010) + cells + eof;
}

using Writer = std::function<void(size_t size, const std::string& out)>;

const std::map<std::string, Writer>& Cases() {
  static const std::map<std::string, Writer> cases = {
      // A comment, CDATA section and attribute value of SIZE MB in the sheet data.
      {"xlsx-sheet-comment",
       [](size_t n, const std::string& out) {
         t::WriteZip(out, Xlsx(kFirstRow + "<!--" + Filler(n * kMb, '-') + "-->"));
       }},
      {"xlsx-sheet-cdata",
       [](size_t n, const std::string& out) {
         t::WriteZip(out, Xlsx(kFirstRow + "<![CDATA[" + Filler(n * kMb, ']') + "]]>"));
       }},
      {"xlsx-sheet-attribute",
       [](size_t n, const std::string& out) {
         t::WriteZip(out, Xlsx("<row r=\"1\" x=\"" + Filler(n * kMb) +
                               "\"><c r=\"A1\"><v>1</v></c></row>"));
       }},
      // The same in the shared strings and in the styles (a part read through expat).
      {"xlsx-strings-comment",
       [](size_t n, const std::string& out) {
         t::WriteZip(out, Xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                               "<si><t>a</t></si><!--" + Filler(n * kMb, '-') + "-->"));
       }},
      {"xlsx-styles-comment",
       [](size_t n, const std::string& out) {
         t::WriteZip(out, Xlsx(kFirstRow, "",
                               "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs><!--" +
                                   Filler(n * kMb, '-') + "-->"));
       }},
      // A cell at XFD1, then row 1 again SIZE hundred thousand times.
      {"xlsx-repeated-row",
       [](size_t n, const std::string& out) {
         t::WriteZip(out, Xlsx("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>" +
                               Repeat(kFirstRow, n * 100000)));
       }},
      {"xlsb-repeated-row",
       [](size_t n, const std::string& out) {
         const std::string again = t::RowHeader(0) + t::Record(2, t::CellHead(0) + t::U32(6));
         t::WriteZip(out, t::BinaryWorkbook(
                              {{.bin = t::SheetBin(t::RowHeader(0) +
                                                   t::Record(2, t::CellHead(16383) + t::U32(6)) +
                                                   Repeat(again, n * 100000))}}));
       }},
      // SIZE MB of 2-byte records of types the reader skips, and no row header among them.
      {"xlsb-short-records",
       [](size_t n, const std::string& out) {
         std::string records(n * kMb, '\0');
         uint32_t x = 1;
         for (size_t i = 0; i < records.size(); i += 2)
           records[i] = static_cast<char>(63 + (x = x * 1103515245 + 12345) % 60);
         t::WriteZip(
             out, t::BinaryWorkbook(
                      {{.bin = t::SheetBin(t::RowHeader(0) +
                                           t::Record(2, t::CellHead(0) + t::U32(6)) + records)}}));
       }},
      // SIZE million empty shared strings, none of them used.
      {"xlsx-empty-strings",
       [](size_t n, const std::string& out) {
         t::WriteZip(out, Xlsx(kFirstRow, Repeat("<si/>", n * 1000000)));
       }},
      {"xlsb-empty-strings",
       [](size_t n, const std::string& out) {
         t::WriteZip(
             out,
             t::BinaryWorkbook(
                 {{.bin = t::SheetBin(t::RowHeader(0) + t::Record(2, t::CellHead(0) + t::U32(6)))}},
                 Repeat(t::SstItem(""), n * 1000000)));
       }},
      // One line of SIZE MB of semicolons; SIZE MB of line feeds.
      {"csv-semicolons",
       [](size_t n, const std::string& out) { WriteFile(out, "a" + std::string(n * kMb, ';')); }},
      {"csv-linefeeds",
       [](size_t n, const std::string& out) { WriteFile(out, "a" + std::string(n * kMb, '\n')); }},
      // A BIFF8 stream whose SST is followed by SIZE million empty CONTINUE records.
      {"xls-sst-continues",
       [](size_t n, const std::string& out) {
         const std::string sst =
             Biff(0x00FC, t::U32(1) + t::U32(1) + t::U16(1) + std::string(1, '\0') + "a") +
             Repeat(Biff(0x003C, ""), n * 1000000);
         // LABELSST: cell A1 holds string 0.
         WriteFile(out,
                   BiffWorkbook(sst, Biff(0x00FD, t::U16(0) + t::U16(0) + t::U16(0) + t::U32(0))));
       }},
  };
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !Cases().contains(argv[1])) {
    std::fputs("usage: adversarial_gen CASE SIZE OUT; cases:\n", stderr);
    for (const auto& [name, writer] : Cases()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  Cases().at(argv[1])(std::strtoull(argv[2], nullptr, 10), argv[3]);
  return 0;
}
