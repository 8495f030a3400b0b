#include "toolkit/TextTokenizer.h"
#include "toolkit/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantorel::toolkit;

namespace {

using Texts = std::vector<std::string>;

Texts rawFields(const char* text) {
    Tokenizer tokenizer(text);
    Texts fields;
    String field;
    while (tokenizer.next(field))
        fields.push_back(field.c_str());
    EXPECT_TRUE(field.isEmpty());
    return fields;
}

Texts cleanFields(const char* text) {
    Tokenizer tokenizer(text);
    Texts fields;
    String field("left over");
    while (tokenizer.nextToken(field, true))
        fields.push_back(field.c_str());
    EXPECT_TRUE(field.isEmpty());
    EXPECT_FALSE(tokenizer.nextToken(field, true));
    return fields;
}

struct CsvCase {
    const char* text;
    Texts raw;
    Texts clean;
};

TEST(Tokenizer, FieldsCountsAndCleaning) {
    const CsvCase cases[] = {
        {"a,\"b,c\",d", {"a,", "\"b,c\",", "d"}, {"a", "b,c", "d"}},
        {"a,b,", {"a,", "b,"}, {"a", "b"}},
        {"", {}, {}},
        {",", {","}, {""}},
        {"a,,b", {"a,", ",", "b"}, {"a", "", "b"}},
        {" 'x, y' ,  z ", {" 'x, y' ,", "  z "}, {"x, y", "z"}},
        {"\"say \"\"hi\"\"\",x", {"\"say \"\"hi\"\"\",", "x"}, {"say \"hi\"", "x"}},
        // A quote after a backslash does not close; the escape is resolved.
        {"\"a\\\",b\",c", {"\"a\\\",b\",", "c"}, {"a\",b", "c"}},
        // A single quote inside double quotes is plain text, and vice versa.
        {"\"it's, ok\",'a \"b, c'", {"\"it's, ok\",", "'a \"b, c'"}, {"it's, ok", "a \"b, c"}},
        // An unclosed quote runs to the end; a field is unquoted only when
        // both ends carry the same quote.
        {"a,\"b,c", {"a,", "\"b,c"}, {"a", "\"b,c"}},
        {"\xc3\xa9,\"\xc3\xbc,\xc3\x9f\"", {"\xc3\xa9,", "\"\xc3\xbc,\xc3\x9f\""}, {"\xc3\xa9", "\xc3\xbc,\xc3\x9f"}},
        // Outside quotes a backslash stays as it is.
        {"a\\tb", {"a\\tb"}, {"a\\tb"}},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rawFields(c.text), c.raw);
        EXPECT_EQ(cleanFields(c.text), c.clean);
        EXPECT_EQ(Tokenizer(c.text).count(), c.raw.size());
    }
}

TEST(Tokenizer, CountDoesNotDependOnPosition) {
    Tokenizer tokenizer("a,b,c");
    String field;
    ASSERT_TRUE(tokenizer.nextToken(field, false));
    EXPECT_EQ(field, "a,");
    EXPECT_EQ(tokenizer.count(), 3u);
    ASSERT_TRUE(tokenizer.nextToken(field, true));
    EXPECT_EQ(field, "b");
}

TEST(Tokenizer, StripAndUnquoteOnTheirOwn) {
    Tokenizer tokenizer("");
    String field("a,,");
    tokenizer.stripTrailingDelimiter(field);
    EXPECT_EQ(field, "a,");
    field = "";
    tokenizer.stripTrailingDelimiter(field);
    EXPECT_EQ(field, "");

    const std::pair<const char*, const char*> unquoted[] = {
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"'it''s'", "it's"},
        {"''", ""},
        {"\"\"\"\"", "\""},
        {"\"a\\tb\"", "a\tb"},
        {"\"", "\""},
        {"\"a'", "\"a'"},
        {"a\"", "a\""},
        {"plain", "plain"},
    };
    for (const auto& [text, expected] : unquoted) {
        String s(text);
        Tokenizer::unquoteField(s);
        EXPECT_EQ(s, expected) << text;
    }
}

Texts tokens(TextTokenizer& tokenizer) {
    Texts result;
    std::string token = "left over";
    while (tokenizer.nextToken(token))
        result.push_back(token);
    EXPECT_EQ(token, "");
    return result;
}

Texts tokens(const std::string& text, const char* delimiters) {
    TextTokenizer tokenizer(text, delimiters);
    return tokens(tokenizer);
}

TEST(TextTokenizer, DelimiterSets) {
    const Texts abc{"a", "b", "c"};
    const std::string spaced = "  a \t b\n\n\r\v\fc  ";
    EXPECT_EQ(tokens(spaced, TextTokenizer::kWhiteSpace), abc);
    EXPECT_EQ(tokens(spaced, nullptr), abc);
    EXPECT_EQ(tokens(spaced, ""), abc);
    EXPECT_EQ(tokens(spaced, "\f\v\r\n\t "), abc);
    TextTokenizer byDefault(spaced);
    EXPECT_EQ(tokens(byDefault), abc);

    EXPECT_EQ(tokens(";;a b;c;;", ";"), (Texts{"a b", "c"}));
    EXPECT_EQ(tokens("a,;b ;c,", ",;"), (Texts{"a", "b ", "c"}));
    EXPECT_EQ(tokens("", ";"), Texts{});
    EXPECT_EQ(tokens(";;;", ";"), Texts{});
}

TEST(TextTokenizer, HeaderBlockLines) {
    const std::string block = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\nX-Empty:\r\n  folded value\r\n";
    EXPECT_EQ(tokens(block, "\n\r\f"),
              (Texts{"HTTP/1.1 200 OK", "Content-Type: text/html", "X-Empty:", "  folded value"}));
}

TEST(TextTokenizer, SkipMoreResetAndNewDelimiters) {
    TextTokenizer tokenizer("one two;three four  ");
    EXPECT_TRUE(tokenizer.hasMoreTokens());
    EXPECT_TRUE(tokenizer.skipToken());
    std::string token;
    tokenizer.setDelimiters(";");
    ASSERT_TRUE(tokenizer.nextToken(token));
    EXPECT_EQ(token, " two");
    tokenizer.setDelimiters(" ");
    ASSERT_TRUE(tokenizer.nextToken(token));
    EXPECT_EQ(token, ";three"); // the ';' was no delimiter any more
    EXPECT_TRUE(tokenizer.skipToken());
    EXPECT_FALSE(tokenizer.hasMoreTokens());
    EXPECT_FALSE(tokenizer.skipToken());
    EXPECT_FALSE(tokenizer.nextToken(token));

    tokenizer.reset();
    EXPECT_TRUE(tokenizer.hasMoreTokens());
    ASSERT_TRUE(tokenizer.nextToken(token));
    EXPECT_EQ(token, "one");
}

} // namespace
