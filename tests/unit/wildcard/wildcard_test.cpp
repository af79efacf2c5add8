#include "url/wildcard.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    const char* pattern;
    const char* text;
    bool matches;
};

constexpr Case cases[] = {
    // Literal text: whole string, case-sensitive.
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "main2", false},
    {"main", "mai", false},
    {"", "", true},
    {"", "a", false},
    // '*' takes any run, '/' included, and may be empty.
    {"*", "", true},
    {"*", "anything/at/all", true},
    {"https://*", "https://vorlan.app/a/b?c#d", true},
    {"https://*", "http://vorlan.app/", false},
    {"a*b*c", "abc", true},
    {"a*b*c", "a-x-b-y-c", true},
    {"a*b*c", "a-x-b-y-c-", false},
    {"*.txt", "dir/file.txt", true},
    {"**", "x", true},
    {"a*", "b", false},
    // '?' is exactly one character.
    {"?", "", false},
    {"?", "x", true},
    {"m?in", "main", true},
    {"m?in", "min", false},
    {"??", "/a", true},
    // Classes, ranges and '!' negation.
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[a-z]x", "qx", true},
    {"[a-z]x", "Qx", false},
    {"[!a-z]", "Q", true},
    {"[!a-z]", "q", false},
    {"[]]", "]", true},
    {"[!]]", "]", false},
    {"[!]]", "a", true},
    {"[a-]", "-", true},
    {"win[0-9][0-9]", "win42", true},
    {"win[0-9][0-9]", "win4x", false},
    {"*[0-9]", "label7", true},
    {"*[0-9]", "label", false},
    // An unclosed '[' is an ordinary character.
    {"[abc", "[abc", true},
    {"[abc", "a", false},
    // Byte-wise: a multi-byte character is several '?'.
    {"?", "\xC3\xA9", false},
    {"??", "\xC3\xA9", true},
    // The granted entries of the opener.
    {"mailto:*", "mailto:someone@example.com", true},
    {"mailto:*", "MAILTO:someone@example.com", false},
    {"tel:*", "tel:+123", true},
};

TEST(Wildcard, CaseTable) {
    for (const Case& c : cases) {
        EXPECT_EQ(frond::url::wildcard_match(c.pattern, c.text), c.matches)
            << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
    }
}

// Stars with a near miss at the end would take exponential time in a naive backtracking matcher;
// this one finishes at once (a regression shows as a hang, not as a timing assertion).
TEST(Wildcard, ManyStarsNearMiss) {
    const std::string pattern = std::string(30, '*').append("a*").append(30, 'a').append("b");
    const std::string text(2000, 'a');
    EXPECT_FALSE(frond::url::wildcard_match(pattern, text));
    EXPECT_TRUE(frond::url::wildcard_match(pattern, text + "b"));
}

} // namespace
