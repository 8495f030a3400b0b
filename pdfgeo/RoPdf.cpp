/*
 * Wraps a host document handle and remembers in owner_ how it has to be given back: closed when
 * open got it from a path, released when the constructor only added a reference. Both constructors
 * resolve their input through pathRecord_ and turn an error text found there into the error
 * message. The destructor and reopen share letGo, and reopen then runs the same open as the path
 * constructor.
 */
#include "pdfgeo/RoPdf.h"

#include "host/Error.h"
#include "pdfgeo/ManagedFileSys.h"
#include "toolkit/files/Path.h"

#include <cstring>
#include <exception>

namespace vantorel::pdflkit {

namespace {

constexpr std::size_t kErrorMessageSize = 256;

} // namespace

RoPdf::RoPdf(const toolkit::String& path) : pathRecord_(path), pathText_(path) { open(); }

RoPdf::RoPdf(host::PDDoc doc) : pathRecord_(doc), document_(doc) {
    // Without the added reference the handle is dropped, so that letGo does not release a
    // reference that was never taken.
    if (!host::guardedRun([&] { host::pdDocAcquire(doc); }))
        document_ = host::PDDoc{};
    fillPathTextFromDocument();
}

RoPdf::~RoPdf() { letGo(); }

bool RoPdf::reopen(const toolkit::String& path) {
    // letGo comes first because open overwrites document_, and the old handle would be lost.
    // Clearing the message makes errorMessage() speak of this attempt only.
    letGo();
    pathRecord_.reset(path);
    errorMessage_.reset();
    pathText_ = path;
    return open();
}

bool RoPdf::open() {
    try {
        host::CallFailure failure;
        host::guardedRun(
            [&] {
                if (!pathRecord_.errorText().isEmpty()) {
                    setErrorMessage(pathRecord_.errorText());
                    // document_ is still null and no host failure is recorded, so open answers
                    // false and the record's own text is kept.
                    return;
                }
                openFileSys_ = &ManagedFileSys::instance();
                document_ = host::pdDocOpen(pathRecord_.path(), openFileSys_);
                owner_ = true;
            },
            &failure);
        if (failure) {
            document_ = host::PDDoc{};
            setErrorMessage(hostErrorText(failure.code));
        }
    } catch (const std::exception&) {
        document_ = host::PDDoc{};
        setErrorMessage("ERROR: Fail to open PDF document.");
        return false;
    }
    return static_cast<bool>(document_);
}

void RoPdf::letGo() {
    if (document_) {
        const host::PDDoc doc = document_;
        const bool owner = owner_;
        host::guardedRun([&] {
            if (owner)
                host::pdDocClose(doc);
            else
                host::pdDocRelease(doc);
        });
    }
    // Cleared even when the host call failed, so that a later letGo does not give the same handle
    // back twice.
    document_ = host::PDDoc{};
    owner_ = false;
}

void RoPdf::fillPathTextFromDocument() {
    host::CallFailure failure;
    const bool done = host::guardedRun(
        [&] {
            if (!pathRecord_.errorText().isEmpty() || !pathRecord_.path())
                return;
            openFileSys_ = pathRecord_.fileSys();
            const std::string display = openFileSys_->displayText(pathRecord_.path());
            pathText_ = toolkit::Path(toolkit::String(display)).text();
        },
        &failure);
    // The record's error text takes precedence over a host failure. A document without a file
    // returns early above and lands in neither branch: its path text stays empty and no message is
    // set.
    if (!pathRecord_.errorText().isEmpty()) {
        setErrorMessage(pathRecord_.errorText());
        pathText_ = toolkit::String();
    } else if (!done) {
        setErrorMessage(hostErrorText(failure.code));
        pathText_ = toolkit::String();
    }
}

void RoPdf::setErrorMessage(const toolkit::String& text) {
    if (!errorMessage_)
        errorMessage_ = std::make_unique<char[]>(kErrorMessageSize);
    // Host texts already fit; anything longer is cut like them.
    std::strncpy(errorMessage_.get(), text.c_str(), kErrorMessageSize - 1);
    // strncpy writes no terminator when the text has 255 bytes or more, so the last byte is set
    // here.
    errorMessage_[kErrorMessageSize - 1] = '\0';
}

// The temporary RoPdf holds its reference until the text has been copied into the result.
toolkit::String documentPath(host::PDDoc doc) { return RoPdf(doc).pathText(); }

} // namespace vantorel::pdflkit
