// Recognises the plain elements that make up nearly all of a worksheet's sheetData and of the
// shared strings,
//   <row r="3" spans="1:2"><c r="B3" s="2" t="s"><v>17</v></c><c r="C3" s="1"/></row>
//   <c r="B3"></c>
//   <si><t>text</t></si>   <si><t xml:space="preserve"> text</t></si>
// straight from the bytes, so that the readers need not build an attribute list and an
// element stack for each. It only recognises: anything not exactly of these forms (entity or
// character references, other elements inside, namespace prefixes, white space other than
// one space between attributes, single quotes, an attribute given twice, an element cut by
// the end of the bytes) is left to the XML scanner, which then reports what it always did.
#pragma once

#include <cstddef>
#include <string_view>

namespace acctsort::workbook {

struct PlainCell {
  // Attribute values; data() is nullptr for an absent attribute.
  std::string_view ref, style, type;
  std::string_view value;  // the text of <v>
  bool has_value = false;
  size_t end_tag = 0;  // offset of "</c>" when there is a <v>
};

// The length of the plain cell `xml` starts with, or 0.
size_t ReadPlainCell(std::string_view xml, PlainCell& cell);

// The length of the start tag of a plain row `xml` starts with,
// <row r="7" spans="1:12">, or 0; `ref` is the value of its attribute named r, with or without
// a prefix (data() is nullptr when it has none).
size_t ReadPlainRowStart(std::string_view xml, std::string_view& ref);

// The length of the plain shared-string item `xml` starts with, or 0; `text` is the text of
// its <t>.
size_t ReadPlainItem(std::string_view xml, std::string_view& text);

}  // namespace acctsort::workbook
