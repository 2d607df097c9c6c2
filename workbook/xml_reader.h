// A thin layer over expat: element names without their namespace prefix, text in pieces,
// no DTD at all (so no entity expansion or external entities), and errors that name the
// part and the line.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace acctsort::workbook {

// The name after any "prefix:".
std::string_view LocalName(const char* name);
// The value of the attribute whose local name is `local` (prefixed or not), or nullptr.
const char* FindAttribute(const char** attributes, std::string_view local);

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(std::string_view local, const char** attributes) = 0;
  virtual void EndElement(std::string_view local) = 0;
  virtual void Text(const char* data, size_t size) = 0;
};

class XmlReader {
 public:
  // `file` and `part` name the place in error messages.
  XmlReader(std::string file, std::string part, XmlHandler& handler);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  void Feed(const char* data, size_t size);
  // Ends the document; raises when it is incomplete.
  void Finish();
  // For handlers: raises WorkbookError "PART line N: message".
  [[noreturn]] void Fail(const std::string& message) const;
  unsigned long Line() const;

 private:
  void Check(int status);

  std::string file_;
  std::string part_;
  XML_ParserStruct* parser_;
  XmlHandler& handler_;
  std::exception_ptr pending_exception_;
  friend struct XmlCallbacks;
};

}  // namespace acctsort::workbook
