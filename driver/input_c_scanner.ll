%{
// Scanner of the input language. Keywords are matched exactly (case-sensitive); a longer run of
// identifier characters wins over a keyword at its start. Characters the language does not use are
// echoed to standard output and skipped; a NUL byte, which no text holds, refuses the script.
// Comments and runs of blanks are skipped in pieces, so that only a number or a name is ever held
// whole: a line may be of any length, a word of at most LongestWord characters.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/stop_request.h"
#include "driver/input_c_scanner.h"
#include "input_c_parser.hpp"

#undef YY_DECL
#define YY_DECL int Oxlume::InputCScanner::yylex(yy_InputCParser_stype& value)

// Each refill of the buffer reads as much as fits in it, not a fixed chunk. A token that does not
// fit is moved to the front and matched again from its start at every refill; with the buffer
// doubling and every refill filling it, that happens O(log n) times for a token of n characters,
// so scanning stays linear in the length of the script however long one token is. The buffer grows
// no larger than twice the longest word (see LexerInput).
#define YY_READ_BUF_SIZE (1 << 30)

#define DVAR(name) do { value.DoubleVariable = &Oxlume::name; return TOK_DOUBLE_VARIABLE; } while (0)
#define VVAR(name) do { value.VectorVariable = &Oxlume::name; return TOK_VECTOR_VARIABLE; } while (0)
%}

%option c++
%option yyclass="Oxlume::InputCScanner"
%option noyywrap nounput noinput nodefault never-interactive 8bit
%option nounistd

%x COMMENT LINE_COMMENT

%%

\n                      { ++LineNumber; }
"//"                    { BEGIN(LINE_COMMENT); /* up to its newline, or to the end of the script */ }
"/*"                    { CommentLine = LineNumber; BEGIN(COMMENT); }
"{"                     { value.Line = LineNumber; return '{'; /* a block names the line it starts on */ }
[()\[\]{}=,.:;<>+\-]    { return yytext[0]; }
"=="                    { return TOK_EQ; }
"!="                    { return TOK_NE; }
"<="                    { return TOK_LE; }
">="                    { return TOK_GE; }
[ \t]{1,256}            { /* a run of blanks, in pieces of at most 256 */ }
[0-9]+                  {
                            errno = 0;
                            long v = std::strtol(yytext, nullptr, 10);
                            if (errno != ERANGE && v <= INT_MAX) {
                                value.Integer = static_cast<int>(v);
                                return TOK_INTEGER;
                            }
                            // Too large for an integer: a number where a real is expected, and a
                            // syntax error where an id or a count is.
                            double r = std::strtod(yytext, nullptr);
                            if (!std::isfinite(r))
                                return TOK_BAD_TOKEN;
                            value.Real = r;
                            return TOK_LARGE_INTEGER;
                        }
[0-9]+"."[0-9]*         {
                            double v = std::strtod(yytext, nullptr);
                            if (!std::isfinite(v))
                                return TOK_BAD_TOKEN;
                            value.Real = v;
                            return TOK_REAL;
                        }

"NODES"                 { return TOK_NODES; }
"Node"                  { return TOK_Node; }
"No"                    { return TOK_No; }
"PROPERTIES"            { return TOK_PROPERTIES; }
"ElementsGroup"         { return TOK_ElementsGroup; }
"ProblemType"           { return TOK_ProblemType; }
"ProblemFrequency"      { return TOK_ProblemFrequency; }
"SweepFrequency"        { return TOK_SweepFrequency; }
"ELEMENTS"              { return TOK_ELEMENTS; }
"VE"                    { return TOK_VE; }
"FF"                    { return TOK_FF; }
"BE"                    { return TOK_BE; }
"GRC"                   { return TOK_GRC; }
"COP"                   { return TOK_COP; }
"RWP"                   { return TOK_RWP; }
"SE"                    { return TOK_SE; }
"JE"                    { return TOK_JE; }
"PVIE"                  { return TOK_PVIE; }
"PSIE"                  { return TOK_PSIE; }
"PE"                    { return TOK_PE; }
"PCOP"                  { return TOK_PCOP; }
"PRWP"                  { return TOK_PRWP; }
"PES"                   { return TOK_PES; }
"PEL"                   { return TOK_PEL; }
"PEP"                   { return TOK_PEP; }
"PEC"                   { return TOK_PEC; }
"PBC"                   { return TOK_PBC; }
"VEQ"                   { return TOK_VEQ; }
"CCN"                   { return TOK_CCN; }
"PMC"                   { return TOK_PMC; }
"SPEC"                  { return TOK_SPEC; }
"TEPMC"                 { return TOK_TEPMC; }
"CE"                    { return TOK_CE; }
"Fix"                   { return TOK_Fix; }
"FixC"                  { return TOK_FixC; }
"FreeC"                 { return TOK_FreeC; }
"for"                   { value.Line = LineNumber; return TOK_for; /* a loop names the line it starts on */ }
"Solve"                 { return TOK_Solve; }
"Print"                 { return TOK_Print; }
"Execute"               { return TOK_Execute; }
"TransientLoop"         { return TOK_TransientLoop; }
"AlphaLoop"             { return TOK_AlphaLoop; }
"Smooth"                { return TOK_Smooth; }
"CalculateNodal"        { return TOK_CalculateNodal; }
"LinearSolver"          { return TOK_LinearSolver; }
"SolvingStrategy"       { return TOK_SolvingStrategy; }
"CreateSolutionStep"    { return TOK_CreateSolutionStep; }
"CreateTimeStep"        { return TOK_CreateTimeStep; }

"CONVECTION_COEFFICIENT"            { DVAR(CONVECTION_COEFFICIENT); }
"FREQUENCY"                         { DVAR(FREQUENCY); }
"PHASE"                             { DVAR(PHASE); }
"IHL_ELECTRIC_CONDUCTIVITY"         { DVAR(IHL_ELECTRIC_CONDUCTIVITY); }
"IHL_ELECTRICAL_PERMITTIVITY"       { DVAR(IHL_ELECTRICAL_PERMITTIVITY); }
"IHL_MAGNETIC_PERMEABILITY"         { DVAR(IHL_MAGNETIC_PERMEABILITY); }
"REAL_ELECTRIC_PERMITTIVITY"        { DVAR(REAL_ELECTRIC_PERMITTIVITY); }
"IMAG_ELECTRIC_PERMITTIVITY"        { DVAR(IMAG_ELECTRIC_PERMITTIVITY); }
"REAL_MAGNETIC_PERMEABILITY"        { DVAR(REAL_MAGNETIC_PERMEABILITY); }
"IMAG_MAGNETIC_PERMEABILITY"        { DVAR(IMAG_MAGNETIC_PERMEABILITY); }
"REAL_IMPEDANCE_BOUNDARY_CONDITION" { DVAR(REAL_IMPEDANCE_BOUNDARY_CONDITION); }
"IMAG_IMPEDANCE_BOUNDARY_CONDITION" { DVAR(IMAG_IMPEDANCE_BOUNDARY_CONDITION); }
"Ez"                                { DVAR(Ez); }
"REAL_Ez"                           { DVAR(REAL_Ez); }
"IMAG_Ez"                           { DVAR(IMAG_Ez); }
"MOD_E"                             { DVAR(MOD_E); }
"LOG_MOD_E"                         { DVAR(LOG_MOD_E); }
"Ex"                                { DVAR(Ex); }
"REAL_Ex"                           { DVAR(REAL_Ex); }
"IMAG_Ex"                           { DVAR(IMAG_Ex); }
"Ey"                                { DVAR(Ey); }
"REAL_Ey"                           { DVAR(REAL_Ey); }
"IMAG_Ey"                           { DVAR(IMAG_Ey); }
"Hz"                                { DVAR(Hz); }
"REAL_Hz"                           { DVAR(REAL_Hz); }
"IMAG_Hz"                           { DVAR(IMAG_Hz); }
"MOD_H"                             { DVAR(MOD_H); }
"LOG_MOD_H"                         { DVAR(LOG_MOD_H); }
"Hx"                                { DVAR(Hx); }
"REAL_Hx"                           { DVAR(REAL_Hx); }
"IMAG_Hx"                           { DVAR(IMAG_Hx); }
"Hy"                                { DVAR(Hy); }
"REAL_Hy"                           { DVAR(REAL_Hy); }
"IMAG_Hy"                           { DVAR(IMAG_Hy); }
"MOD_J"                             { DVAR(MOD_J); }
"TIME"                              { DVAR(TIME); }
"Sg"                                { DVAR(Sg); }
"NEUMANN_FLOW"                      { DVAR(NEUMANN_FLOW); }

"SINUSOIDAL_VOLUME_CURRENT"         { VVAR(SINUSOIDAL_VOLUME_CURRENT); }
"SINUSOIDAL_SURFACE_CURRENT"        { VVAR(SINUSOIDAL_SURFACE_CURRENT); }
"SINUSOIDAL_POINT_CURRENT"          { VVAR(SINUSOIDAL_POINT_CURRENT); }
"COMPLEX_NEUMANN_FLOW"              { VVAR(COMPLEX_NEUMANN_FLOW); }
"COMPLEX_IBC"                       { VVAR(COMPLEX_IBC); }
"COMPLEX_IBC_2o"                    { VVAR(COMPLEX_IBC_2o); }
"CONTACT_NORMALS"                   { VVAR(CONTACT_NORMALS); }
"BOUNDARY_NORMALS"                  { VVAR(BOUNDARY_NORMALS); }
"E"                                 { VVAR(E); }
"IMAG_E"                            { VVAR(IMAG_E); }
"REAL_E"                            { VVAR(REAL_E); }
"H"                                 { VVAR(H); }
"IMAG_H"                            { VVAR(IMAG_H); }
"REAL_H"                            { VVAR(REAL_H); }
"J"                                 { VVAR(J); }
"IMAG_J"                            { VVAR(IMAG_J); }
"REAL_J"                            { VVAR(REAL_J); }

[A-Za-z0-9_]+           {
                            // An identifier that does not fit the value record is refused rather
                            // than cut: the parser reports it as a syntax error.
                            if (yyleng > INPUT_C_MAX_IDENTIFIER)
                                return TOK_BAD_TOKEN;
                            std::memcpy(value.Text, yytext, yyleng + 1);
                            return TOK_IDENTIFIER;
                        }
<*>\0                   { RefuseNulByte(); }
.                       { ECHO; }
<INITIAL,LINE_COMMENT><<EOF>> { BEGIN(INITIAL); AtEnd = true; return 0; }

<LINE_COMMENT>\n        { ++LineNumber; BEGIN(INITIAL); }
<LINE_COMMENT>[^\n\0]{1,256} { /* the comment's text, in pieces of at most 256 characters */ }

<COMMENT>"/*"           { WarnNestedComment(); }
<COMMENT>\n             { ++LineNumber; }
<COMMENT>[^*/\n\0]{1,256} { /* the comment's text, in pieces of at most 256 characters */ }
<COMMENT>"*"            { }
<COMMENT>"/"{1,256}     { /* a run of slashes: two or more before a star are slashes and a star, no comment opened inside this one */ }
<COMMENT>"*/"           { BEGIN(INITIAL); }
<COMMENT><<EOF>>        {
                            // The rest of the script was skipped as a comment; that is allowed,
                            // but it is said once, so that lost statements don't go unnoticed.
                            WarnUnclosedComment();
                            BEGIN(INITIAL);
                            AtEnd = true;
                            return 0;
                        }

%%

void Oxlume::InputCScanner::WarnNestedComment() const
{
    std::cerr << "Warning! Comment within comment in line " << LineNumber;
    if (!ScriptName.empty())
        std::cerr << " of " << ScriptName;
    std::cerr << ": comments do not nest, so the comment opened in line " << CommentLine
              << " ends at the first \"*/\"." << std::endl;
}

void Oxlume::InputCScanner::WarnUnclosedComment() const
{
    std::cerr << "Warning! Comment opened in line " << CommentLine;
    if (!ScriptName.empty())
        std::cerr << " of " << ScriptName;
    std::cerr << " is not closed: the rest of the script is skipped." << std::endl;
}

std::string Oxlume::InputCScanner::ScriptPlace() const
{
    std::string place = "line " + std::to_string(LineNumber);
    if (!ScriptName.empty())
        place += " of " + ScriptName;
    return place;
}

void Oxlume::InputCScanner::RefuseNulByte() const
{
    throw std::runtime_error(ScriptPlace() + " holds a NUL byte, which no script holds: the file is not text (a "
                                             "binary file, or text saved as UTF-16)");
}

int Oxlume::InputCScanner::LexerInput(char* buf, int max_size)
{
    // The word being matched has been moved to the front of the buffer, and the read goes in behind
    // it. A read never takes the word more than one character past the longest, so that a word is
    // refused at LongestWord + 1 characters exactly and the buffer grows no further. The refusal is a
    // failed read, which the scanner reports through LexerError.
    long long const word = buf - YY_CURRENT_BUFFER_LVALUE->yy_ch_buf;
    if (word > LongestWord) {
        WordTooLong = true;
        return -1;
    }
    if (max_size > LongestWord + 1 - word)
        max_size = static_cast<int>(LongestWord + 1 - word);
    return yyFlexLexer::LexerInput(buf, max_size);
}

void Oxlume::InputCScanner::LexerError(const char* msg)
{
    // Whatever ends the read, the token's text may be gone with the buffer it stood in.
    ReadFailed = true;
    // The script's buffer fails a read that a stop ended; the stop is what the run reports.
    if (const int signal = Oxlume::StopSignal())
        throw Oxlume::StopRequest(signal, "while reading the script \"" + ScriptName + "\"");
    std::string cause = msg;
    if (WordTooLong)
        cause = ScriptPlace() + " is longer than the reader takes: a number or a name on it runs past " +
                std::to_string(LongestWord) + " characters, the most one word may hold (comments and blanks " +
                "may run to any length)";
    // The buffer of a word that did not fit could not grow: memory ran out.
    else if (std::strstr(msg, "dynamic memory") || std::strstr(msg, "buffer overflow"))
        cause = "out of memory holding a word of " + ScriptPlace();
    throw std::runtime_error("error reading the script \"" + ScriptName + "\": " + cause);
}
