#ifndef TIRVO_DRIVER_INPUT_C_PARSER_H
#define TIRVO_DRIVER_INPUT_C_PARSER_H

#include <exception>
#include <iostream>
#include <string>

#include "driver/input_c_scanner.h"
#include "driver/input_c_value.h"

namespace Oxlume
{
class Kernel;
}

// Parser of the input language. One parser reads one script: it is constructed on the script's
// stream, yyparse runs once and the parser is destroyed. Every top-level statement is executed on
// the kernel as soon as it has been read.
class InputCParser
{
public:
    InputCParser(Oxlume::Kernel* kernel, std::istream* in, std::ostream* out);
    virtual ~InputCParser() {}

    // Reads the whole script. Returns 0 at the end of a complete script; a syntax error raises
    // std::runtime_error naming the line and the offending token, and an exception raised by a
    // running statement or by the scanner passes through unchanged.
    int yyparse();

    // Records a syntax error (or a parse stack overflow) at the current token.
    virtual void yyerror(const char* message);
    // Next token from the scanner into `yylval`.
    virtual int yylex();
    // The modeler's index of the script being read, for the places of its statements.
    int ScriptIndex();

    yy_InputCParser_stype yylval;
    int yychar;
    Oxlume::InputCScanner Scanner;
    Oxlume::Kernel* KernelPtr;

    // Set by an action when a statement it ran threw, or as the scanner threw; rethrown by yyparse
    // once the parse stacks have been released.
    std::exception_ptr PendingException;

private:
    int mScriptIndex = -1;
    bool SyntaxError = false;
    std::string ErrorCause;
};

#endif
