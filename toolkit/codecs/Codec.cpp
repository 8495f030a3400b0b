// The conversion loop and the operations built on it.

#include "toolkit/codecs/Codec.h"
#include "toolkit/codecs/CharConverter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantorel::toolkit {

namespace {

// Private stand-ins for the memory byte streams: a reader over a fixed
// range, and a writer into a malloc'd buffer that starts at 256 bytes and
// grows by half whenever fewer than 8 bytes of room remain.
class ByteSource {
public:
    ByteSource(const void* bytes, size_t n)
        : pos_(static_cast<const unsigned char*>(bytes)), end_(pos_ ? pos_ + n : nullptr) {}

    size_t peek(const unsigned char*& out) const {
        out = pos_;
        return size_t(end_ - pos_);
    }
    void advance(size_t n) { pos_ += std::min(n, size_t(end_ - pos_)); }
    void finish() {}

private:
    const unsigned char* pos_;
    const unsigned char* end_;
};

class ByteSink : NonCopyable {
public:
    ByteSink() : start_(static_cast<unsigned char*>(std::malloc(kInitialSize))), pos_(start_) {
        end_ = start_ ? start_ + kInitialSize : nullptr;
    }
    ~ByteSink() { std::free(start_); }

    size_t room(unsigned char*& out) {
        if (start_ && size_t(end_ - pos_) < kMinRoom)
            grow();
        out = pos_;
        return size_t(end_ - pos_);
    }
    void advance(size_t n) { pos_ += std::min(n, size_t(end_ - pos_)); }
    void finish() {}

    size_t size() const { return size_t(pos_ - start_); }
    // Hands the buffer to the caller (free with std::free).
    unsigned char* release() {
        unsigned char* buffer = start_;
        start_ = pos_ = end_ = nullptr;
        return buffer;
    }

private:
    static constexpr size_t kInitialSize = 256;
    static constexpr size_t kMinRoom = 8;

    void grow() {
        const size_t capacity = size_t(end_ - start_);
        const size_t used = size_t(pos_ - start_);
        const size_t newCapacity = capacity + capacity / 2;
        auto* grown = static_cast<unsigned char*>(std::realloc(start_, newCapacity));
        if (!grown)
            return;
        pos_ = grown + used;
        start_ = grown;
        end_ = grown + newCapacity;
    }

    unsigned char* start_;
    unsigned char* pos_;
    unsigned char* end_;
};

template <class Source>
void skipByteOrderMark(Source& source, const Codec& codec) {
    const unsigned char* data = nullptr;
    const size_t n = source.peek(data);
    if (codec.byteOrderMark && n >= codec.byteOrderMarkSize &&
        std::memcmp(data, codec.byteOrderMark, codec.byteOrderMarkSize) == 0)
        source.advance(codec.byteOrderMarkSize);
}

} // namespace

// The conversion loop, over any source with peek/advance/finish and any sink
// with room/advance/finish.
struct CodecLoop {
    template <class Source, class Sink>
    static unsigned run(Source& source, CodecPair& pair, Sink& sink) {
        pair.converted_ = pair.decodeFailures_ = pair.encodeFailures_ = 0;
        const unsigned char* data = nullptr;
        if (!pair.source_ || !pair.target_) {
            // Nothing can be converted: every input byte is a failure, so the
            // caller never takes the empty result for a clean conversion.
            const size_t n = source.peek(data);
            pair.decodeFailures_ = uint32_t(n);
            source.advance(n);
            sink.finish();
            return pair.failures();
        }
        // Every conversion starts from the initial state of both sets.
        pair.decoder_ = codecs::makeDecoder(*pair.source_->binding);
        pair.encoder_ = codecs::makeEncoder(*pair.target_->binding);

        skipByteOrderMark(source, *pair.source_);
        uint32_t codePoints[codecs::kMaxDecoded];
        for (size_t n = source.peek(data); n > 0; n = source.peek(data)) {
            int count = 0;
            int used = pair.decoder_->decode(data, n, codePoints, count);
            if (used <= 0) {
                // One code unit becomes '?': a whole unit, so that text of
                // 16-bit or 32-bit units stays aligned after a bad unit.
                ++pair.decodeFailures_;
                codePoints[0] = '?';
                count = 1;
                used = int(std::min<size_t>(n, pair.source_->unitSize));
            }
            source.advance(size_t(used));
            encode(pair, codePoints, count, sink);
        }
        encode(pair, codePoints, pair.decoder_->flush(codePoints), sink);
        unsigned char bytes[codecs::kMaxEncoded];
        write(bytes, size_t(pair.encoder_->reset(bytes)), sink);
        source.finish();
        sink.finish();
        return pair.failures();
    }

    template <class Sink>
    static void encode(CodecPair& pair, const uint32_t* codePoints, int count, Sink& sink) {
        unsigned char bytes[codecs::kMaxEncoded];
        for (int i = 0; i < count; ++i) {
            const int length = pair.encoder_->encode(codePoints[i], bytes);
            if (length < 0 || !write(bytes, size_t(length), sink))
                ++pair.encodeFailures_;
            else
                ++pair.converted_;
        }
    }

    // False when the sink could not make room for all of the bytes.
    template <class Sink>
    static bool write(const unsigned char* bytes, size_t n, Sink& sink) {
        while (n > 0) {
            unsigned char* room = nullptr;
            const size_t available = sink.room(room);
            if (available == 0)
                return false;
            const size_t chunk = std::min(n, available);
            std::memcpy(room, bytes, chunk);
            sink.advance(chunk);
            bytes += chunk;
            n -= chunk;
        }
        return true;
    }

    static bool canDecode(const Codec& codec, const void* bytes, size_t n) {
        ByteSource source(bytes, n);
        skipByteOrderMark(source, codec);
        auto decoder = codecs::makeDecoder(*codec.binding);
        uint32_t codePoints[codecs::kMaxDecoded];
        const unsigned char* data = nullptr;
        for (size_t left = source.peek(data); left > 0; left = source.peek(data)) {
            int count = 0;
            const int used = decoder->decode(data, left, codePoints, count);
            if (used <= 0)
                return false;
            source.advance(size_t(used));
        }
        return true;
    }
};

CodecPair::CodecPair(int32_t targetId, int32_t sourceId)
    : target_(findCodec(targetId)), source_(findCodec(sourceId)), targetId_(targetId), sourceId_(sourceId) {}

CodecPair::~CodecPair() = default;

EncodedText::EncodedText(int32_t targetId, int32_t sourceId, const void* bytes, size_t n) {
    CodecPair pair(targetId, sourceId);
    if (pair.target())
        unitSize_ = pair.target()->unitSize;
    ByteSource source(bytes, n);
    ByteSink sink;
    failures_ = CodecLoop::run(source, pair, sink);
    if (!pair.source() || !pair.target())
        return;

    // Drop the zero units the input's own terminator produced; exactly one is
    // added back below.
    size_t length = sink.size();
    unsigned char* buffer = sink.release();
    while (length > unitSize_ &&
           std::all_of(buffer + length - unitSize_, buffer + length, [](unsigned char b) { return b == 0; }))
        length -= unitSize_;
    auto* resized = static_cast<unsigned char*>(std::realloc(buffer, length + unitSize_));
    if (!resized) {
        std::free(buffer);
        return;
    }
    std::memset(resized + length, 0, unitSize_);
    bytes_ = resized;
    length_ = length + unitSize_;
}

EncodedText::EncodedText(int32_t targetId, int32_t sourceId, const char* text)
    : EncodedText(targetId, sourceId, text, text ? std::strlen(text) : 0) {}

EncodedText::~EncodedText() { std::free(bytes_); }

namespace {

// Bytes before the first zero unit of the given size.
size_t lengthBeforeZeroUnit(const unsigned char* text, unsigned unitSize) {
    static const unsigned char zero[4] = {0, 0, 0, 0};
    size_t length = 0;
    while (std::memcmp(text + length, zero, unitSize) != 0)
        length += unitSize;
    return length;
}

} // namespace

String fromEncoding(const void* text, int32_t sourceId) {
    const Codec* codec = findCodec(sourceId);
    if (!text || !codec)
        return String();
    const size_t n = lengthBeforeZeroUnit(static_cast<const unsigned char*>(text), codec->unitSize);
    const EncodedText utf8(kCodecUtf8, sourceId, text, n);
    if (utf8.length() <= 1)
        return String();
    return String(reinterpret_cast<const char*>(utf8.bytes()), unsigned(utf8.length() - 1));
}

bool canDecode(const void* bytes, size_t n, int32_t sourceId) {
    const Codec* codec = findCodec(sourceId);
    if (!codec || codec->binding->kind == codecs::ConverterKind::None)
        return false;
    return n == 0 || CodecLoop::canDecode(*codec, bytes, n);
}

} // namespace vantorel::toolkit
