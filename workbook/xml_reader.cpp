/*
 * Pushes the bytes of one XML part through an expat parser and hands its events to an XmlHandler.
 * Each callback runs inside Guard, which parks a handler's exception in pending_exception_; Check
 * rethrows it once XML_Parse has returned to Feed or Finish. The parser serves a single document,
 * so Finish comes once, after the last Feed.
 */
#include "xml_reader.h"

#include <expat.h>

#include <cstring>
#include <limits>

#include "workbook.h"

namespace acctsort::workbook {

std::string_view LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

const char* FindAttribute(const char** attributes, std::string_view local) {
  for (; attributes[0]; attributes += 2)
    if (LocalName(attributes[0]) == local) return attributes[1];
  return nullptr;
}

// Exceptions must not unwind through expat's C frames: park them and stop the parser.
struct XmlCallbacks {
  template <typename F>
  static void Guard(void* user, F&& f) {
    auto* self = static_cast<XmlReader*>(user);
    // Expat may still deliver a callback after XML_StopParser, such as the end of an empty
    // element. The handler must not run again then, and the first exception must not be
    // overwritten.
    if (self->pending_exception_) return;
    try {
      f(self);
    } catch (...) {
      self->pending_exception_ = std::current_exception();
      XML_StopParser(self->parser_, XML_FALSE);
    }
  }
  static void Start(void* user, const XML_Char* name, const XML_Char** attributes) {
    Guard(user, [&](XmlReader* r) { r->handler_.StartElement(LocalName(name), attributes); });
  }
  static void End(void* user, const XML_Char* name) {
    Guard(user, [&](XmlReader* r) { r->handler_.EndElement(LocalName(name)); });
  }
  static void Text(void* user, const XML_Char* data, int size) {
    Guard(user, [&](XmlReader* r) { r->handler_.Text(data, static_cast<size_t>(size)); });
  }
  static void Doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Guard(user, [](XmlReader* r) { r->Fail("document type declarations are not allowed"); });
  }
};

XmlReader::XmlReader(std::string file, std::string part, XmlHandler& handler)
    : file_(std::move(file)),
      part_(std::move(part)),
      parser_(XML_ParserCreate("UTF-8")),
      handler_(handler) {
  if (!parser_) throw WorkbookError(file_, part_ + ": out of memory");
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, XmlCallbacks::Start, XmlCallbacks::End);
  XML_SetCharacterDataHandler(parser_, XmlCallbacks::Text);
  XML_SetStartDoctypeDeclHandler(parser_, XmlCallbacks::Doctype);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlReader::~XmlReader() {
  XML_ParserFree(parser_);
}

unsigned long XmlReader::Line() const {
  return XML_GetCurrentLineNumber(parser_);
}

void XmlReader::Fail(const std::string& message) const {
  throw WorkbookError(file_, part_ + " line " + std::to_string(Line()) + ": " + message);
}

void XmlReader::Check(int status) {
  // This comes before the status: a stopped parse also returns an error, and expat's "parsing
  // aborted" would hide the real cause.
  if (pending_exception_) std::rethrow_exception(pending_exception_);
  if (status == XML_STATUS_OK) return;
  Fail(XML_ErrorString(XML_GetErrorCode(parser_)));
}

void XmlReader::Feed(const char* data, size_t size) {
  // XML_Parse takes an int length. With a 32-bit int, 2 GiB goes in as pieces of 1073741823,
  // 1073741823 and 2 bytes.
  constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int>::max() / 2);
  while (size > 0) {
    const size_t piece = size < kMax ? size : kMax;
    Check(XML_Parse(parser_, data, static_cast<int>(piece), XML_FALSE));
    data += piece;
    size -= piece;
  }
}

void XmlReader::Finish() {
  // The empty final call makes expat report elements or tokens still open.
  Check(XML_Parse(parser_, "", 0, XML_TRUE));
}

}  // namespace acctsort::workbook
