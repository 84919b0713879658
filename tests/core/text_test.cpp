/*
 * Tests the text reader, the tokenizer and the string helpers. Table-driven cases feed text
 * through two helpers that collect every line or token, so each expected vector pins down the
 * rules for comments, section headers, delimiters and quoting. Lines() marks header lines with a
 * leading '#' so headers and value lines compare in one vector. Both helpers also check that the
 * final false return leaves the output string empty. Separate tests cover a reader that goes on
 * past an empty header, the trim, case and number helpers, and tokenizing into the very string
 * being split.
 */
#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every line ReadLine hands out, with '#' marking section headers.
std::vector<std::string> Lines(const std::string &text) {
  // The reader gets a pointer and a length rather than a C string, so NUL bytes inside the test
  // text reach it.
  CPTextReader reader(text.data(), text.size());
  std::vector<std::string> out;
  std::string line;
  // IsValueLine is asked after each successful read; a header comes back as its bare name, so the
  // '#' tells it apart from a value line with the same text.
  while (reader.ReadLine(line))
    out.push_back(reader.IsValueLine() ? line : "#" + line);
  // Once ReadLine returns false the line must be cleared, not left holding the last value read.
  EXPECT_EQ(line, "");
  return out;
}

// Drains a tokenizer built over the text; delim may be several characters long, and the cases
// treat it as one separator, not a set of characters.
std::vector<std::string> Tokens(const std::string &text, const std::string &delim, bool quoting) {
  CPTokenizer tok(text, delim, quoting);
  std::vector<std::string> out;
  std::string token;
  while (tok.NextToken(token))
    out.push_back(token);
  // Same rule as for the reader: the failing call empties the token.
  EXPECT_EQ(token, "");
  return out;
}

using V = std::vector<std::string>;

// One reader case: a label printed on failure, the raw image, and the expected Lines() output with
// headers already '#'-prefixed.
struct ReaderCase {
  const char *name;
  std::string text;
  V lines;
};

} // namespace

TEST(TextReader, Cases) {
  // Expected rules: a '//' anywhere drops its whole line, a block comment drops every line it
  // touches, an unterminated one drops the rest of the image, CR and blank lines vanish, a NUL
  // splits lines, and only text inside a bracket pair is a header, keeping the spaces inside the
  // brackets while those outside are trimmed.
  const ReaderCase cases[] = {
      {"plain with CRLF and final line without LF", "a = 1\r\nb = 2\r\n\r\nc", {"a = 1", "b = 2", "c"}},
      {"// anywhere discards the whole line", "key = value // note\nurl = http://x\nok", {"ok"}},
      {"complete block comment on a value line", "a /* x */ b\nnext", {"next"}},
      {"block comment over lines", "one\n/* start\ninside\nend */ tail\ntwo", {"one", "two"}},
      {"unterminated block comment", "one\n/* open\ntwo\nthree", {"one"}},
      {"section header with spaces", "   [ My Section ]   \nk=v", {"# My Section ", "k=v"}},
      {"only blank and comment lines", "\n  \n// c\n\t\r\n", {}},
      {"empty image", "", {}},
      {"NUL ends a line", std::string("ab\0cd\n", 6), {"ab", "cd"}},
      {"single bracket is a value", "[\n]\n[x", {"[", "]", "[x"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Lines(c.text), c.lines) << c.name;
}

// An empty header "[]" makes ReadLine return false with an empty line and IsValueLine false, just
// as at the end of the image. A further call still resumes with the next line.
TEST(TextReader, EmptySectionNameEndsLikeTheImageAndLinesAreCounted) {
  std::string text = "first\n[]\nafter\n";
  CPTextReader reader(text.data(), text.size());
  std::string line;
  EXPECT_TRUE(reader.ReadLine(line));
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(reader.IsValueLine());
  EXPECT_TRUE(reader.ReadLine(line)) << "reading goes on after the false";
  EXPECT_EQ(line, "after");
  // Three physical lines were read: "first", "[]" and "after"; the final LF starts no fourth.
  EXPECT_EQ(reader.LineCount(), 3u);
}

// One tokenizer case; quoting switches on double-quote handling, and tokens is the whole expected
// sequence.
struct TokenCase {
  const char *text;
  const char *delim;
  bool quoting;
  V tokens;
};

TEST(Tokenizer, Cases) {
  // The table's rules: empty fields between delimiters are kept, but a trailing delimiter adds
  // none, while a lone ',' gives one empty token. Tokens are trimmed, yet one space between
  // delimiters survives while two vanish. With quoting, quotes group text holding the delimiter, a
  // doubled quote yields one quote, and quoted pieces join their neighbours. A multi-character
  // delimiter matches leftmost, and a partial match stays in the token.
  const TokenCase cases[] = {
      {"a,,b", ",", false, {"a", "", "b"}},
      {"a,b,", ",", false, {"a", "b"}},
      {",", ",", false, {""}},
      {"", ",", false, {}},
      {"   ", ",", false, {}},
      {"  key  =  value  ", "=", false, {"key", "value"}},
      {"a, ,b", ",", false, {"a", " ", "b"}},
      {"a,  ,b", ",", false, {"a", "", "b"}},
      {"\"x,y\",z", ",", true, {"x,y", "z"}},
      {"\"x,y\",z", ",", false, {"\"x", "y\"", "z"}},
      {"\"say \"\"hi\"\"\",2", ",", true, {"say \"hi\"", "2"}},
      {"ab\"c d\"e", ",", true, {"abc de"}},
      {"one::two:three", "::", false, {"one", "two:three"}},
      {"a:b::c", "::", false, {"a:b", "c"}},
      {"x:::y", "::", false, {"x", ":y"}},
      {"tail:", "::", false, {"tail:"}},
      {"a<>b<c<>", "<>", false, {"a", "b<c"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Tokens(c.text, c.delim, c.quoting), c.tokens) << c.text << " split at " << c.delim;
}

TEST(StringHelpers, TrimCaseAndNumberTests) {
  // Trim strips only space, tab, CR and LF from both ends, so the vertical tab and form feed in v
  // stay.
  std::string s = " \t\r\nMixed Case 1\n ";
  Trim(s);
  EXPECT_EQ(s, "Mixed Case 1");
  std::string v = "\v x \f";
  Trim(v);
  EXPECT_EQ(v, "\v x \f") << "only space, tab, CR and LF are whitespace";
  ToLower(s);
  EXPECT_EQ(s, "mixed case 1");
  ToUpper(s);
  EXPECT_EQ(s, "MIXED CASE 1");
  // A byte above 127 must pass through ToLower unchanged while the ASCII letter after it is
  // lowered.
  std::string high = "\xc4Z";
  ToLower(high);
  EXPECT_EQ(high, "\xc4z");

  struct {
    const char *text;
    bool number, integer;
  } cases[] = {{"", true, true},      {"-12", true, true}, {"3.5", true, false},
               {"1e5", false, false}, {"--.", true, false}, {" 1", false, false}};
  for (auto &c : cases) {
    EXPECT_EQ(IsNumber(c.text), c.number) << c.text;
    EXPECT_EQ(IsInteger(c.text), c.integer) << c.text;
  }
}

TEST(Tokenizer, SplittingAStringIntoItselfIsSafe) {
  // The output string is the same string the tokenizer was built from. The expected tokens show
  // the split goes on over the original text even as that string is overwritten.
  std::string line = "  first = second  ";
  CPTokenizer tok(line, "=", false);
  ASSERT_TRUE(tok.NextToken(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(tok.NextToken(line));
  EXPECT_EQ(line, "second");
  EXPECT_FALSE(tok.NextToken(line));
}
