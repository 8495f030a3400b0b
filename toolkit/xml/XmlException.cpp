/*
 * Stores every exception's text in the base class, so derived types only choose the wording they
 * pass up.
 */
#include "toolkit/xml/XmlException.h"

namespace vantorel::toolkit {

XmlException::XmlException(const String& message) : message_(message) {}

XmlException::~XmlException() = default;

const char* XmlException::message() const noexcept { return message_.c_str(); }

const char* XmlException::what() const noexcept {
    // Only what() falls back on an empty message; message() has no such default.
    return message_.isEmpty() ? common::Exception::what() : message_.c_str();
}

XmlInternalError::XmlInternalError() : XmlException("Cannot instantiate underlying libxml2 structure") {}

// Wrapping the literal in String makes + join text, since two char pointers cannot be added.
XmlWriterError::XmlWriterError(const char* operation) : XmlException(String("Failed in ") + operation) {}

XmlParseError::XmlParseError(const String& message) : XmlException(message) {}

XmlValiditiyError::XmlValiditiyError(const String& message) : XmlException(message) {}

} // namespace vantorel::toolkit
