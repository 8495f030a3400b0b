// The conversion loop and the operations built on it.

#include "toolkit/codecs/Codec.h"
#include "toolkit/codecs/CharConverter.h"
#include "toolkit/UtfSeq.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantorel::toolkit {

namespace {

void skipByteOrderMark(BufferedByteServer& source, const Codec& codec) {
    const uint8_t* data = nullptr;
    const size_t n = source.peek(data);
    if (codec.byteOrderMark && n >= codec.byteOrderMarkSize &&
        std::memcmp(data, codec.byteOrderMark, codec.byteOrderMarkSize) == 0)
        source.advance(codec.byteOrderMarkSize);
}

} // namespace

// The conversion loop and the decoding test.
struct CodecLoop {
    static unsigned run(BufferedByteServer& source, CodecPair& pair, BufferedByteStore& sink) {
        pair.converted_ = pair.decodeFailures_ = pair.encodeFailures_ = 0;
        const uint8_t* data = nullptr;
        if (!pair.source_ || !pair.target_) {
            // Nothing can be converted: every input byte is a failure, so the
            // caller never takes the empty result for a clean conversion.
            const size_t n = source.peek(data);
            pair.decodeFailures_ = uint32_t(n);
            source.advance(n);
            sink.finish();
            return pair.failures();
        }
        // Every conversion starts from the initial state of both sets: the
        // pair's converters are restarted, or made anew when they cannot be.
        if (!pair.decoder_ || !pair.decoder_->restart())
            pair.decoder_ = codecs::makeDecoder(*pair.source_->binding);
        if (!pair.encoder_ || !pair.encoder_->restart())
            pair.encoder_ = codecs::makeEncoder(*pair.target_->binding);
        if (!pair.run_)
            pair.run_.reset(new uint32_t[codecs::kRunRoom]);
        uint32_t* const run = pair.run_.get();

        skipByteOrderMark(source, *pair.source_);
        // Room for a failed step's released characters and its '?'.
        uint32_t codePoints[codecs::kMaxDecoded + 1];
        for (size_t n = source.peek(data); n > 0; n = source.peek(data)) {
            size_t runCount = 0;
            const size_t runBytes = pair.decoder_->decodeRun(data, n, run, runCount);
            if (runBytes > 0 || runCount > 0) {
                source.advance(runBytes);
                encode(pair, run, int(runCount), sink);
                continue;
            }
            int count = 0;
            int used = pair.decoder_->decode(data, n, codePoints, count);
            if (used <= 0) {
                // One code unit becomes '?': a whole unit, so that text of
                // 16-bit or 32-bit units stays aligned after a bad unit.
                ++pair.decodeFailures_;
                codePoints[count++] = '?';
                used = int(std::min<size_t>(n, pair.source_->unitSize));
            }
            source.advance(size_t(used));
            encode(pair, codePoints, count, sink);
        }
        encode(pair, codePoints, pair.decoder_->flush(codePoints), sink);
        unsigned char bytes[codecs::kMaxEncoded];
        const size_t resetBytes = size_t(pair.encoder_->reset(bytes));
        write(bytes, resetBytes, sink);
        source.finish();
        sink.finish();
        return pair.failures();
    }

    // Runs of characters are encoded straight into the sink's room; a
    // character that fails, or does not fit whole in the room left, takes
    // a step of its own through encodeEach.
    static void encode(CodecPair& pair, const uint32_t* codePoints, int count, BufferedByteStore& sink) {
        if (!pair.encoder_->encodesRuns()) {
            encodeEach(pair, codePoints, count, sink);
            return;
        }
        size_t i = 0;
        while (i < size_t(count)) {
            uint8_t* room = nullptr;
            const size_t available = sink.room(room);
            size_t length = 0;
            const size_t done =
                available == 0 ? 0 : pair.encoder_->encodeRun(codePoints + i, size_t(count) - i, room, available, length);
            if (done > 0) {
                sink.advance(length);
                pair.converted_ += uint32_t(done);
                i += done;
                continue;
            }
            encodeEach(pair, codePoints + i, 1, sink);
            ++i;
        }
    }

    // The characters' bytes gather in a batch that goes to the sink at
    // once; where each character ends in the batch tells which of them the
    // sink took in full.
    static void encodeEach(CodecPair& pair, const uint32_t* codePoints, int count, BufferedByteStore& sink) {
        constexpr size_t kBatchBytes = 4096;
        unsigned char batch[kBatchBytes];
        uint16_t ends[kBatchBytes / 4];
        size_t used = 0;
        size_t characters = 0;
        for (int i = 0; i < count; ++i) {
            if (kBatchBytes - used < size_t(codecs::kMaxEncoded) || characters == sizeof ends / sizeof ends[0]) {
                writeBatch(pair, batch, ends, characters, sink);
                used = characters = 0;
            }
            const int length = pair.encoder_->encode(codePoints[i], batch + used);
            if (length < 0) {
                ++pair.encodeFailures_;
                continue;
            }
            used += size_t(length);
            ends[characters++] = uint16_t(used);
        }
        writeBatch(pair, batch, ends, characters, sink);
    }

    static void writeBatch(CodecPair& pair, const unsigned char* batch, const uint16_t* ends, size_t characters,
                           BufferedByteStore& sink) {
        if (characters == 0)
            return;
        const size_t written = write(batch, ends[characters - 1], sink);
        for (size_t i = 0; i < characters; ++i)
            ++(ends[i] <= written ? pair.converted_ : pair.encodeFailures_);
    }

    // The bytes the sink made room for (all n unless it ran out).
    static size_t write(const unsigned char* bytes, size_t n, BufferedByteStore& sink) {
        size_t written = 0;
        while (written < n) {
            uint8_t* room = nullptr;
            const size_t available = sink.room(room);
            if (available == 0)
                break;
            const size_t chunk = std::min(n - written, available);
            std::memcpy(room, bytes + written, chunk);
            sink.advance(chunk);
            written += chunk;
        }
        return written;
    }

    static bool canDecode(const Codec& codec, const void* bytes, size_t n) {
        MemByteServer source(bytes, n);
        skipByteOrderMark(source, codec);
        auto decoder = codecs::makeDecoder(*codec.binding);
        uint32_t codePoints[codecs::kMaxDecoded];
        const uint8_t* data = nullptr;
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

unsigned convertText(BufferedByteServer& source, CodecPair& pair, BufferedByteStore& sink) {
    return CodecLoop::run(source, pair, sink);
}

namespace {

// The sink of an EncodedText: one buffer sized for the likely result that
// doubles when full, and passes to the EncodedText without a copy. (A sink
// that starts small would copy a long result many times over.)
class ResultStore final : public BufferedByteStore {
public:
    static constexpr size_t kMinimumRoom = 8;

    explicit ResultStore(size_t expected) : capacity_(std::max<size_t>(expected, 64)) {
        buffer_ = static_cast<uint8_t*>(std::malloc(capacity_));
        if (!buffer_)
            capacity_ = 0;
    }
    ResultStore(const ResultStore&) = delete;
    ResultStore& operator=(const ResultStore&) = delete;
    ~ResultStore() override { std::free(buffer_); }

    void advance(size_t n) override { size_ += std::min(n, capacity_ - size_); }
    void finish() override {}
    size_t room(uint8_t*& space) override {
        if (buffer_ && capacity_ - size_ < kMinimumRoom) {
            auto* grown = static_cast<uint8_t*>(std::realloc(buffer_, 2 * capacity_));
            if (grown) {
                buffer_ = grown;
                capacity_ *= 2;
            }
        }
        space = buffer_ + size_;
        return capacity_ - size_;
    }

    const uint8_t* data() const { return buffer_; }
    size_t size() const { return size_; }
    // The buffer, now the caller's (std::free), with room for extra bytes
    // after the committed ones; null when that room cannot be made.
    uint8_t* take(size_t extra) {
        if (capacity_ - size_ < extra) {
            auto* grown = static_cast<uint8_t*>(std::realloc(buffer_, size_ + extra));
            if (!grown)
                return nullptr;
            buffer_ = grown;
        }
        uint8_t* taken = buffer_;
        buffer_ = nullptr;
        capacity_ = size_ = 0;
        return taken;
    }

private:
    uint8_t* buffer_ = nullptr;
    size_t capacity_;
    size_t size_ = 0;
};

// The sink of a TextConverter: the converter's buffer, grown by doubling
// and kept for the next text.
class VectorStore final : public BufferedByteStore {
public:
    static constexpr size_t kMinimumRoom = 8;

    VectorStore(std::vector<unsigned char>& buffer, size_t expected) : buffer_(buffer) {
        if (buffer_.size() < expected)
            buffer_.resize(std::max<size_t>(expected, 64));
    }

    void advance(size_t n) override { size_ += std::min(n, buffer_.size() - size_); }
    void finish() override {}
    size_t room(uint8_t*& space) override {
        if (buffer_.size() - size_ < kMinimumRoom)
            buffer_.resize(2 * buffer_.size());
        space = buffer_.data() + size_;
        return buffer_.size() - size_;
    }
    size_t size() const { return size_; }

private:
    std::vector<unsigned char>& buffer_;
    size_t size_ = 0;
};

// The length of converted text without the zero units the input's own
// terminator produced, one unit kept at least (the caller adds exactly one
// terminating unit).
size_t lengthBeforeTrailingZeroUnits(const uint8_t* converted, size_t length, unsigned unitSize) {
    while (length > unitSize &&
           std::all_of(converted + length - unitSize, converted + length, [](uint8_t b) { return b == 0; }))
        length -= unitSize;
    return length;
}

// Most text grows by less than half on its way to another set.
size_t expectedConvertedSize(size_t n) { return n + n / 2 + 16; }

} // namespace

TextConverter::TextConverter(int32_t targetId, int32_t sourceId) : pair_(targetId, sourceId) {}

TextConverter::~TextConverter() = default;

unsigned TextConverter::convert(const void* bytes, size_t n) {
    length_ = 0;
    MemByteServer source(bytes, n);
    VectorStore sink(buffer_, expectedConvertedSize(n));
    const unsigned failures = convertText(source, pair_, sink);
    if (!pair_.source() || !pair_.target())
        return failures;
    const unsigned unitSize = pair_.target()->unitSize;
    const size_t length = lengthBeforeTrailingZeroUnits(buffer_.data(), sink.size(), unitSize);
    if (buffer_.size() < length + unitSize)
        buffer_.resize(length + unitSize);
    std::fill_n(buffer_.begin() + std::ptrdiff_t(length), unitSize, 0);
    length_ = length + unitSize;
    return failures;
}

EncodedText::EncodedText(int32_t targetId, int32_t sourceId, const void* bytes, size_t n) {
    CodecPair pair(targetId, sourceId);
    if (pair.target())
        unitSize_ = pair.target()->unitSize;
    MemByteServer source(bytes, n);
    ResultStore sink(expectedConvertedSize(n));
    failures_ = convertText(source, pair, sink);
    if (!pair.source() || !pair.target())
        return;

    const size_t length = lengthBeforeTrailingZeroUnits(sink.data(), sink.size(), unitSize_);
    bytes_ = sink.take(unitSize_);
    if (!bytes_)
        return;
    std::memset(bytes_ + length, 0, unitSize_);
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

std::string encodeFromUtf8(const std::string& utf8, int32_t targetId, unsigned* failures) {
    if (failures)
        *failures = 0;
    if (targetId == kCodecUtf8 || utf8.empty())
        return utf8;
    const EncodedText encoded(targetId, kCodecUtf8, utf8.c_str());
    if (failures)
        *failures = encoded.failures();
    if (!encoded.bytes() || encoded.length() < encoded.unitSize())
        return std::string();
    return std::string(reinterpret_cast<const char*>(encoded.bytes()), encoded.length() - encoded.unitSize());
}

std::string encodeFromUtf8Within(const std::string& utf8, int32_t targetId, size_t maxBytes) {
    if (targetId == kCodecUtf8)
        return utf8.substr(0, utf8::cutLength(utf8.data(), utf8.size(), maxBytes));
    // Every character takes at least one byte in any set and at most four
    // in UTF-8, so more than four times the limit never fits. A set may take
    // more bytes than UTF-8 for a character: characters are dropped from the
    // end until the encoding fits.
    std::string source = utf8.substr(0, utf8::cutLength(utf8.data(), utf8.size(), maxBytes * 4));
    std::string encoded = encodeFromUtf8(source, targetId);
    while (encoded.size() > maxBytes && !source.empty()) {
        source.resize(utf8::cutLength(source.data(), source.size(), source.size() - 1));
        encoded = encodeFromUtf8(source, targetId);
    }
    return encoded;
}

} // namespace vantorel::toolkit
