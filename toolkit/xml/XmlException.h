#pragma once
// Exceptions of the XML writer and reader. Each carries one message; catch
// XmlException and read message() for the text libxml2 or the writer gave.

#include "toolkit/Exception.h"
#include "toolkit/String.h"

namespace vantorel::toolkit {

class XmlException : public common::Exception {
public:
    explicit XmlException(const String& message);
    ~XmlException() override;

    // The message as UTF-8 text.
    virtual const char* message() const noexcept;
    // The message too, so that catch sites of common::Exception, which show
    // what(), show the reason; the default text when the message is empty.
    const char* what() const noexcept override;

private:
    String message_;
};

// libxml2 made no writer or reader.
class XmlInternalError : public XmlException {
public:
    XmlInternalError();
};

// A writer call failed; the message names the operation.
class XmlWriterError : public XmlException {
public:
    explicit XmlWriterError(const char* operation);
};

// libxml2 reported an error while reading.
class XmlParseError : public XmlException {
public:
    explicit XmlParseError(const String& message);
};

// libxml2 reported a validity error while reading. The name is spelled so on
// purpose: callers catch it by this name.
class XmlValiditiyError : public XmlException {
public:
    explicit XmlValiditiyError(const String& message);
};

} // namespace vantorel::toolkit
