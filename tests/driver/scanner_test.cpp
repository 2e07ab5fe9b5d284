#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/input_c_scanner.h"
#include "input_c_parser.hpp"

namespace
{

struct Token {
    int Code;
    std::string Text; // identifier text, or the number printed back
};

// Scans a whole text and returns its tokens (without the final 0) together with what was echoed.
struct Scan {
    std::vector<Token> Tokens;
    std::string Echo;
    int Lines = 0;
    std::vector<yy_InputCParser_stype> Values;
};

Scan ScanText(const std::string& text)
{
    std::istringstream in(text);
    std::ostringstream echo;
    Oxlume::InputCScanner scanner(&in, &echo);
    Scan result;
    for (;;) {
        yy_InputCParser_stype value;
        const int code = scanner.yylex(value);
        if (code == 0)
            break;
        Token t{code, ""};
        if (code == TOK_IDENTIFIER)
            t.Text = value.Text;
        else if (code == TOK_INTEGER)
            t.Text = std::to_string(value.Integer);
        else if (code == TOK_REAL) {
            std::ostringstream s;
            s << value.Real;
            t.Text = s.str();
        } else if (code == TOK_DOUBLE_VARIABLE)
            t.Text = value.DoubleVariable->Name() + "#" + std::to_string(value.DoubleVariable->Key());
        else if (code == TOK_VECTOR_VARIABLE)
            t.Text = value.VectorVariable->Name() + "#" + std::to_string(value.VectorVariable->Key());
        result.Tokens.push_back(t);
        result.Values.push_back(value);
    }
    // End of input is reported again on every further call.
    yy_InputCParser_stype value;
    EXPECT_EQ(0, scanner.yylex(value));
    result.Echo = echo.str();
    result.Lines = scanner.LineNumber;
    return result;
}

std::vector<int> Codes(const Scan& s)
{
    std::vector<int> codes;
    for (const Token& t : s.Tokens)
        codes.push_back(t.Code);
    return codes;
}

TEST(InputScanner, KeywordsIdentifiersAndNumbers)
{
    struct Case {
        const char* Input;
        std::vector<int> Codes;
        std::vector<std::string> Texts;
    };
    const Case cases[] = {
        {"VE", {TOK_VE}, {""}},
        {"ve", {TOK_IDENTIFIER}, {"ve"}},
        {"VE1", {TOK_IDENTIFIER}, {"VE1"}},
        {"Ex2", {TOK_IDENTIFIER}, {"Ex2"}},
        {"123", {TOK_INTEGER}, {"123"}},
        {"007", {TOK_INTEGER}, {"7"}},
        {"1st", {TOK_IDENTIFIER}, {"1st"}},
        {"10pr", {TOK_IDENTIFIER}, {"10pr"}},
        {"2.", {TOK_REAL}, {"2"}},
        {"2.25", {TOK_REAL}, {"2.25"}},
        {".5", {'.', TOK_INTEGER}, {"", "5"}},
        {"1.5e3", {TOK_REAL, TOK_IDENTIFIER}, {"1.5", "e3"}},
        {"-5", {'-', TOK_INTEGER}, {"", "5"}},
        {"== != <= >= < > =", {TOK_EQ, TOK_NE, TOK_LE, TOK_GE, '<', '>', '='}, {"", "", "", "", "", "", ""}},
        {"( ) [ ] { } , . : ; +", {'(', ')', '[', ']', '{', '}', ',', '.', ':', ';', '+'},
         {"", "", "", "", "", "", "", "", "", "", ""}},
        {"NODES Node No PES PEP TransientLoop AlphaLoop",
         {TOK_NODES, TOK_Node, TOK_No, TOK_PES, TOK_PEP, TOK_TransientLoop, TOK_AlphaLoop},
         {"", "", "", "", "", "", ""}},
        {"FREQUENCY TIME", {TOK_DOUBLE_VARIABLE, TOK_DOUBLE_VARIABLE}, {"w#4407", "T#2"}},
        {"J SINUSOIDAL_VOLUME_CURRENT E", {TOK_VECTOR_VARIABLE, TOK_VECTOR_VARIABLE, TOK_VECTOR_VARIABLE},
         {"J#7500", "J#4410", "E#4491"}},
        {"JOULE_HEATING cEx", {TOK_IDENTIFIER, TOK_IDENTIFIER}, {"JOULE_HEATING", "cEx"}},
        {"CreateSolutionStep CreateTimeStep LinearSolver", {TOK_CreateSolutionStep, TOK_CreateTimeStep,
                                                              TOK_LinearSolver}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Input);
        const Scan s = ScanText(c.Input);
        ASSERT_EQ(c.Codes, Codes(s));
        for (std::size_t i = 0; i < c.Texts.size(); ++i) {
            if (!c.Texts[i].empty()) {
                EXPECT_EQ(c.Texts[i], s.Tokens[i].Text);
            }
        }
        EXPECT_EQ("", s.Echo);
    }
}

TEST(InputScanner, TokenCodesAreFixed)
{
    EXPECT_EQ(258, TOK_INTEGER);
    EXPECT_EQ(262, TOK_VECTOR_VARIABLE);
    EXPECT_EQ(266, TOK_NODES);
    EXPECT_EQ(298, TOK_CE);
    EXPECT_EQ(302, TOK_Fix);
    EXPECT_EQ(306, TOK_for);
    EXPECT_EQ(317, TOK_EQ);
    EXPECT_EQ(320, TOK_GE);
    EXPECT_EQ(322, TOK_CreateTimeStep);
}

TEST(InputScanner, UnknownCharactersAreEchoedAndSkipped)
{
    const Scan star = ScanText("a*b/c");
    EXPECT_EQ((std::vector<int>{TOK_IDENTIFIER, TOK_IDENTIFIER, TOK_IDENTIFIER}), Codes(star));
    EXPECT_EQ("*/", star.Echo);

    const Scan quoted = ScanText("\"name\"");
    ASSERT_EQ(1u, quoted.Tokens.size());
    EXPECT_EQ("name", quoted.Tokens[0].Text);
    EXPECT_EQ("\"\"", quoted.Echo);

    const Scan bang = ScanText("! =");
    EXPECT_EQ((std::vector<int>{'='}), Codes(bang));
    EXPECT_EQ("!", bang.Echo);

    const Scan cr = ScanText("a\r\nb");
    EXPECT_EQ("\r", cr.Echo);
    EXPECT_EQ(2, cr.Lines);

}

// A NUL byte is no character of a text (a binary file, text saved as UTF-16): it was echoed as a
// stray character, binary on standard output. It refuses the script, naming its line, wherever it
// stands, in a comment as well, and nothing of it is echoed.
TEST(InputScanner, ANulByteRefusesTheScript)
{
    const std::string nul(1, '\0');
    const struct {
        std::string Text;
        int Line;
    } cases[] = {{"a" + nul + "b", 1}, {"a\n// " + nul + "\n", 2}, {"/* a\n\n" + nul + " */", 3}};
    for (const auto& c : cases) {
        std::istringstream in(c.Text);
        std::ostringstream echo;
        Oxlume::InputCScanner scanner(&in, &echo);
        scanner.ScriptName = "case-1.dat";
        yy_InputCParser_stype value;
        try {
            while (scanner.yylex(value) != 0) {
            }
            ADD_FAILURE() << "no error for a NUL byte in line " << c.Line;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ("line " + std::to_string(c.Line) +
                          " of case-1.dat holds a NUL byte, which no script holds: the file is not text (a binary "
                          "file, or text saved as UTF-16)",
                      e.what());
        }
        EXPECT_EQ("", echo.str());
    }
}

TEST(InputScanner, CommentsAndLineCounting)
{
    const Scan lineComment = ScanText("a // b c\nd\n");
    EXPECT_EQ((std::vector<int>{TOK_IDENTIFIER, TOK_IDENTIFIER}), Codes(lineComment));
    EXPECT_EQ(3, lineComment.Lines);

    // A line comment on the last line ends with the script, as at a line break.
    const Scan lastLine = ScanText("a // b");
    EXPECT_EQ((std::vector<int>{TOK_IDENTIFIER}), Codes(lastLine));
    EXPECT_EQ("", lastLine.Echo);
    EXPECT_EQ(1, lastLine.Lines);

    const Scan block = ScanText("a /* x\n y ** / z\n */ b");
    EXPECT_EQ((std::vector<int>{TOK_IDENTIFIER, TOK_IDENTIFIER}), Codes(block));
    EXPECT_EQ(3, block.Lines);

    const Scan empty = ScanText("/**/ a /***/ b");
    EXPECT_EQ(2u, empty.Tokens.size());

    const Scan onlyComments = ScanText("// one\n/* two\n three */\n\n");
    EXPECT_TRUE(onlyComments.Tokens.empty());
    EXPECT_EQ(5, onlyComments.Lines);

    // An unclosed comment skips the rest of the script, and says so once on standard error.
    testing::internal::CaptureStderr();
    const Scan unterminated = ScanText("a\n\n /* never closed\n b c");
    EXPECT_EQ("Warning! Comment opened in line 3 is not closed: the rest of the script is skipped.\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(1u, unterminated.Tokens.size());
    EXPECT_EQ(4, unterminated.Lines);
}

TEST(InputScanner, UnclosedCommentWarningNamesTheScript)
{
    std::istringstream in("a /* one */ b\n/* two\n /* three\n");
    std::ostringstream echo;
    Oxlume::InputCScanner scanner(&in, &echo);
    scanner.ScriptName = "case-1.dat";
    testing::internal::CaptureStderr();
    yy_InputCParser_stype value;
    while (scanner.yylex(value) != 0) {
    }
    EXPECT_EQ(0, scanner.yylex(value));
    EXPECT_EQ("Warning! Comment within comment in line 3 of case-1.dat: comments do not nest, so the comment opened "
              "in line 2 ends at the first \"*/\".\n"
              "Warning! Comment opened in line 2 of case-1.dat is not closed: the rest of the script is skipped.\n",
              testing::internal::GetCapturedStderr());
}

TEST(InputScanner, NestedCommentWarnsOnStandardError)
{
    testing::internal::CaptureStderr();
    const Scan nested = ScanText("/* a\n /* b */ c */");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Warning! Comment within comment in line 2: comments do not nest, so the comment opened in line 1 "
              "ends at the first \"*/\".\n",
              err);
    ASSERT_EQ(1u, nested.Tokens.size());
    EXPECT_EQ("c", nested.Tokens[0].Text);
    EXPECT_EQ("*/", nested.Echo);

    testing::internal::CaptureStderr();
    ScanText("/* a //* b */");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(InputScanner, OversizedIdentifiersAndNumbersAreRefused)
{
    const std::string longest(255, 'x');
    const Scan ok = ScanText(longest);
    ASSERT_EQ(1u, ok.Tokens.size());
    EXPECT_EQ(TOK_IDENTIFIER, ok.Tokens[0].Code);
    EXPECT_EQ(longest, ok.Tokens[0].Text);

    EXPECT_EQ((std::vector<int>{TOK_BAD_TOKEN}), Codes(ScanText(std::string(256, 'x'))));
    EXPECT_EQ((std::vector<int>{TOK_INTEGER}), Codes(ScanText("2147483647")));
    EXPECT_EQ((std::vector<int>{TOK_BAD_TOKEN}), Codes(ScanText(std::string(400, '9') + ".")));
    EXPECT_EQ((std::vector<int>{TOK_BAD_TOKEN}), Codes(ScanText(std::string(400, '9'))));
}

// A whole number above the integer range is carried as a real (the parser takes it where a number
// is expected, never as an id or a count).
TEST(InputScanner, WholeNumbersAboveTheIntegerRangeAreReals)
{
    const struct {
        const char* Text;
        double Value;
    } cases[] = {
        {"2147483648", 2147483648.0},
        {"62831853072", 62831853072.0},
        {"99999999999999999999999", 99999999999999999999999.0},
        {"000000000000000000000000000000000000000000012", 12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const Scan s = ScanText(c.Text);
        ASSERT_EQ(1u, s.Tokens.size());
        if (c.Value <= 2147483647.0) {
            EXPECT_EQ(TOK_INTEGER, s.Tokens[0].Code);
            EXPECT_EQ(12, s.Values[0].Integer);
        } else {
            EXPECT_EQ(TOK_LARGE_INTEGER, s.Tokens[0].Code);
            EXPECT_EQ(c.Value, s.Values[0].Real);
        }
    }
}

// Counts the reads of the input: a token that does not fit the buffer is matched again from its
// start after every read, so the count of reads is what makes scanning a long token linear or
// quadratic; the largest read shows how far the buffer grew.
class CountingScanner : public Oxlume::InputCScanner
{
public:
    CountingScanner(std::istream* in, std::ostream* out) : Oxlume::InputCScanner(in, out) {}
    int Reads = 0;
    int LargestRead = 0;

protected:
    int LexerInput(char* buf, int max_size) override
    {
        ++Reads;
        LargestRead = std::max(LargestRead, max_size);
        return Oxlume::InputCScanner::LexerInput(buf, max_size);
    }
};

TEST(InputScanner, ALongTokenIsReadInFewRefills)
{
    // The longest word the reader takes in one identifier, one number and one real: the buffer
    // doubles and each read fills it, so a dozen reads do (a fixed 16 kB read would take 64 and
    // rescan the token each time).
    const std::size_t n = Oxlume::InputCScanner::LongestWord;
    const std::string texts[] = {std::string(n, 'x'), std::string(n, '7'), "1." + std::string(n - 2, '5')};
    const int codes[] = {TOK_BAD_TOKEN, TOK_BAD_TOKEN, TOK_REAL};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::istringstream in(texts[i]);
        std::ostringstream echo;
        CountingScanner scanner(&in, &echo);
        yy_InputCParser_stype value;
        EXPECT_EQ(codes[i], scanner.yylex(value));
        EXPECT_EQ(0, scanner.yylex(value));
        EXPECT_LT(scanner.Reads, 16);
        EXPECT_EQ("", echo.str());
    }
}

// Comments and blanks are never held whole: they are skipped in pieces, so the buffer keeps its
// first size (16 kB) however long they run, and each read goes on where the last ended.
TEST(InputScanner, LongCommentsAndBlanksAreSkippedInPieces)
{
    const std::size_t n = 4000000;
    const struct {
        const char* Name;
        std::string Text;
        long long Lines;
    } cases[] = {
        {"line comment", "// " + std::string(n, 'c') + "\na", 2},
        {"line comment at the end", "a // " + std::string(n, '/'), 1},
        {"block comment", "/*" + std::string(n, 'c') + "\n" + std::string(n, '*') + " " + std::string(n, '/') + " */ a", 2},
        {"blanks", std::string(n, ' ') + std::string(n, '\t') + "a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::istringstream in(c.Text);
        std::ostringstream echo;
        CountingScanner scanner(&in, &echo);
        yy_InputCParser_stype value;
        EXPECT_EQ(TOK_IDENTIFIER, scanner.yylex(value));
        EXPECT_EQ(0, scanner.yylex(value));
        EXPECT_LE(scanner.LargestRead, 16384);
        EXPECT_LT(scanner.Reads, static_cast<int>(3 * c.Text.size() / 16000));
        EXPECT_EQ(c.Lines, scanner.LineNumber);
        EXPECT_EQ("", echo.str());
    }
}

// A number or a name is held whole, up to LongestWord characters: one of that length is read, and
// one a character longer refuses the script, naming its line and the limit, from wherever the word
// starts in the buffer.
TEST(InputScanner, AWordLongerThanTheReaderTakesRefusesTheScript)
{
    const long long longest = Oxlume::InputCScanner::LongestWord;
    const std::string refusal = "error reading the script \"case-1.dat\": line 3 of case-1.dat is longer than the "
                                "reader takes: a number or a name on it runs past " +
                                std::to_string(longest) +
                                " characters, the most one word may hold (comments and blanks may run to any length)";
    const std::string name(longest, 'x'), number(longest, '0'), real = "1." + std::string(longest - 2, '5');
    const struct {
        const char* Name;
        const std::string& Word; // LongestWord characters
        int Code;
        std::size_t Before; // blanks before the word's line: where the word starts in the buffer
    } cases[] = {
        {"name", name, TOK_BAD_TOKEN, 0},
        {"name after blanks", name, TOK_BAD_TOKEN, 20000},
        {"number", number, TOK_INTEGER, 0},
        {"real", real, TOK_REAL, 0},
    };
    for (const auto& c : cases)
        for (const std::size_t more : {0, 1}) {
            SCOPED_TRACE(std::string(c.Name) + (more ? ", one character too long" : ", longest"));
            std::istringstream in("a\n" + std::string(c.Before, ' ') + "// b\n" + c.Word +
                                  std::string(more, c.Word.back()) + " z");
            std::ostringstream echo;
            Oxlume::InputCScanner scanner(&in, &echo);
            scanner.ScriptName = "case-1.dat";
            yy_InputCParser_stype value;
            EXPECT_EQ(TOK_IDENTIFIER, scanner.yylex(value));
            if (more) {
                try {
                    scanner.yylex(value);
                    ADD_FAILURE() << "no refusal";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(refusal, e.what());
                }
                EXPECT_STREQ("", scanner.TokenText());
            } else {
                EXPECT_EQ(c.Code, scanner.yylex(value));
                EXPECT_EQ(TOK_IDENTIFIER, scanner.yylex(value));
                EXPECT_EQ(0, scanner.yylex(value));
            }
        }
}

// The buffer of a word that does not fit grows as the word is read; where memory runs out, the scanner
// fails with its own fatal error, which is said of the script and the line.
class OutOfMemoryScanner : public Oxlume::InputCScanner
{
public:
    using Oxlume::InputCScanner::InputCScanner;

protected:
    int LexerInput(char* buf, int max_size) override
    {
        if (++mReads == 2)
            LexerError("out of dynamic memory in yy_get_next_buffer()");
        return Oxlume::InputCScanner::LexerInput(buf, max_size);
    }

private:
    int mReads = 0;
};

TEST(InputScanner, MemoryRunningOutForAWordNamesTheScriptAndLine)
{
    std::istringstream in("a\n\n" + std::string(100000, '7'));
    std::ostringstream echo;
    OutOfMemoryScanner scanner(&in, &echo);
    scanner.ScriptName = "case-1.dat";
    yy_InputCParser_stype value;
    try {
        while (scanner.yylex(value) != 0) {
        }
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("error reading the script \"case-1.dat\": out of memory holding a word of line 3 of case-1.dat",
                     e.what());
    }
    EXPECT_STREQ("", scanner.TokenText());
}

// Lines are counted past the range of an int: a script of more than 2^31 lines names its lines
// right, also where a block or a loop starts.
TEST(InputScanner, LinesAreCountedPastTwoToTheThirtyOne)
{
    std::istringstream in("\n\n{\n/* x\n */\nfor // y\n\na");
    std::ostringstream echo;
    Oxlume::InputCScanner scanner(&in, &echo);
    const long long first = 2147483646LL;
    scanner.LineNumber = first;
    yy_InputCParser_stype value;
    EXPECT_EQ('{', scanner.yylex(value));
    EXPECT_EQ(first + 2, value.Line);
    EXPECT_EQ(TOK_for, scanner.yylex(value));
    EXPECT_EQ(first + 5, value.Line);
    EXPECT_EQ(TOK_IDENTIFIER, scanner.yylex(value));
    EXPECT_EQ(first + 7, scanner.LineNumber);
}

} // namespace
