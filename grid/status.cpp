// Codes, their names and the version.
#include <cstring>

#include "grid/corvath_grid.h"

extern "C" {

int32_t corvath_version_number(void) { return CORVATH_GRID_VERSION_NUMBER; }

const char* corvath_version_string(void) { return CORVATH_GRID_VERSION_STRING; }

const char* corvath_status_name(corvath_status status) {
  // As the integer a C caller passed: any int may arrive, and switching on
  // a value outside the enum's range through its C++ type is undefined.
  int32_t code;
  static_assert(sizeof code == sizeof status);
  std::memcpy(&code, &status, sizeof code);
  switch (code) {
    case CORVATH_OK: return "ok";
    case CORVATH_NO_PATH: return "no path";
    case CORVATH_PARTIAL_PATH: return "partial path";
    case CORVATH_BAD_ARGUMENT: return "bad argument";
    case CORVATH_OUT_OF_RANGE: return "out of range";
    case CORVATH_NO_MEMORY: return "no memory";
    case CORVATH_BUFFER_TOO_SMALL: return "buffer too small";
    case CORVATH_BAD_MAP: return "bad map";
  }
  return "unknown status";
}

corvath_query corvath_query_init(void) {
  corvath_query query{};
  query.struct_size = sizeof(corvath_query);
  query.method = CORVATH_METHOD_JUMP_POINT;
  query.rule = CORVATH_RULE_PASS_CORNER;
  query.cost_rule = CORVATH_COST_MEAN;
  return query;
}

}  // extern "C"
