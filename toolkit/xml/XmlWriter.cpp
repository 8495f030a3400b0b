/*
 * Drives a libxml2 text writer over one of three outputs: callbacks on a file descriptor, a
 * libxml2 memory buffer, or callbacks on the caller's sink. The constructors differ in how they
 * set up that output; afterwards the writing calls go the same way, through writer_ and then
 * check(), which turns a failure into an exception. Text collects in libxml2's buffer first, so a
 * failed write may surface in a later call than the one that supplied the text. Call flush()
 * before destruction, because the destructor reports nothing.
 */
#include "toolkit/xml/XmlWriter.h"

#include "toolkit/xml/LibXml2Setup.h"
#include "toolkit/xml/XmlException.h"

#include <libxml/xmlwriter.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

const xmlChar* xmlText(const String& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// Null for an empty text, so that libxml2 applies its default or leaves the
// item out.
const char* charsOrNull(const String& text) { return text.isEmpty() ? nullptr : text.c_str(); }

// The descriptor travels in the pointer value itself, so the context needs no allocation and must
// not be dereferenced.
int descriptorOf(void* context) { return int(reinterpret_cast<intptr_t>(context)); }

// Output callbacks over a plain file descriptor. libxml2's own file output
// goes through stdio, whose buffer hides a failed write (a full disk) until
// the file is closed, when nobody can be told any more; written straight to
// the descriptor, the failure reaches the call that caused it or flush().
int writeToFile(void* context, const char* bytes, int length) {
    int done = 0;
    // write() may take fewer bytes than asked, for example 4000 of 10000; the loop then goes on
    // from the first byte not yet written.
    while (done < length) {
        ssize_t written = write(descriptorOf(context), bytes + done, size_t(length - done));
        // A signal arrived before anything was written, so the same part is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as a failure too, since otherwise the loop could spin without
        // progress.
        if (written <= 0)
            return -1;
        done += int(written);
    }
    return length;
}

int closeFile(void* context) { return close(descriptorOf(context)) == 0 ? 0 : -1; }

_xmlTextWriter* newFileWriter(const char* path) {
    // O_CLOEXEC keeps the descriptor out of programs the process starts; the umask narrows the
    // 0666 mode.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    void* context = reinterpret_cast<void*>(intptr_t(fd));
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(&writeToFile, &closeFile, context, nullptr);
    if (!out) {
        close(fd);
        return nullptr;
    }
    // From here the descriptor is closed through the buffer's closeFile callback, so the failure
    // path below does not call close(fd) itself.
    _xmlTextWriter* writer = xmlNewTextWriter(out);
    if (!writer)
        xmlOutputBufferClose(out);
    return writer;
}

int writeToSink(void* context, const char* bytes, int length) {
    if (length <= 0)
        return 0;
    // libxml2 expects the number of bytes taken or -1, so the sink's yes or no is turned into
    // that.
    return static_cast<IXmlSink*>(context)->write(bytes, size_t(length)) ? length : -1;
}

} // namespace

XmlWriter::XmlWriter(const String& path) {
    xmlsetup::ensureInitialised();
    writer_ = newFileWriter(path.c_str());
    if (!writer_)
        throw XmlInternalError();
}

XmlWriter::XmlWriter() {
    xmlsetup::ensureInitialised();
    buffer_ = xmlBufferCreate();
    if (buffer_)
        writer_ = xmlNewTextWriterMemory(buffer_, 0);
    // Covers a missing buffer as well as a missing writer, as writer_ starts out null. The
    // destructor does not run for a constructor that throws, so the buffer has to be freed here.
    if (!writer_) {
        if (buffer_)
            xmlBufferFree(buffer_);
        throw XmlInternalError();
    }
}

XmlWriter::XmlWriter(IXmlSink& sink) {
    xmlsetup::ensureInitialised();
    // No close callback: the sink belongs to the caller.
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(&writeToSink, nullptr, &sink, nullptr);
    if (out) {
        writer_ = xmlNewTextWriter(out);
        if (!writer_)
            xmlOutputBufferClose(out);
    }
    if (!writer_)
        throw XmlInternalError();
}

XmlWriter::~XmlWriter() {
    // The writer goes first: freeing it can still push pending output into buffer_, which must
    // exist until then.
    xmlFreeTextWriter(writer_);
    if (buffer_)
        xmlBufferFree(buffer_);
}

int XmlWriter::check(int result, const char* operation) {
    // Other results are byte counts, and 0 is a normal one when the output is still buffered.
    if (result == -1)
        throw XmlWriterError(operation);
    return result;
}

void XmlWriter::startDocument(const String& version, const String& encoding, const String& standalone) {
    check(xmlTextWriterStartDocument(writer_, charsOrNull(version), charsOrNull(encoding), charsOrNull(standalone)),
          "vantorel::toolkit::XmlWriter::startDocument");
}

void XmlWriter::startElement(const String& name) {
    check(xmlTextWriterStartElement(writer_, xmlText(name)), "vantorel::toolkit::XmlWriter::startElement");
}

void XmlWriter::writeAttribute(const String& name, const String& value) {
    check(xmlTextWriterWriteAttribute(writer_, xmlText(name), xmlText(value)),
          "vantorel::toolkit::XmlWriter::writeAttribute");
}

void XmlWriter::writeElement(const String& name, const String& text) {
    check(xmlTextWriterWriteElement(writer_, xmlText(name), xmlText(text)),
          "vantorel::toolkit::XmlWriter::writeElement");
}

void XmlWriter::writeRaw(const String& text) {
    check(xmlTextWriterWriteRaw(writer_, xmlText(text)), "vantorel::toolkit::XmlWriter::writeRaw");
}

void XmlWriter::endElement() {
    check(xmlTextWriterEndElement(writer_), "vantorel::toolkit::XmlWriter::endElement");
}

void XmlWriter::flush() {
    check(xmlTextWriterFlush(writer_), "vantorel::toolkit::XmlWriter::flush");
}

const char* XmlWriter::bytes() const {
    // The pointer leads into the writer's own buffer, so later writes may invalidate it and
    // destruction does.
    return buffer_ ? reinterpret_cast<const char*>(xmlBufferContent(buffer_)) : nullptr;
}

unsigned XmlWriter::length() const { return buffer_ ? unsigned(xmlBufferLength(buffer_)) : 0; }

} // namespace vantorel::toolkit
