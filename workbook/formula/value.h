// The values a formula works with: what a cell holds, plus references and arrays while an
// expression is being evaluated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace acctsort::workbook::formula {

enum class Error : uint8_t { kNull, kDiv0, kValue, kRef, kName, kNum, kNA };

std::string_view ErrorText(Error e);
// The error `text` names ("#N/A"), or false.
bool ParseError(std::string_view text, Error& e);

// A rectangle of cells on one sheet; rows and columns from 0, inclusive.
struct Area {
  int32_t sheet = 0;
  int32_t row1 = 0, col1 = 0, row2 = 0, col2 = 0;
  int32_t Rows() const { return row2 - row1 + 1; }
  int32_t Columns() const { return col2 - col1 + 1; }
};

struct Value;
using Matrix = std::vector<std::vector<Value>>;

struct Value {
  enum class Kind : uint8_t { kEmpty, kNumber, kText, kBool, kError, kArea, kArray };
  Kind kind = Kind::kEmpty;
  Error error = Error::kNA;
  double number = 0;  // also the boolean
  std::string text;
  Area area;
  std::shared_ptr<const Matrix> array;  // rows of equal length, at least 1x1

  static Value Number(double n) {
    Value v;
    v.kind = Kind::kNumber;
    v.number = n;
    return v;
  }
  static Value Text(std::string_view s) {
    Value v;
    v.kind = Kind::kText;
    v.text = s;
    return v;
  }
  static Value Bool(bool b) {
    Value v;
    v.kind = Kind::kBool;
    v.number = b ? 1 : 0;
    return v;
  }
  static Value Err(Error e) {
    Value v;
    v.kind = Kind::kError;
    v.error = e;
    return v;
  }
  static Value Ref(const Area& a) {
    Value v;
    v.kind = Kind::kArea;
    v.area = a;
    return v;
  }
  static Value Array(Matrix m) {
    Value v;
    v.kind = Kind::kArray;
    v.array = std::make_shared<const Matrix>(std::move(m));
    return v;
  }
  bool IsError() const { return kind == Kind::kError; }
  bool IsNumber() const { return kind == Kind::kNumber; }
  bool IsText() const { return kind == Kind::kText; }
  bool IsBool() const { return kind == Kind::kBool; }
  bool IsEmpty() const { return kind == Kind::kEmpty; }
  bool IsArea() const { return kind == Kind::kArea; }
  bool IsArray() const { return kind == Kind::kArray; }
};

// A number as the application writes it in text: 15 significant digits, point decimal.
std::string NumberText(double n);

}  // namespace acctsort::workbook::formula
