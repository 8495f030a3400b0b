#include "toolkit/files/TextFile.h"

#include "toolkit/codecs/Codec.h"
#include "toolkit/files/MemFile.h"
#include "toolkit/files/Splitter.h"

namespace vantorel::toolkit {

TextFile::TextFile(const String& path, uint32_t sizeLimit, int32_t encoding, int32_t fallbackEncoding) {
    MemFile file(path, sizeLimit);
    if (!file.data())
        return;
    int32_t chosen = 0;
    if (canDecode(file.data(), file.size(), encoding))
        chosen = encoding;
    else if (canDecode(file.data(), file.size(), fallbackEncoding))
        chosen = fallbackEncoding;
    else
        return;
    valid_ = true;
    if (file.size() == 0)
        return;
    EncodedText utf8(kCodecUtf8, chosen, file.data(), file.size());
    if (utf8.length() > 1)
        text_.assignBytes(utf8.bytes(), unsigned(utf8.length() - 1));
    splitLines();
}

void TextFile::splitLines() {
    Splitter splitter('\n', true, text_);
    String line;
    while (splitter.next(line)) {
        splitter.stripTrailingDelimiter(line);
        String* cell = newStringCell(line);
        if (!cell || !lines_.append(cell)) {
            deleteStringCell(cell);
            break;
        }
    }
}

String TextFile::text() const {
    if (!text_.isEmpty())
        return text_;
    String joined;
    const char* lineEnd = crlf_ ? "\r\n" : "\n";
    for (String* line : lines_) {
        joined += *line;
        joined += lineEnd;
    }
    return joined;
}

} // namespace vantorel::toolkit
