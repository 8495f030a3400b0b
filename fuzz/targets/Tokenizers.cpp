// The two text splitters: TextTokenizer (HTTP header blocks, word lists) and
// the comma-separated field Tokenizer (contacts file, lists of allowed
// values). The first byte chooses the options: bit 0 cleans the fields, bits
// 1-3 a delimiter set for TextTokenizer (set 7 takes the next (bits 4-7)
// bytes as delimiters); the rest is the text.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/TextTokenizer.h"
#include "toolkit/Tokenizer.h"

#include <algorithm>
#include <string>

using namespace vantorel::toolkit;
using vantorel::fuzz::require;

namespace {

const char* const kDelimiterSets[] = {TextTokenizer::kWhiteSpace, ",", ";", "\t", "\r\n", ",;| ", ""};

bool isDelimiter(const std::string& delimiters, char c) {
    return delimiters.find(c) != std::string::npos;
}

// Reads every token twice, with nextToken and with skipToken; they agree, and
// no token is empty or holds a delimiter.
void splitText(const std::string& text, std::string delimiters) {
    if (delimiters.empty())
        delimiters = TextTokenizer::kWhiteSpace;
    TextTokenizer tokenizer(text, delimiters.c_str());
    unsigned tokens = 0;
    std::string token;
    for (;;) {
        const bool more = tokenizer.hasMoreTokens();
        if (!tokenizer.nextToken(token)) {
            require(!more && token.empty(), "hasMoreTokens foretells nextToken");
            break;
        }
        require(more, "hasMoreTokens foretells nextToken");
        require(!token.empty(), "tokens are never empty");
        for (char c : token)
            require(!isDelimiter(delimiters, c), "tokens hold no delimiter");
        ++tokens;
    }
    tokenizer.reset();
    unsigned skipped = 0;
    while (tokenizer.skipToken())
        ++skipped;
    require(skipped == tokens, "skipToken passes over the tokens nextToken reads");

    // Changing the delimiters half-way takes effect from there on.
    tokenizer.reset();
    for (unsigned i = 0; i < tokens / 2; ++i)
        tokenizer.skipToken();
    tokenizer.setDelimiters(",");
    while (tokenizer.nextToken(token))
        require(token.find(',') == std::string::npos, "new delimiters split what follows");
}

void splitFields(const String& text, bool clean) {
    Tokenizer tokenizer(text);
    const unsigned count = tokenizer.count();
    unsigned fields = 0;
    String field;
    while (tokenizer.nextToken(field, clean)) {
        ++fields;
        String raw = field;
        tokenizer.stripTrailingDelimiter(raw);
        Tokenizer::unquoteField(raw);
    }
    require(field.isEmpty(), "the end empties the field");
    require(fields == count, "count() is the number of fields read");
}

} // namespace

VANTOREL_FUZZ_TARGET(Tokenizers) {
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const bool clean = options & 1;
    const unsigned set = (options >> 1) & 7;
    size_t start = 1;
    std::string delimiters;
    if (set < 7) {
        delimiters = kDelimiterSets[set];
    } else {
        const size_t count = std::min<size_t>(options >> 4, size - 1);
        delimiters.assign(reinterpret_cast<const char*>(data) + 1, count);
        delimiters = delimiters.substr(0, delimiters.find('\0'));
        start += count;
    }
    const std::string text(reinterpret_cast<const char*>(data) + start, size - start);
    splitText(text, delimiters);
    splitFields(String(text.data(), unsigned(text.size())), clean);
    return 0;
}
