/*
 * vyxpost internals: the module state and record helpers shared by the two parts of the flat Vyx_
 * interface, the file and mesh functions (vyxpost.cpp) and the result functions (vyxpostResults.cpp).
 * Not part of the library's interface.
 */
#ifndef VYXPOSTSTATE_H
#define VYXPOSTSTATE_H

#include <string>

#include "vyxpostInt.h"

namespace vyx_internal {

typedef enum {
  POST_UNDEFINED = 0,
  POST_S0,
  POST_MESH_S0,
  POST_MESH_COORD0,
  POST_MESH_COORD1,
  POST_MESH_ELEM,
  POST_GAUSS_IMPLICIT,
  POST_GAUSS_GIVEN,
  POST_RANGE_S0,
  POST_RESULT_SINGLE,
  POST_RESULT_GROUP,
  POST_RESULT_DESC,
  POST_RESULT_VALUES
} post_state;

/* The results file's writer while one is open, else null. */
extern CPostFile* ResultFile;
/* State level of the results file. */
extern post_state level_res;
/* Value buffer of result groups, on the results file's writer. */
extern CBufferValues buffer_values;

/* A text record holds at most this many characters; longer text is cut off. */
static const int max_record_length = 8190;

/* Description of a state level, for the messages of failed checks. */
const char* GetLevelDesc(int level);

/* 1 when current is the expected level; else prints a message and returns 0. */
int CheckState(post_state expected, post_state current);

/* A name written between double quotes: its own double quotes become single quotes. */
std::string change_quotes(const char* name);

/* Forms a text record (at most 8190 characters) and hands it to the writer. */
int WriteRecord(CPostFile* file, const char* format, ...);

const char* GetElementTypeName(Vyx_ElementType type);

} // namespace vyx_internal

#endif /* VYXPOSTSTATE_H */
