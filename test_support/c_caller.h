// Calls of the grid API as a C caller makes them: any int stored in an enum
// field or passed as a code, which C allows and C++ code cannot write
// without undefined behaviour. Built from test_support/c_caller.c.
#pragma once

#include <stdint.h>

#include "grid/corvath_grid.h"

#ifdef __cplusplus
extern "C" {
#endif

// Stores `method` and `rule` into the query's enum fields as they are.
void c_caller_set_options(corvath_query* query, int32_t method, int32_t rule);

// Stores `rule` into a move-rule field as it is.
void c_caller_set_rule(corvath_move_rule* field, int32_t rule);

const char* c_caller_status_name(int32_t code);

#ifdef __cplusplus
}
#endif
