/*
 * Casts plain ints to the grid API's enum types with no range check.
 */
#include "test_support/c_caller.h"

/* Writes only these two fields; `query` must not be null. */
void c_caller_set_options(corvath_query* query, int32_t method, int32_t rule) {
  query->method = (corvath_method)method;
  query->rule = (corvath_move_rule)rule;
}

const char* c_caller_status_name(int32_t code) { return corvath_status_name((corvath_status)code); }

void c_caller_set_rule(corvath_move_rule* field, int32_t rule) { *field = (corvath_move_rule)rule; }
