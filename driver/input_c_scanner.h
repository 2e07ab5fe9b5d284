#ifndef TIRVO_DRIVER_INPUT_C_SCANNER_H
#define TIRVO_DRIVER_INPUT_C_SCANNER_H

#include <iostream>
#include <string>

// FlexLexer.h defines yyFlexLexer without an include guard of its own; the generated scanner
// includes it before this header.
#if !defined(yyFlexLexerOnce)
#include <FlexLexer.h>
#endif

#include "driver/input_c_value.h"

namespace Oxlume
{

// Scanner of the input language: turns one script into tokens for InputCParser.
class InputCScanner : public yyFlexLexer
{
public:
    InputCScanner(std::istream* in, std::ostream* out) : yyFlexLexer(in, out) {}
    ~InputCScanner() override {}

    // Returns the code of the next token (0 at the end of input) and, for numbers, identifiers and
    // variable keywords, writes its value into `value`.
    int yylex(yy_InputCParser_stype& value);

    // Text of the token returned last; empty once the end of the input has been reached, and once a
    // read has failed (its token's text may have been moved as the buffer grew).
    const char* TokenText() const { return AtEnd || ReadFailed ? "" : YYText(); }

    // The most characters one number or name may have; a longer one refuses the script. Comments and
    // blanks are skipped in pieces and may run to any length.
    static constexpr long long LongestWord = 1LL << 20;

    // 1 plus the number of newlines consumed so far; a script may have more lines than an int counts.
    long long LineNumber = 1;

    // Name of the script being read, for warnings; may be empty.
    std::string ScriptName;

    // "line N of SCRIPT" for the line being read, or "line N" for a script without a name.
    std::string ScriptPlace() const;

protected:
    // A read of the script that a stop request ended is the stop: raises StopRequest naming the
    // script. Any other failure of the scanner raises std::runtime_error naming the script (and, for
    // a word that can't be held, its line).
    void LexerError(const char* msg) override;
    // Reads the next part of the script behind the word being matched; a word longer than
    // LongestWord ends the read through LexerError.
    int LexerInput(char* buf, int max_size) override;

private:
    using yyFlexLexer::yylex;
    // Standard error: a "/*" inside a block comment.
    void WarnNestedComment() const;
    // Standard error: a block comment still open at the end of the script.
    void WarnUnclosedComment() const;
    // A NUL byte in the script: raises std::runtime_error naming its line. It is no character of a
    // text, and echoing it as a stray character would write binary to standard output.
    [[noreturn]] void RefuseNulByte() const;
    bool AtEnd = false;
    // Whether a read of the script has failed (a stop, an error, a word too long).
    bool ReadFailed = false;
    // Whether the read failed on a word longer than LongestWord.
    bool WordTooLong = false;
    // Line on which the block comment being skipped was opened.
    long long CommentLine = 0;
};

} // namespace Oxlume

#endif
