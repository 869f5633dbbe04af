// corvath._corvath: the grid API (grid/corvath_grid.h) as a Python module.
//
// A Grid owns one corvath_grid handle and a search memory for its single
// queries (used under the GIL); batches run on their own threads without
// the GIL, each thread with its own search memory. Paths copy the points
// out of the search memory into numpy arrays they own.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "grid/corvath_grid.h"

namespace py = pybind11;

namespace {

// Exposes the C grid API to Python through pybind11. Arguments are checked here in 64 bits (cells,
// shapes, dtypes, costs, names) before they are narrowed to the API's 32-bit fields, and a refusal
// travels as a StatusError that the translator registered at import turns into a corvath exception
// class. Names such as 'shortest' become enum values through small tables, are gathered with the
// flags in a Choice and go from there into a query. Single queries and edits run with the GIL
// held, find_paths gives it up, and the lock edits_ keeps edits and batches apart.
static_assert(sizeof(corvath_point) == 2 * sizeof(int32_t), "points are read as (n, 2) int32 arrays");
// pairs_array copies count * 2 * sizeof(double) bytes straight out of these structs, so padding or
// a third member would shift the points in the numpy array; the build stops here instead.
static_assert(sizeof(corvath_real_point) == 2 * sizeof(double),
              "real points are read as (n, 2) float64 arrays");

// --- errors ---------------------------------------------------------------

// A failed call: translated into the exception class of its status.
struct StatusError {
  // Selects the Python class through error_class_of, unless `size` is set.
  corvath_status status;
  // Already ends with the status name in brackets, added by fail or fail_size, so the translator
  // passes it on unchanged.
  std::string message;
  bool size = false;  // a grid's size out of range: a ValueError, not an IndexError
};

// The Python exception classes, filled while the module is imported. They sit at namespace scope
// because the exception translator is a lambda without captures and could not reach them
// otherwise. The pointers hold the references that creating the classes returned, and nothing here
// gives those back.
struct ErrorClasses {
  PyObject* base = nullptr;
  PyObject* bad_argument = nullptr;
  PyObject* out_of_range = nullptr;
  PyObject* no_memory = nullptr;
  PyObject* bad_map = nullptr;
  PyObject* size = nullptr;
};
ErrorClasses error_classes;

// Cannot choose SizeError: a bad grid size and a cell outside the grid share CORVATH_OUT_OF_RANGE,
// so the translator has to look at StatusError::size before it asks here. A status without a class
// of its own falls to the base class.
PyObject* error_class_of(corvath_status status) {
  switch (status) {
    case CORVATH_BAD_ARGUMENT: return error_classes.bad_argument;
    case CORVATH_OUT_OF_RANGE: return error_classes.out_of_range;
    case CORVATH_NO_MEMORY: return error_classes.no_memory;
    case CORVATH_BAD_MAP: return error_classes.bad_map;
    default: return error_classes.base;
  }
}

// Ends in a throw, which is why method_named and the other lookups need no return after it. The
// text is `what`, then the status name in brackets, the form the module's Error class promises to
// Python callers.
[[noreturn]] void fail(corvath_status status, const std::string& what) {
  throw StatusError{status, what + " (" + corvath_status_name(status) + ")"};
}

// For a refused side of a grid, as opposed to a refused cell; create and wall_bytes_of use it.
[[noreturn]] void fail_size(const std::string& what) {
  throw StatusError{CORVATH_OUT_OF_RANGE, what + " (" + corvath_status_name(CORVATH_OUT_OF_RANGE) + ")",
                    true};
}

// Throws for whatever is not CORVATH_OK, and that includes CORVATH_NO_PATH and
// CORVATH_PARTIAL_PATH, which are answers and not failures. A caller that can receive one of these
// must sort it out before it calls this.
void check(corvath_status status, const std::string& what) {
  if (status != CORVATH_OK) fail(status, what);
}

// --- methods and rules ----------------------------------------------------

// The names Python callers give; a new method or rule is one more line.
// A method's default rule is the one it takes when the caller names none.
struct MethodEntry {
  // Views of string literals, which lets the table be constexpr and keeps the names valid for the
  // whole run.
  std::string_view name;
  corvath_method method;
  corvath_move_rule default_rule;
};
// The order of the rows is the order of corvath.METHODS and of the names listed in error messages.
// method_named hands out references into this table; they stay valid because it has static
// storage.
constexpr MethodEntry method_table[] = {
    {"jump_point", CORVATH_METHOD_JUMP_POINT, CORVATH_RULE_PASS_CORNER},
    {"astar", CORVATH_METHOD_ASTAR, CORVATH_RULE_PASS_CORNER},
    {"shortest", CORVATH_METHOD_SHORTEST, CORVATH_RULE_NO_CORNER_CUT},
    {"any_angle", CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER},
};

// The table is read both ways, name to value in choice_of and value to name in rule_name, so a
// rule value should stand in one row only.
struct RuleEntry {
  std::string_view name;
  corvath_move_rule rule;
};
// Every move rule of the grid API; the library refuses a rule its method
// does not take.
constexpr RuleEntry rule_table[] = {
    {"pass_corner", CORVATH_RULE_PASS_CORNER},
    {"no_corner_cut", CORVATH_RULE_NO_CORNER_CUT},
    {"four_way", CORVATH_RULE_FOUR_WAY},
    {"free_diagonal", CORVATH_RULE_FREE_DIAGONAL},
};

struct CostRuleEntry {
  std::string_view name;
  corvath_cost_rule rule;
};
// The default arguments for cost rules in this module say "mean" by name. If that row were
// renamed, calls that leave cost_rule out would fail in cost_rule_named.
constexpr CostRuleEntry cost_rule_table[] = {
    {"mean", CORVATH_COST_MEAN},
    {"enter", CORVATH_COST_ENTER},
};

// Joins the names in table order, quoted and parted by commas: cost_rule_table gives 'mean',
// 'enter'. The test for an empty string puts the comma in front of each entry but the first. It
// fits the three tables because their entries share a `name` member.
template <class Table>
std::string names_of(const Table& table) {
  std::string names;
  for (const auto& entry : table) {
    if (!names.empty()) names += ", ";
    names += "'" + std::string(entry.name) + "'";
  }
  return names;
}

// Compares exactly, case included, so 'Astar' is not found and ends in the error that lists the
// accepted names.
const MethodEntry& method_named(const std::string& name) {
  for (const auto& entry : method_table) {
    if (entry.name == name) return entry;
  }
  fail(CORVATH_BAD_ARGUMENT, "unknown method '" + name + "': expected one of " + names_of(method_table));
}

// For distance_field and find_nearest, which take a rule without a method. choice_of does its own
// search, since there the rule may be left out and the method then supplies it.
corvath_move_rule field_rule_named(const std::string& name) {
  for (const auto& entry : rule_table) {
    if (entry.name == name) return entry.rule;
  }
  fail(CORVATH_BAD_ARGUMENT, "unknown rule '" + name + "': expected one of " + names_of(rule_table));
}

corvath_cost_rule cost_rule_named(std::string_view name) {
  for (const auto& entry : cost_rule_table) {
    if (entry.name == name) return entry.rule;
  }
  fail(CORVATH_BAD_ARGUMENT,
       "unknown cost rule '" + std::string(name) + "': expected one of " + names_of(cost_rule_table));
}

// Gives choice_of the name of a method's default rule. The name serves later error messages, not
// the search, so a value missing from the table yields "?" and does not stop the query.
std::string_view rule_name(corvath_move_rule rule) {
  for (const auto& entry : rule_table) {
    if (entry.rule == rule) return entry.name;
  }
  return "?";
}

// What a call asked for, resolved once and then copied into the query or queries by query_of. The
// two names travel beside the enum values so that check_query and prepare can say which method
// refused which rule.
struct Choice {
  corvath_method method;
  corvath_move_rule rule;
  std::string method_name;
  std::string rule_name;
  corvath_cost_rule cost_rule = CORVATH_COST_MEAN;
  uint32_t flags = 0;  // CORVATH_QUERY_CELLS, CORVATH_QUERY_CENTRES
};

// Resolves the names and refuses flags that do not fit the method. A known rule that the method
// does not take passes: the library answers it with CORVATH_BAD_ARGUMENT, which check_query puts
// into words. For example 'astar' without a rule gives pass_corner, while 'shortest' with
// 'four_way' starts from no_corner_cut and then has it replaced.
Choice choice_of(const std::string& method, const std::optional<std::string>& rule,
                 std::string_view cost_rule = "mean", bool cells = false, bool centres = false) {
  const MethodEntry& m = method_named(method);
  Choice choice{m.method, m.default_rule, method, std::string(rule_name(m.default_rule))};
  choice.cost_rule = cost_rule_named(cost_rule);
  // Refused here with their own words: the library answers both with the
  // bad argument of a rule the method does not take.
  if (centres && m.method != CORVATH_METHOD_ANY_ANGLE)
    fail(CORVATH_BAD_ARGUMENT, "centres=True is for method 'any_angle', not '" + method + "'");
  if (cells && m.method == CORVATH_METHOD_ANY_ANGLE)
    fail(CORVATH_BAD_ARGUMENT, "method 'any_angle' lists no cells (its segments run at any angle)");
  choice.flags = (cells ? CORVATH_QUERY_CELLS : 0u) | (centres ? CORVATH_QUERY_CENTRES : 0u);
  if (rule) {
    bool found = false;
    for (const auto& entry : rule_table) {
      // The comma keeps both assignments under the one `if`. As two statements without braces,
      // `found` would become true for the first entry whatever its name, and an unknown rule would
      // slip through as the default.
      if (entry.name == *rule) choice.rule = entry.rule, found = true;
    }
    if (!found)
      fail(CORVATH_BAD_ARGUMENT, "unknown rule '" + *rule + "': expected one of " + names_of(rule_table));
    // The name must change along with the value, or a refusal would blame the default rule, which
    // the caller did not ask for.
    choice.rule_name = *rule;
  }
  return choice;
}

// --- arrays ---------------------------------------------------------------

// The walls of a 2-D bool or uint8 array, rows first, as bytes with a row
// stride the C API takes: the array's own memory when each row is
// contiguous and rows lie at increasing addresses, else a C-order copy.
struct WallBytes {
  // Must live as long as `data` is read. After a layout copy it may hold the sole reference to
  // that copy, so letting it go before the C call would leave `data` dangling.
  py::array keep;  // what `data` points into
  const uint8_t* data = nullptr;
  // Bytes from the first cell of a row to the first cell of the next. It is larger than `width`
  // when the array is a view of some columns of a wider one.
  size_t stride = 0;
  int32_t width = 0, height = 0;
};

// Tests type, dimensions, dtype, emptiness and size in that order, then decides between borrowing
// the memory and copying it. `what` opens the messages. It calls into numpy and so needs the GIL;
// load_walls runs it before taking the edit lock, so that the lock is not held during a copy.
WallBytes wall_bytes_of(const py::handle& object, const char* what) {
  if (!py::isinstance<py::array>(object)) {
    fail(CORVATH_BAD_ARGUMENT, std::string(what) + " must be a numpy array of bool or uint8, got " +
                                   std::string(py::str(py::type::of(object).attr("__name__"))));
  }
  py::array array = py::reinterpret_borrow<py::array>(object);
  if (array.ndim() != 2) {
    fail(CORVATH_BAD_ARGUMENT, std::string(what) + " must be a 2-D array (rows are y), got " +
                                   std::to_string(array.ndim()) + " dimension(s)");
  }
  // In numpy 'b' is bool and 'u' an unsigned integer; the item size of 1 then leaves uint8 and
  // shuts out uint16 and wider. int8 has kind 'i' and is refused.
  const char kind = array.dtype().kind();
  if (!((kind == 'b' || kind == 'u') && array.itemsize() == 1)) {
    fail(CORVATH_BAD_ARGUMENT,
         std::string(what) + " must have dtype bool or uint8, got " + std::string(py::str(array.dtype())));
  }
  // Without this test a side of 0 would reach create from Grid(walls) and come out as a SizeError;
  // here it is a BadArgumentError that shows the array's shape.
  if (array.shape(0) == 0 || array.shape(1) == 0) {
    fail(CORVATH_BAD_ARGUMENT, std::string(what) + " is empty (shape " + std::to_string(array.shape(0)) +
                                   " x " + std::to_string(array.shape(1)) + ")");
  }
  // Has to come before the casts to int32_t below, because numpy's shapes are 64-bit.
  if (array.shape(0) > CORVATH_GRID_MAX_SIDE || array.shape(1) > CORVATH_GRID_MAX_SIDE) {
    fail_size(std::string(what) + " has shape " + std::to_string(array.shape(0)) + " x " +
              std::to_string(array.shape(1)) + "; a grid has at most " +
              std::to_string(CORVATH_GRID_MAX_SIDE) + " rows and columns");
  }
  WallBytes bytes;
  bytes.height = static_cast<int32_t>(array.shape(0));
  bytes.width = static_cast<int32_t>(array.shape(1));
  // An axis of length 1 can carry whatever stride numpy left there, so strides count only on
  // longer axes. Take a C-order array of 100 x 200 bytes: a[:, 10:20] has strides (200, 1) and
  // width 10, and is read in place; a.T has (1, 200) and a[::-1] has (-200, 1), and both are
  // copied. A row repeated by broadcasting has stride 0, fails the comparison with the width and
  // is copied too.
  const bool rows_contiguous = bytes.width == 1 || array.strides(1) == 1;
  const bool rows_forward = bytes.height == 1 || array.strides(0) >= static_cast<py::ssize_t>(bytes.width);
  if (!rows_contiguous || !rows_forward) {
    array = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(
        py::module_::import("numpy").attr("ascontiguousarray")(array, "uint8"));
    if (!array) throw py::error_already_set();
  }
  bytes.keep = array;
  bytes.data = static_cast<const uint8_t*>(array.data());
  // A single row may report a stride that is negative or 0, which would be nonsense as a size_t,
  // so the width stands in for it.
  bytes.stride = bytes.height == 1 ? static_cast<size_t>(bytes.width) : static_cast<size_t>(array.strides(0));
  return bytes;
}

// A (k, 2) array of integer cells, as int64 pairs.
std::vector<int64_t> cell_pairs_of(const py::handle& object, const char* what) {
  // Lets nested lists and tuples through as well as arrays. A bare empty list turns into shape
  // (0,) and is refused by the test below, while an array of shape (0, 2) passes.
  py::array array = py::module_::import("numpy").attr("asarray")(object);
  const char kind = array.dtype().kind();
  if (array.ndim() != 2 || array.shape(1) != 2) {
    std::string shape;
    for (py::ssize_t i = 0; i < array.ndim(); ++i) shape += (i ? ", " : "") + std::to_string(array.shape(i));
    fail(CORVATH_BAD_ARGUMENT,
         std::string(what) + " must have shape (k, 2) of (x, y) cells, got (" + shape + ")");
  }
  // Zero rows are excused from the dtype test because numpy makes empty arrays float64 by default,
  // as in np.zeros((0, 2)). Otherwise floats and bools are refused and not rounded: a cell of
  // (1.5, 2) is an error.
  if (array.shape(0) > 0 && kind != 'i' && kind != 'u') {
    fail(CORVATH_BAD_ARGUMENT,
         std::string(what) + " must hold integers, got dtype " + std::string(py::str(array.dtype())));
  }
  // int64 holds the values of the accepted dtypes except the upper half of uint64. Those turn
  // negative in the cast, so the check_cell that follows in the callers still refuses them.
  auto cells = py::array_t<int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
  if (!cells) throw py::error_already_set();
  // A copy in C order, so that find_paths can read it after releasing the GIL, whatever happens to
  // the caller's array meanwhile. Row i stands at [2 * i] and [2 * i + 1], and the size is even.
  return std::vector<int64_t>(cells.data(), cells.data() + cells.size());
}

// One (x, y) cell given as any pair of integers.
std::pair<int64_t, int64_t> cell_of(const py::handle& object, const char* what) {
  // The common cases first, without a call into Python: a tuple or a list
  // of two ints.
  PyObject* pair = object.ptr();
  // The exact type checks leave out subclasses, which may define their own item access; those take
  // the general way below.
  const bool tuple = PyTuple_CheckExact(pair) && PyTuple_GET_SIZE(pair) == 2;
  if (tuple || (PyList_CheckExact(pair) && PyList_GET_SIZE(pair) == 2)) {
    // Borrowed references: they stay good because the pair itself is held by the caller and no
    // Python code runs before the numbers are read.
    PyObject* x = tuple ? PyTuple_GET_ITEM(pair, 0) : PyList_GET_ITEM(pair, 0);
    PyObject* y = tuple ? PyTuple_GET_ITEM(pair, 1) : PyList_GET_ITEM(pair, 1);
    // bool is a subclass of int and fails this exact check, as do numpy's integers; both go on to
    // the general way.
    if (PyLong_CheckExact(x) && PyLong_CheckExact(y)) {
      int x_over = 0, y_over = 0;
      // On overflow this sets its flag and raises nothing, so falling through leaves no Python
      // error pending. An int such as 2**70 then fails to cast in the general way and ends as a
      // bad argument, not as a cell outside the grid.
      const long long cx = PyLong_AsLongLongAndOverflow(x, &x_over);
      const long long cy = PyLong_AsLongLongAndOverflow(y, &y_over);
      if (!x_over && !y_over) return {cx, cy};
    }
  }
  // A str is a sequence as well, and "12" has length 2, so it is shut out by name. An array of two
  // integers or a list of numpy integers is handled here.
  if (py::isinstance<py::sequence>(object) && !py::isinstance<py::str>(object) && py::len(object) == 2) {
    try {
      py::sequence pair = py::reinterpret_borrow<py::sequence>(object);
      // operator.index takes whatever offers __index__, numpy integers among them, and raises
      // TypeError for a float, so (1.0, 2) is refused and not truncated. The handlers below
      // swallow that error and the final message replaces it.
      py::object index = py::module_::import("operator").attr("index");
      return {py::cast<int64_t>(index(pair[0])), py::cast<int64_t>(index(pair[1]))};
    } catch (py::error_already_set&) {
    } catch (py::cast_error&) {
    }
  }
  fail(CORVATH_BAD_ARGUMENT,
       std::string(what) + " must be an (x, y) pair of integers, got " + std::string(py::repr(object)));
}

// A path's points as an (n, 2) array of T (int32 cells or double real
// points), to and from the bytes its pickle holds.
template <typename T>
py::array_t<T> pairs_array(const void* pairs, size_t count) {
  py::array_t<T> array({static_cast<py::ssize_t>(count), py::ssize_t{2}});
  // With no points `pairs` may be null, which memcpy does not allow even for 0 bytes.
  if (count > 0) std::memcpy(array.mutable_data(), pairs, count * 2 * sizeof(T));
  return array;
}

template <typename T>
py::bytes pairs_bytes(const py::handle& pairs) {
  // The bytes are taken in one run from data(), so the array must first be contiguous in C order,
  // or the pairs would come out in the wrong order. Three int32 points give 3 * 2 * 4 = 24 bytes.
  auto array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(pairs);
  if (!array) throw py::error_already_set();
  return py::bytes(reinterpret_cast<const char*>(array.data()), static_cast<size_t>(array.nbytes()));
}

template <typename T>
py::array_t<T> pairs_of_bytes(const py::handle& object, const char* what) {
  if (!py::isinstance<py::bytes>(object))
    fail(CORVATH_BAD_ARGUMENT, std::string("a pickled Path holds its ") + what + " as bytes");
  // Looks into the bytes object itself, which `object` keeps alive; the temporary made by the cast
  // held just one more reference. An int32 pair takes 8 bytes, so 24 bytes are 3 points and 20
  // bytes are refused below; a pair of doubles takes 16.
  const std::string_view text = py::reinterpret_borrow<py::bytes>(object);
  if (text.size() % (2 * sizeof(T)) != 0)
    fail(CORVATH_BAD_ARGUMENT, std::string("a pickled Path's ") + what + " are not whole (x, y) pairs");
  return pairs_array<T>(text.data(), text.size() / (2 * sizeof(T)));
}

// --- paths ----------------------------------------------------------------

struct Path {
  py::array_t<int32_t> points;
  py::object cells;  // an (m, 2) int32 array, or None
  double length = 0;
  uint64_t expanded = 0;
  bool partial = false;  // it ends at the closest reachable cell, not the goal
  double cost = 0;
  // The any-angle search's waypoints, an (n, 2) float64 array; None for the
  // other methods, whose real points are their cells' centres, made when
  // asked for (most callers never ask).
  py::object real = py::none();
};

// An any-angle path returns its stored array, the other methods get a new one at each read, so two
// reads there give two distinct arrays. Adding 0.5 moves from a cell's top-left corner to its
// centre: cell (3, 7) becomes (3.5, 7.5).
py::array_t<double> real_points_of(const Path& path) {
  if (!path.real.is_none()) return py::reinterpret_borrow<py::array_t<double>>(path.real);
  const auto n = path.points.shape(0);
  py::array_t<double> out({n, py::ssize_t{2}});
  // These accessors do no bounds checks. `i` stays below n, and pairs_array gives `points` its two
  // columns.
  auto from = path.points.unchecked<2>();
  auto to = out.mutable_unchecked<2>();
  for (py::ssize_t i = 0; i < n; ++i) to(i, 0) = from(i, 0) + 0.5, to(i, 1) = from(i, 1) + 0.5;
  return out;
}

// A path as the search memory holds it, copied out for a thread that has
// no GIL; made into a Path once it has it again.
struct RawPath {
  // Stands for an unanswered query until the thread that draws it stores the library's status.
  corvath_status status = CORVATH_NO_PATH;
  std::vector<corvath_point> points, cells;
  std::vector<corvath_real_point> real;  // any-angle paths only
  double length = 0, cost = 0;
  uint64_t expanded = 0;
};

// Needs the GIL. By the time find_paths calls it, failed queries have been thrown, so a status
// other than CORVATH_OK here means that there is no path. `partial` keeps its default of false,
// since a batch does not ask for the closest cell.
py::object path_object(const RawPath& raw, bool with_cells, bool with_real) {
  if (raw.status != CORVATH_OK) return py::none();
  Path path;
  path.points = pairs_array<int32_t>(raw.points.data(), raw.points.size());
  // Both arms are spelled as py::object because the conditional operator needs one common type.
  path.cells = with_cells ? py::object(pairs_array<int32_t>(raw.cells.data(), raw.cells.size()))
                          : py::object(py::none());
  path.length = raw.length;
  path.expanded = raw.expanded;
  path.cost = raw.cost;
  if (with_real) path.real = pairs_array<double>(raw.real.data(), raw.real.size());
  return py::cast(std::move(path));
}

// The latest path of `search` as a Path, copied once into its arrays.
py::object path_of_search(const corvath_search* search, bool with_cells, bool with_real = false) {
  // `items` and `count` are reused for the points and then the cells, so each result is copied
  // into numpy before the next call overwrites them. The pointers lead into the search memory,
  // which means this must run before `search` is given another task.
  Path path;
  const corvath_point* items = nullptr;
  size_t count = 0;
  corvath_path_points(search, &items, &count);
  path.points = pairs_array<int32_t>(items, count);
  if (with_cells) {
    corvath_path_cells(search, &items, &count);
    path.cells = pairs_array<int32_t>(items, count);
  } else {
    // A default-made py::object is a null handle and not None. Left like that, the is_none() test
    // in the pickling code would miss it.
    path.cells = py::none();
  }
  corvath_path_length(search, &path.length);
  corvath_path_cost(search, &path.cost);
  corvath_search_expanded(search, &path.expanded);
  if (with_real) {
    const corvath_real_point* real = nullptr;
    // Checked, unlike the readers above, because this one can run out of memory; read_path reports
    // the same case by returning false.
    check(corvath_path_real_points(search, &real, &count), "could not read the path's points");
    path.real = pairs_array<double>(real, count);
  }
  return py::cast(std::move(path));
}

// Without the GIL: false when the real points could not be read (no memory).
bool read_path(const corvath_search* search, bool with_cells, bool with_real, RawPath& raw) {
  // Reads in the same order as path_of_search, but into vectors, and reports failure by its return
  // value. It runs on pool threads, where an exception that left the thread's function would end
  // the process.
  const corvath_point* items = nullptr;
  size_t count = 0;
  corvath_path_points(search, &items, &count);
  raw.points.assign(items, items + count);
  if (with_cells) {
    corvath_path_cells(search, &items, &count);
    raw.cells.assign(items, items + count);
  }
  corvath_path_length(search, &raw.length);
  corvath_path_cost(search, &raw.cost);
  corvath_search_expanded(search, &raw.expanded);
  if (with_real) {
    const corvath_real_point* real = nullptr;
    if (corvath_path_real_points(search, &real, &count) != CORVATH_OK) return false;
    raw.real.assign(real, real + count);
  }
  return true;
}

// --- costs ----------------------------------------------------------------

// Why a cost is refused, or an empty string for a fit one.
std::string cost_fault(double cost) {
  // Comes first because NaN compares false with everything: `cost < 1` would let it pass. Minus
  // infinity is reported as infinite and not as below 1, and exactly 1 is accepted.
  if (std::isnan(cost)) return "is not a number";
  if (std::isinf(cost)) return "is infinite";
  if (cost < 1) return "is below 1";
  return "";
}

std::string cost_text(double cost) { return std::string(py::str(py::float_(cost))); }

// A cost given as a Python number, checked as the library would.
float cost_of(const py::handle& value) {
  // Python's float() turns True into 1.0 and "2" into 2.0, so without these tests a bool or a
  // numeric string would pass for a cost.
  const bool boolean =
      py::isinstance<py::bool_>(value) || py::isinstance(value, py::module_::import("numpy").attr("bool_"));
  if (boolean || py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value))
    fail(CORVATH_BAD_ARGUMENT, "a cost must be a number, got " + std::string(py::repr(value)));
  double cost = 0;
  try {
    cost = py::cast<double>(py::float_(py::reinterpret_borrow<py::object>(value)));
  } catch (py::error_already_set&) {
    fail(CORVATH_BAD_ARGUMENT, "a cost must be a number, got " + std::string(py::repr(value)));
  }
  // A double beyond float's range would be infinite in the layer.
  const float stored = static_cast<float>(cost);
  // Judges the rounded float, the value that gets stored, while the message shows the caller's
  // double. So 1e39 is refused as infinite, and 0.99999999, which rounds to 1.0f, is accepted.
  const std::string fault = cost_fault(stored);
  if (!fault.empty()) {
    fail(CORVATH_BAD_ARGUMENT,
         "cost " + cost_text(cost) + " " + fault + ": a cost is a finite number of at least 1");
  }
  return stored;
}

// The costs of a 2-D array of the grid's shape, checked cell by cell, as
// rows the C API takes: uint8 as bytes (1 to 255), every other integer or
// float dtype as float32 (the array's own memory when it is float32 with
// contiguous rows at increasing addresses, else a C-order copy).
struct CostRows {
  py::array keep;
  const void* data = nullptr;
  size_t stride = 0;  // in items
  // Tells load_costs which of the two C setters to call, and the check in cost_rows_of how to read
  // `data`.
  bool bytes = false;
};

// Finishes its checks before anything is written, so an array refused here leaves the grid as it
// was. The shape must equal the grid's; broadcasting is done beforehand, by set_cost_item. `keep`
// has the same duty as in WallBytes.
CostRows cost_rows_of(const py::handle& object, int32_t width, int32_t height) {
  if (!py::isinstance<py::array>(object)) {
    fail(CORVATH_BAD_ARGUMENT, "costs must be a numpy array of floats or uint8, got " +
                                   std::string(py::str(py::type::of(object).attr("__name__"))));
  }
  py::array array = py::reinterpret_borrow<py::array>(object);
  // 'f' takes in float16, float32 and float64, and 'i' and 'u' the integers. Bool has kind 'b' and
  // complex 'c', and both are refused.
  const char kind = array.dtype().kind();
  if (kind != 'f' && kind != 'u' && kind != 'i') {
    fail(CORVATH_BAD_ARGUMENT, "costs must have a float or integer dtype (uint8: 1 to 255), got " +
                                   std::string(py::str(array.dtype())));
  }
  // The number of dimensions is tested first, so that shape(1) is not asked of a 1-D array.
  if (array.ndim() != 2 || array.shape(0) != height || array.shape(1) != width) {
    std::string shape;
    for (py::ssize_t i = 0; i < array.ndim(); ++i) shape += (i ? ", " : "") + std::to_string(array.shape(i));
    fail(CORVATH_BAD_ARGUMENT, "costs of shape (" + shape + ") do not fit a grid of shape (" +
                                   std::to_string(height) + ", " + std::to_string(width) + ")");
  }
  CostRows rows;
  rows.bytes = kind == 'u' && array.itemsize() == 1;
  // Bytes per cell. numpy counts strides in bytes and the C API in cells, so this number converts
  // between the two.
  const py::ssize_t item = rows.bytes ? 1 : static_cast<py::ssize_t>(sizeof(float));
  // Using the array where it lies needs a fitting kind and item size, cells that touch within a
  // row, and rows that run forward a whole number of cells apart. Ten float32 columns out of a
  // 200-wide array have strides (800, 4): 800 >= 40 and 800 % 4 == 0, so the view is used with a
  // stride of 800 / 4 = 200. Axes of length 1 are left out of the stride tests.
  const bool own = (rows.bytes || (kind == 'f' && array.itemsize() == 4)) &&
                   (width == 1 || array.strides(1) == item) &&
                   (height == 1 || (array.strides(0) >= width * item && array.strides(0) % item == 0));
  if (!own) {
    // float64 and wider integers are narrowed here, so the loop below judges the float32 values
    // that will be stored.
    array = py::module_::import("numpy").attr("ascontiguousarray")(array, rows.bytes ? "uint8" : "float32");
  }
  rows.keep = array;
  rows.data = array.data();
  // A single row may carry a meaningless stride, so the width is used for it.
  rows.stride = height == 1 ? static_cast<size_t>(width) : static_cast<size_t>(array.strides(0) / item);
  // Checked here to name the first bad cell; the library would only refuse.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * rows.stride + static_cast<size_t>(x);
      // A double holds both uint8 and float32 values exactly, so the check sees the stored cost
      // unchanged. Among bytes, 0 is the one value that can fail.
      const double cost =
          rows.bytes ? static_cast<const uint8_t*>(rows.data)[at] : static_cast<const float*>(rows.data)[at];
      const std::string fault = cost_fault(cost);
      if (!fault.empty()) {
        // Shows a byte as a whole number, "0" and not "0.0", to match the array the caller passed.
        const std::string shown = rows.bytes ? std::to_string(static_cast<int>(cost)) : cost_text(cost);
        fail(CORVATH_BAD_ARGUMENT, "cost " + shown + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                                       ") " + fault + ": a cost is a finite number of " +
                                       (rows.bytes ? "1 to 255 as uint8" : "at least 1"));
      }
    }
  }
  return rows;
}

// --- grids ----------------------------------------------------------------

struct SearchFree {
  // Lets unique_ptr release the C object. It is noexcept because it runs inside destructors, where
  // a throw would end the process.
  void operator()(corvath_search* search) const noexcept { corvath_search_free(search); }
};
using SearchHandle = std::unique_ptr<corvath_search, SearchFree>;

// Called under the GIL, by single_search and by find_paths before its threads start, so a failure
// can be thrown on the calling thread as a StatusError.
SearchHandle new_search() {
  corvath_search* made = nullptr;
  check(corvath_search_create(&made), "could not make a search memory");
  return SearchHandle(made);
}

// One C grid with its size, its search memories and the lock that orders edits against batches.
// Methods check positions in int64_t and cast to int32_t once they are known to lie inside.
// Methods that write take edit_lock() after those checks, so a call they refuse neither waits nor
// changes anything. Reads and single queries take no lock: they keep the GIL while they run, and
// an edit writes with the GIL held as well, so the two cannot overlap.
class Grid {
 public:
  // Takes ownership of `owned`. The size is read once and cached, since no method here changes it.
  explicit Grid(corvath_grid* owned) : handle_(owned) { corvath_grid_size(handle_, &width_, &height_); }
  // A copied wrapper would free the same handle twice; copy() makes a second C grid instead.
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;
  // The body runs before the members are destroyed, so the search memories are freed after the
  // grid.
  ~Grid() { corvath_grid_free(handle_); }

  // Tests the range on the 64-bit values, because the casts below would hide an error: a width of
  // 4294967297 would become 1.
  static std::unique_ptr<Grid> create(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || width > CORVATH_GRID_MAX_SIDE || height > CORVATH_GRID_MAX_SIDE) {
      fail_size("a grid is 1 to " + std::to_string(CORVATH_GRID_MAX_SIDE) + " cells on each side, got " +
                std::to_string(width) + " x " + std::to_string(height));
    }
    corvath_grid* made = nullptr;
    check(corvath_grid_create(static_cast<int32_t>(width), static_cast<int32_t>(height), &made),
          "could not make a " + std::to_string(width) + " x " + std::to_string(height) + " grid");
    return std::make_unique<Grid>(made);
  }

  // wall_bytes_of has already bounded both sides, so the range test in create cannot fail here. No
  // edit lock is taken because nobody else knows the new grid yet. If setting the walls fails, the
  // unique_ptr frees it.
  static std::unique_ptr<Grid> from_walls(const py::handle& walls) {
    WallBytes bytes = wall_bytes_of(walls, "walls");
    auto grid = create(bytes.width, bytes.height);
    check(corvath_grid_set_cells(grid->handle_, bytes.data, bytes.stride), "could not set the walls");
    return grid;
  }

  static std::unique_ptr<Grid> from_map_bytes(std::string_view text, const std::string& source) {
    corvath_grid* made = nullptr;
    char error[256] = "";
    const corvath_status status =
        corvath_grid_load_map_text(text.data(), text.size(), &made, error, sizeof error);
    // A bad map is the status for which the loader's own text is shown, prefixed with `source` (a
    // file's path or "map text"). Other failures go to check with a general message.
    if (status == CORVATH_BAD_MAP) fail(status, source + ": " + error);
    check(status, "could not load " + source);
    return std::make_unique<Grid>(made);
  }

  // from_map_bytes takes a view, and the string made here for it lives until that call returns,
  // long enough for the loader to read it. A str is handed over as UTF-8.
  static std::unique_ptr<Grid> from_map_text(const py::object& text) {
    if (py::isinstance<py::bytes>(text)) return from_map_bytes(std::string(py::bytes(text)), "map text");
    if (py::isinstance<py::str>(text)) return from_map_bytes(py::cast<std::string>(text), "map text");
    fail(CORVATH_BAD_ARGUMENT,
         "map text must be str or bytes, got " + std::string(py::str(py::type::of(text).attr("__name__"))));
  }

  // Leaves the file work to Python's os.fspath and open, so a PathLike is accepted and a missing
  // file raises the usual OSError. Binary mode hands the bytes to the map loader as they are, line
  // endings included.
  static std::unique_ptr<Grid> from_map_file(const py::object& path) {
    py::object name = py::module_::import("os").attr("fspath")(path);
    py::object file = py::module_::import("io").attr("open")(name, "rb");
    py::bytes content;
    // A failed read closes the file as well, and the rethrow passes the original Python error on.
    try {
      content = file.attr("read")();
    } catch (...) {
      file.attr("close")();
      throw;
    }
    file.attr("close")();
    return from_map_bytes(std::string(content), py::cast<std::string>(py::str(name)));
  }

  // The new wrapper begins with its own lock and without search memories; those are not copied.
  std::unique_ptr<Grid> copy() const {
    corvath_grid* made = nullptr;
    check(corvath_grid_copy(handle_, &made), "could not copy the grid");
    return std::make_unique<Grid>(made);
  }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint64_t edit_count() const {
    uint64_t count = 0;
    corvath_grid_edit_count(handle_, &count);
    return count;
  }

  // The library writes straight into the new numpy array. Its rows are contiguous, so the stride
  // equals the width, and the static_assert backs the reading of numpy's bools as single bytes.
  py::array_t<bool> walls() const {
    py::array_t<bool> out({static_cast<py::ssize_t>(height_), static_cast<py::ssize_t>(width_)});
    static_assert(sizeof(bool) == 1);
    check(corvath_grid_get_cells(handle_, reinterpret_cast<uint8_t*>(out.mutable_data()),
                                 static_cast<size_t>(width_)),
          "could not read the walls");
    return out;
  }

  void load_walls(const py::handle& walls) {
    // Stays in scope until the C call has returned, because it keeps alive the memory that `data`
    // points into.
    WallBytes bytes = wall_bytes_of(walls, "walls");
    if (bytes.width != width_ || bytes.height != height_) {
      fail(CORVATH_BAD_ARGUMENT, "walls of shape (" + std::to_string(bytes.height) + ", " +
                                     std::to_string(bytes.width) + ") do not fit a grid of shape (" +
                                     std::to_string(height_) + ", " + std::to_string(width_) + ")");
    }
    auto lock = edit_lock();
    check(corvath_grid_set_cells(handle_, bytes.data, bytes.stride), "could not set the walls");
  }

  py::array_t<float> costs() const {
    py::array_t<float> out({static_cast<py::ssize_t>(height_), static_cast<py::ssize_t>(width_)});
    check(corvath_grid_get_costs(handle_, out.mutable_data(), static_cast<size_t>(width_)),
          "could not read the costs");
    // Read-only, so that grid.costs[...] = c fails aloud instead of editing a copy.
    out.attr("flags").attr("writeable") = false;
    return out;
  }

  void load_costs(const py::handle& costs) {
    const CostRows rows = cost_rows_of(costs, width_, height_);
    auto lock = edit_lock();
    // Both setters get the stride in cells, which for uint8 is the same number as in bytes.
    check(rows.bytes ? corvath_grid_set_costs_u8(handle_, static_cast<const uint8_t*>(rows.data), rows.stride)
                     : corvath_grid_set_costs(handle_, static_cast<const float*>(rows.data), rows.stride),
          "could not set the costs");
  }

  // The cell is checked before the cost, so a call that is wrong in both raises OutOfRangeError.
  // Converting the cost may run Python code, such as a __float__ method, and is done before the
  // lock is taken.
  void set_cost(int64_t x, int64_t y, const py::handle& cost) {
    check_cell(x, y, "cell");
    const float value = cost_of(cost);
    auto lock = edit_lock();
    check(corvath_grid_set_cost(handle_, static_cast<int32_t>(x), static_cast<int32_t>(y), value),
          "could not set a cost");
  }

  double get_cost(int64_t x, int64_t y) const {
    check_cell(x, y, "cell");
    float cost = 1;
    check(corvath_grid_get_cost(handle_, static_cast<int32_t>(x), static_cast<int32_t>(y), &cost),
          "could not read a cost");
    // The widening from float is exact, so a cost set as 1.1 reads back as 1.100000023841858, the
    // nearest float32.
    return cost;
  }

  // check_rect lets a width or height of 0 through, and the cost is checked even then, so a bad
  // cost for an empty rectangle still raises.
  void fill_costs(int64_t x, int64_t y, int64_t w, int64_t h, const py::handle& cost) {
    check_rect(x, y, w, h);
    const float value = cost_of(cost);
    auto lock = edit_lock();
    check(corvath_grid_fill_cost_rect(handle_, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                      static_cast<int32_t>(w), static_cast<int32_t>(h), value),
          "could not fill a rectangle's costs");
  }

  void clear_costs() {
    auto lock = edit_lock();
    check(corvath_grid_clear_costs(handle_), "could not clear the costs");
  }

  bool has_costs() const {
    int32_t has = 0;
    check(corvath_grid_has_costs(handle_, &has), "could not read the cost layer");
    return has != 0;
  }

  // grid.cost_at[y, x] and grid.cost_at[y0:y1, x0:x1]: rows first.
  py::object get_cost_item(const py::handle& key) const {
    auto [rows, columns] = spans_of(key);
    // The spans come rows first and get_cost takes the column first, hence the swapped order.
    if (rows.single && columns.single) return py::float_(get_cost(columns.begin, rows.begin));
    // Indexing gives a view into the full read-only array. The copy has just the rectangle's size,
    // can be written to, and lets the full array go.
    py::object part = costs()[index_of(rows, columns)];
    return part.attr("copy")();
  }

  // A number goes to fill_costs, which sends the rectangle to the library in one call. An array is
  // merged into a copy of the full layer, which is then loaded as a whole. A 0-d numpy array
  // counts as a number, while a list or tuple counts as an array.
  void set_cost_item(const py::handle& key, const py::handle& value) {
    auto [rows, columns] = spans_of(key);
    const bool array =
        (py::isinstance<py::array>(value) && py::reinterpret_borrow<py::array>(value).ndim() > 0) ||
        py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value);
    if (!array) {
      fill_costs(columns.begin, rows.begin, columns.count, rows.count, value);
      return;
    }
    // An array for the rectangle: every cost read, the rectangle written,
    // every cost set again (checked as a whole).
    py::module_ np = py::module_::import("numpy");
    py::array given = np.attr("asarray")(value);
    // Must come before the copy below, whose "unsafe" casting would turn bools into costs without
    // complaint.
    const char kind = given.dtype().kind();
    if (kind != 'f' && kind != 'u' && kind != 'i') {
      fail(CORVATH_BAD_ARGUMENT, "costs assigned to a rectangle must be floats or integers, got dtype " +
                                     std::string(py::str(given.dtype())));
    }
    // costs() returns a read-only array, and copyto needs one it can write to.
    py::array all = costs().attr("copy")();
    // A view into `all`: what is written to `target` lands in `all`, which load_costs then takes.
    py::object target = rectangle_of(all, rows, columns);
    const py::object fitted = fitted_to_rectangle(np, given, rows, columns, "costs");
    // A float64 cost beyond float32's range lands as inf and is refused.
    py::object errstate = np.attr("errstate")(py::arg("over") = "ignore", py::arg("invalid") = "ignore");
    // The context manager is driven by hand, so __exit__ has to run on both ways out. Without the
    // call in the handler, a failed copy would leave numpy's error settings changed for the
    // caller.
    errstate.attr("__enter__")();
    try {
      np.attr("copyto")(target, fitted, "unsafe");
    } catch (...) {
      errstate.attr("__exit__")(py::none(), py::none(), py::none());
      throw;
    }
    errstate.attr("__exit__")(py::none(), py::none(), py::none());
    // Checks the full layer again. The cells outside the rectangle still hold the costs read from
    // the grid, so a cell named in an error is expected to lie inside it.
    load_costs(all);
  }

  // Makes the later casts to int32_t sound: a value that passes lies in [0, side), and the sides
  // are int32_t themselves. `what` opens the message, as in "query 3: goal".
  void check_cell(int64_t x, int64_t y, const char* what) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
      fail(CORVATH_OUT_OF_RANGE, std::string(what) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                                     ") is outside the " + std::to_string(width_) + " x " +
                                     std::to_string(height_) + " grid");
    }
  }

  bool is_wall(int64_t x, int64_t y) const {
    check_cell(x, y, "cell");
    int32_t wall = 0;
    check(corvath_grid_is_wall(handle_, static_cast<int32_t>(x), static_cast<int32_t>(y), &wall),
          "could not read a cell");
    return wall != 0;
  }

  void set_wall(int64_t x, int64_t y, bool wall) {
    check_cell(x, y, "cell");
    auto lock = edit_lock();
    check(corvath_grid_set_wall(handle_, static_cast<int32_t>(x), static_cast<int32_t>(y), wall),
          "could not set a cell");
  }

  // The rectangle is half-open, so x + w may equal the width: on a grid 10 wide, x = 8 with w = 2
  // passes and with w = 3 does not. w = 0 passes too, even at x = 10, which is what an empty slice
  // can produce.
  void check_rect(int64_t x, int64_t y, int64_t w, int64_t h) const {
    if (w < 0 || h < 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_) {
      fail(CORVATH_OUT_OF_RANGE, "rectangle at (" + std::to_string(x) + ", " + std::to_string(y) + ") of " +
                                     std::to_string(w) + " x " + std::to_string(h) + " is not inside the " +
                                     std::to_string(width_) + " x " + std::to_string(height_) + " grid");
    }
  }

  // Also the way of grid[y, x] = wall, which arrives as a rectangle of 1 x 1.
  void fill_rect(int64_t x, int64_t y, int64_t w, int64_t h, bool wall) {
    check_rect(x, y, w, h);
    auto lock = edit_lock();
    check(corvath_grid_fill_rect(handle_, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                 static_cast<int32_t>(w), static_cast<int32_t>(h), wall),
          "could not fill a rectangle");
  }

  // grid[y, x] and grid[y0:y1, x0:x1]: rows first, as in numpy.
  struct Span {
    // `begin` is already counted from the first row or column, negative indices resolved; `count`
    // is 0 for an empty slice.
    int64_t begin, count;
    // Set for an integer index, whose axis is dropped from a result as in numpy: grid[2, 1:4] has
    // shape (3,), while grid[2:3, 1:4] has (1, 3).
    bool single;
  };

  // Resolves one half of a key by numpy's rules: a slice is clipped to the axis, an integer has to
  // lie on it. On an axis of 10, 7:99 gives begin 7 and count 3, 5:2 gives count 0, and -1 gives
  // 9. The index -11 is still -1 after the addition and is refused.
  static Span span_of(const py::handle& key, int32_t size, const char* axis) {
    if (py::isinstance<py::slice>(key)) {
      py::ssize_t start = 0, stop = 0, step = 0, count = 0;
      if (!py::reinterpret_borrow<py::slice>(key).compute(size, &start, &stop, &step, &count)) {
        throw py::error_already_set();
      }
      // The rectangle calls describe a solid block, so a stepped or reversed slice has no
      // counterpart there. A step left out has become 1 by now.
      if (step != 1) fail(CORVATH_BAD_ARGUMENT, std::string("a ") + axis + " slice must have step 1");
      return {start, count, false};
    }
    int64_t index = 0;
    try {
      // Accepts numpy integers through __index__ and refuses floats, so grid[1.0, 2] is an error
      // here too.
      index = py::cast<int64_t>(py::module_::import("operator").attr("index")(key));
    } catch (py::error_already_set&) {
      fail(CORVATH_BAD_ARGUMENT, std::string("a ") + axis + " index must be an integer or a slice, got " +
                                     std::string(py::repr(key)));
    }
    // Kept for the message, so that the user reads the index as written, -11 and not the shifted
    // -1.
    const int64_t original = index;
    if (index < 0) index += size;
    if (index < 0 || index >= size) {
      fail(CORVATH_OUT_OF_RANGE, std::string(axis) + " index " + std::to_string(original) +
                                     " is outside the grid's " + std::to_string(size) + " " + axis + "s");
    }
    return {index, 1, true};
  }

  // Uses slices even for a single row or column, unlike index_of, so the result keeps two
  // dimensions and matches the shape that fitted_to_rectangle produces. Plain slicing yields a
  // view, so writing to it reaches the array behind `all`.
  static py::object rectangle_of(const py::handle& all, const Span& rows, const Span& columns) {
    return all[py::make_tuple(py::slice(rows.begin, rows.begin + rows.count, 1),
                              py::slice(columns.begin, columns.begin + columns.count, 1))];
  }

  // `given` broadcast to the rectangle's shape; a single row or column takes
  // any array of its length. `what` names the values in the error.
  static py::object fitted_to_rectangle(const py::module_& np, const py::array& given, const Span& rows,
                                        const Span& columns, const char* what) {
    py::tuple shape = py::make_tuple(rows.count, columns.count);
    try {
      // With an integer index the values are first reshaped, so five values for grid[0:5, 2]
      // become a 5 x 1 column; broadcasting alone would take shape (5,) for a row and fail against
      // (5, 1). With two slices, reshape gets the array's own shape and changes nothing, and
      // broadcasting does the fitting.
      return np.attr("broadcast_to")(
          given.attr("reshape")(rows.single || columns.single ? py::object(shape) : given.attr("shape")),
          shape);
    } catch (py::error_already_set&) {
      fail(CORVATH_BAD_ARGUMENT, std::string(what) + " of shape " +
                                     std::string(py::str(given.attr("shape"))) +
                                     " do not fit the rectangle of shape " + std::string(py::str(shape)));
    }
  }

  // Wants a tuple of exactly two, so grid[3] and grid[:, :, 0] are refused. The pair it returns is
  // rows first; callers swap the two when they call methods that take (x, y).
  std::pair<Span, Span> spans_of(const py::handle& key) const {
    if (!py::isinstance<py::tuple>(key) || py::len(key) != 2) {
      fail(CORVATH_BAD_ARGUMENT, "index a grid as grid[y, x] or grid[y0:y1, x0:x1] (rows first), got " +
                                     std::string(py::repr(key)));
    }
    py::tuple pair = py::reinterpret_borrow<py::tuple>(key);
    return {span_of(pair[0], height_, "row"), span_of(pair[1], width_, "column")};
  }

  py::object get_item(const py::handle& key) const {
    auto [rows, columns] = spans_of(key);
    // One cell is asked of the library directly, without building the wall array of the whole
    // grid.
    if (rows.single && columns.single) return py::bool_(is_wall(columns.begin, rows.begin));
    py::array_t<bool> all = walls();
    py::object part = all[index_of(rows, columns)];
    // Without the copy the small result would be a view that keeps the array of the whole grid in
    // memory.
    return part.attr("copy")();
  }

  // Leaves an integer as an integer, so that numpy drops that axis when reading; rectangle_of,
  // used for writing, keeps it.
  static py::tuple index_of(const Span& rows, const Span& columns) {
    return py::make_tuple(rows.single ? py::object(py::int_(rows.begin))
                                      : py::object(py::slice(rows.begin, rows.begin + rows.count, 1)),
                          columns.single
                              ? py::object(py::int_(columns.begin))
                              : py::object(py::slice(columns.begin, columns.begin + columns.count, 1)));
  }

  void set_item(const py::handle& key, const py::handle& value) {
    auto [rows, columns] = spans_of(key);
    // A 0-d array has no length to spread over a rectangle, so it is treated as a single value.
    const bool zero_d =
        py::isinstance<py::array>(value) && py::reinterpret_borrow<py::array>(value).ndim() == 0;
    const bool sequence = !zero_d && (py::isinstance<py::array>(value) || py::isinstance<py::list>(value) ||
                                      py::isinstance<py::tuple>(value));
    if (!sequence) {
      // Begins as a kind that the test below refuses, so a float, a string or None fails unless
      // something better is found. Python bools and ints are let in, nonzero meaning wall, and a
      // 0-d array is judged by its dtype.
      char kind = 'f';
      if (zero_d) kind = py::reinterpret_borrow<py::array>(value).dtype().kind();
      if (py::isinstance<py::bool_>(value) || py::isinstance<py::int_>(value)) kind = 'b';
      if (kind != 'b' && kind != 'i' && kind != 'u') {
        fail(CORVATH_BAD_ARGUMENT,
             "a wall value must be a bool (or an array of them), got " + std::string(py::repr(value)));
      }
      fill_rect(columns.begin, rows.begin, columns.count, rows.count, PyObject_IsTrue(value.ptr()) == 1);
      return;
    }
    // An array for the rectangle: read every cell, write the rectangle,
    // set every cell again (one rebuild).
    py::module_ np = py::module_::import("numpy");
    py::array given = np.attr("asarray")(value);
    const char kind = given.dtype().kind();
    // The same dtypes as in wall_bytes_of. It has to be tested here because the unsafe copy below
    // would convert others without complaint, after which load_walls would see just the bool
    // array.
    if (!((kind == 'b' || kind == 'u') && given.itemsize() == 1)) {
      fail(CORVATH_BAD_ARGUMENT, "walls assigned to a rectangle must have dtype bool or uint8, got " +
                                     std::string(py::str(given.dtype())));
    }
    py::array_t<bool> all = walls();
    py::object target = rectangle_of(all, rows, columns);
    const py::object fitted = fitted_to_rectangle(np, given, rows, columns, "walls");
    // `all` holds bools, so a nonzero uint8 such as 2 becomes True on its way in.
    np.attr("copyto")(target, fitted, "unsafe");
    load_walls(all);
  }

  bool same_region(const py::handle& a, const py::handle& b) const {
    auto [ax, ay] = cell_of(a, "a");
    auto [bx, by] = cell_of(b, "b");
    check_cell(ax, ay, "cell a");
    check_cell(bx, by, "cell b");
    int32_t same = 0;
    check(corvath_same_region(handle_, static_cast<int32_t>(ax), static_cast<int32_t>(ay),
                              static_cast<int32_t>(bx), static_cast<int32_t>(by), &same),
          "could not compare regions");
    return same != 0;
  }

  // The region around a cell by a scan-line fill: its size, and its cells
  // as a mask when asked for.
  py::array_t<bool> region_fill(const py::handle& cell) {
    auto [x, y] = cell_of(cell, "cell");
    check_cell(x, y, "cell");
    py::array_t<bool> mask({static_cast<py::ssize_t>(height_), static_cast<py::ssize_t>(width_)});
    static_assert(sizeof(bool) == 1);
    uint64_t count = 0;
    // The library uses the grid's single search memory for this, so it must not run between a
    // query and the reading of that query's result.
    check(corvath_region_fill(single_search(), handle_, static_cast<int32_t>(x), static_cast<int32_t>(y),
                              reinterpret_cast<uint8_t*>(mask.mutable_data()), static_cast<size_t>(width_),
                              &count),
          "could not fill the region");
    return mask;
  }

  uint64_t region_size(const py::handle& cell) {
    auto [x, y] = cell_of(cell, "cell");
    check_cell(x, y, "cell");
    uint64_t count = 0;
    // A null mask with stride 0 asks for the count alone, which spares an array the size of the
    // grid.
    check(corvath_region_fill(single_search(), handle_, static_cast<int32_t>(x), static_cast<int32_t>(y),
                              nullptr, 0, &count),
          "could not fill the region");
    return count;
  }

  // A (k, 2) array of cells inside the grid, at least one.
  std::vector<corvath_point> checked_points(const py::handle& object, const char* what,
                                            const char* one) const {
    // The pairs come in an even number and are appended in input order, so a point's index is the
    // row it came from. find_nearest relies on this when it hands the library's indices back to
    // Python.
    const std::vector<int64_t> pairs = cell_pairs_of(object, what);
    std::vector<corvath_point> points;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      check_cell(pairs[i], pairs[i + 1], one);
      points.push_back({static_cast<int32_t>(pairs[i]), static_cast<int32_t>(pairs[i + 1])});
    }
    if (points.empty()) fail(CORVATH_BAD_ARGUMENT, std::string(what) + " must hold at least one cell");
    return points;
  }

  // A distance field from the (k, 2) sources (corvath_distance_field): the
  // float32 cost of every cell, +inf where none reaches; with `flow`, also
  // the uint8 flow directions (FLOW_EAST ... FLOW_NONE).
  py::object distance_field(const py::handle& sources, const std::string& rule, std::optional<double> budget,
                            bool flow, std::string_view cost_rule) {
    const std::vector<int64_t> pairs = cell_pairs_of(sources, "sources");
    std::vector<corvath_point> points;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      check_cell(pairs[i], pairs[i + 1], "a source");
      points.push_back({static_cast<int32_t>(pairs[i]), static_cast<int32_t>(pairs[i + 1])});
    }
    if (points.empty()) fail(CORVATH_BAD_ARGUMENT, "a distance field needs at least one source");
    corvath_field_query q = corvath_field_query_init();
    // The query holds bare pointers, so `points` has to outlive the library call; the same goes
    // for `from` and `to` in find_nearest.
    q.sources = points.data();
    q.source_count = points.size();
    q.rule = field_rule_named(rule);
    q.cost_rule = cost_rule_named(cost_rule);
    // Without a budget the value that corvath_field_query_init set stays in place.
    if (budget) q.budget = *budget;
    const std::vector<py::ssize_t> shape = {height_, width_};
    py::array_t<float> costs(shape);
    check(corvath_distance_field(single_search(), handle_, &q, costs.mutable_data(),
                                 static_cast<size_t>(width_)),
          "could not grow the distance field");
    if (!flow) return costs;
    py::array_t<uint8_t> directions(shape);
    // Is given neither grid nor sources: the directions come from the field that this search
    // memory has just grown. No other use of single_search() may come between the two calls.
    check(corvath_flow_field(single_search(), directions.mutable_data(), static_cast<size_t>(width_)),
          "could not read the flow field");
    return py::make_tuple(costs, directions);
  }

  // The nearest of many goals from many starts (corvath_find_nearest):
  // None, or (Path, goal index, start index).
  py::object find_nearest(const py::handle& starts, const py::handle& goals, const std::string& rule,
                          bool cells, std::string_view cost_rule) {
    const std::vector<corvath_point> from = checked_points(starts, "starts", "a start");
    const std::vector<corvath_point> to = checked_points(goals, "goals", "a goal");
    corvath_nearest_query q = corvath_nearest_query_init();
    q.starts = from.data();
    q.start_count = from.size();
    q.goals = to.data();
    q.goal_count = to.size();
    q.rule = field_rule_named(rule);
    q.flags = cells ? CORVATH_QUERY_CELLS : 0u;
    q.cost_rule = cost_rule_named(cost_rule);
    size_t goal = 0, start = 0;
    corvath_search* search = single_search();
    const corvath_status status = corvath_find_nearest(search, handle_, &q, &goal, &start);
    // Having no path is an answer, so it has to be taken out before check, which would throw for
    // it.
    if (status == CORVATH_NO_PATH) return py::none();
    check(status, "the nearest-goal query failed");
    return py::make_tuple(path_of_search(search, cells), goal, start);
  }

  // A query with its trace: (Path or None, (k, 5) int32 events).
  py::tuple trace(const py::handle& start, const py::handle& goal, const std::string& method,
                  const std::optional<std::string>& rule, bool cells, std::string_view cost_rule,
                  bool centres) {
    // Resolved before the cells are read, so a call with a wrong method name and a wrong cell
    // reports the name.
    const Choice choice = choice_of(method, rule, cost_rule, cells, centres);
    auto [sx, sy] = cell_of(start, "start");
    auto [gx, gy] = cell_of(goal, "goal");
    check_cell(sx, sy, "start");
    check_cell(gx, gy, "goal");
    corvath_query query = query_of(choice, sx, sy, gx, gy);
    // Added to the flags that query_of took from the choice, so cells and centres go on working.
    query.flags |= CORVATH_QUERY_TRACE;
    corvath_search* search = single_search();
    const corvath_status status = corvath_find_path(search, handle_, &query);
    // A query without a path still has events worth returning, so this status goes on to the code
    // below and the path becomes None there.
    if (status != CORVATH_NO_PATH) check_query(status, choice);
    const corvath_trace_event* items = nullptr;
    size_t count = 0;
    corvath_trace(search, &items, &count);
    static_assert(sizeof(corvath_trace_event) == 5 * sizeof(int32_t), "events are read as (k, 5) int32 rows");
    py::array_t<int32_t> events({static_cast<py::ssize_t>(count), py::ssize_t{5}});
    // With no events `items` may be null, which memcpy does not accept.
    if (count > 0) std::memcpy(events.mutable_data(), items, count * sizeof(corvath_trace_event));
    py::object path =
        status == CORVATH_OK ? path_of_search(search, cells, real_of(choice)) : py::object(py::none());
    return py::make_tuple(path, events);
  }

  // Words a refused rule as check_query does. A failure to build is thrown, whereas find_paths
  // ignores it, because building is all that this caller asked for and the queries can do without.
  void prepare(const std::string& method, const std::optional<std::string>& rule) const {
    const Choice choice = choice_of(method, rule);
    const corvath_status status = corvath_grid_prepare(handle_, choice.method, choice.rule);
    if (status == CORVATH_BAD_ARGUMENT) {
      fail(status, "method '" + choice.method_name + "' does not take rule '" + choice.rule_name + "'");
    }
    check(status, "could not prepare for method '" + choice.method_name + "'");
  }

  // Two statuses besides CORVATH_OK are answers: CORVATH_NO_PATH becomes None, and
  // CORVATH_PARTIAL_PATH a Path marked partial. The rest throw in check_query. The query runs on
  // the grid's single search memory, and its path is copied out before returning, so the next call
  // can use that memory again.
  py::object find_path(const py::handle& start, const py::handle& goal, const std::string& method,
                       const std::optional<std::string>& rule, bool cells, bool closest,
                       std::string_view cost_rule, bool centres) {
    const Choice choice = choice_of(method, rule, cost_rule, cells, centres);
    auto [sx, sy] = cell_of(start, "start");
    auto [gx, gy] = cell_of(goal, "goal");
    check_cell(sx, sy, "start");
    check_cell(gx, gy, "goal");
    corvath_query query = query_of(choice, sx, sy, gx, gy);
    if (closest) query.flags |= CORVATH_QUERY_CLOSEST;
    corvath_search* search = single_search();
    const corvath_status status = corvath_find_path(search, handle_, &query);
    if (status == CORVATH_NO_PATH) return py::none();
    if (status != CORVATH_PARTIAL_PATH) check_query(status, choice);
    py::object path = path_of_search(search, cells, real_of(choice));
    // The Path is a Python object by now, so it is changed through a reference; path_of_search
    // does not know the status.
    path.cast<Path&>().partial = status == CORVATH_PARTIAL_PATH;
    return path;
  }

  // Works in three stages. With the GIL held it checks the arguments and gathers search memories;
  // without it, threads answer the queries into RawPaths; with the GIL back, those become Python
  // objects in the order of the queries. Errors are thrown in the first and last stages, while the
  // threads just record a status.
  py::list find_paths(const py::handle& starts, const py::handle& goals, const std::string& method,
                      const std::optional<std::string>& rule, std::optional<int64_t> threads, bool cells,
                      std::string_view cost_rule, bool centres) {
    const Choice choice = choice_of(method, rule, cost_rule, cells, centres);
    const bool real = real_of(choice);
    const std::vector<int64_t> from = cell_pairs_of(starts, "starts");
    const std::vector<int64_t> to = cell_pairs_of(goals, "goals");
    // The sizes count numbers, two to a cell, hence the halving here and in `count`.
    if (from.size() != to.size()) {
      fail(CORVATH_BAD_ARGUMENT, "starts and goals must have the same number of rows, got " +
                                     std::to_string(from.size() / 2) + " and " +
                                     std::to_string(to.size() / 2));
    }
    const size_t count = from.size() / 2;
    for (size_t i = 0; i < count; ++i) {
      check_cell(from[2 * i], from[2 * i + 1], ("query " + std::to_string(i) + ": start").c_str());
      check_cell(to[2 * i], to[2 * i + 1], ("query " + std::to_string(i) + ": goal").c_str());
    }
    // hardware_concurrency may return 0 when the number is unknown, so at least 1 is taken.
    int64_t workers =
        threads ? *threads : static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    if (workers < 1) fail(CORVATH_BAD_ARGUMENT, "threads must be at least 1, got " + std::to_string(workers));
    // Surplus threads are cut off: 3 queries with 8 threads use 3. An empty batch still counts one
    // worker, because searches[0] is used below without a test.
    workers = std::min<int64_t>(workers, std::max<size_t>(count, 1));

    // Has its full size before the threads start and is not resized while they run. Element i is
    // written by the one thread that drew query i, so no lock is needed, and the order of the
    // results does not hang on scheduling.
    std::vector<RawPath> results(count);
    // May give fewer than asked for, or none; the loop after it makes the rest while the GIL is
    // still held.
    std::vector<SearchHandle> searches = take_spare_searches(static_cast<size_t>(workers));
    while (searches.size() < static_cast<size_t>(workers)) searches.push_back(new_search());
    {
      // Has to come before the shared lock. An edit may own edits_ while it waits to take the GIL
      // back in edit_lock; waiting for that lock with the GIL in hand would block both for good.
      // On leaving the block the order is reversed by the language: the lock is dropped first,
      // then the GIL is taken again.
      py::gil_scoped_release release;
      std::shared_lock lock(edits_);
      // Everything the queries would build as they go, built first: the
      // answers then do not hang on which thread ran which query first.
      // Without it (no memory) the queries still answer.
      if (count > 0) corvath_grid_prepare(handle_, choice.method, choice.rule);
      // The first query not yet handed out. It can run past `count`, because a thread that finds
      // nothing left has added its block already.
      std::atomic<size_t> next{0};
      auto work = [&](corvath_search* search) {
        // Queries are taken in small blocks, so that threads share the
        // work whatever each query costs; the blocks shrink towards the end
        // (a .scen file lists its longest queries last), so that no thread
        // is left with a long block while the others wait.
        for (;;) {
          // The inner min keeps this unsigned subtraction from wrapping once `next` has passed
          // `count`. The relaxed read may be out of date, which affects the size of a block but
          // not who gets which query: fetch_add settles that.
          const size_t left = count - std::min(count, next.load(std::memory_order_relaxed));
          // A quarter of an even share of what is left, held between 1 and 16. With 4 workers,
          // 1000 left gives 1000 / 16 = 62, cut to 16; 100 left gives 6; 10 left gives 0, raised
          // to 1, so that the loop still moves on.
          const size_t block = std::clamp<size_t>(left / (4 * static_cast<size_t>(workers)), 1, 16);
          const size_t begin = next.fetch_add(block);
          if (begin >= count) return;
          // A block may reach past the end of the batch, so its end is cut at `count`.
          for (size_t i = begin; i < std::min(count, begin + block); ++i) {
            corvath_query query = query_of(choice, from[2 * i], from[2 * i + 1], to[2 * i], to[2 * i + 1]);
            RawPath& raw = results[i];
            // The status is stored and not thrown, since a throw from a pool thread could not
            // reach the caller. If copying the path out fails, the status is changed to
            // CORVATH_NO_MEMORY and thrown after the threads have ended.
            raw.status = corvath_find_path(search, handle_, &query);
            if (raw.status == CORVATH_OK && !read_path(search, cells, real, raw))
              raw.status = CORVATH_NO_MEMORY;
          }
        }
      };
      std::vector<std::thread> pool;
      // Starts one thread fewer than there are workers, since the calling thread takes a share
      // itself with searches[0].
      for (int64_t t = 1; t < workers; ++t) pool.emplace_back(work, searches[t].get());
      work(searches[0].get());
      // The threads work on `next`, `results` and the two pair vectors by reference, so they must
      // end before this block does. Destroying a std::thread that was not joined would also end
      // the process.
      for (auto& thread : pool) thread.join();
    }
    // Comes before the results are looked at, so that the memories are kept even when a failed
    // query throws below.
    keep_spare_searches(std::move(searches));
    py::list out;
    for (size_t i = 0; i < count; ++i) {
      // The first failed query in input order throws, and the answers of the whole batch are
      // dropped with it. A query without a path does not count as failed and puts None into the
      // list.
      if (results[i].status != CORVATH_NO_PATH) check_query(results[i].status, choice);
      out.append(path_object(results[i], cells, real));
    }
    return out;
  }

 private:
  // Tells whether real points are copied along with a path; for the other methods real_points_of
  // works them out later from the cells.
  static bool real_of(const Choice& choice) { return choice.method == CORVATH_METHOD_ANY_ANGLE; }

  // The casts rely on check_cell having passed the values. It begins from corvath_query_init, so
  // fields not set here keep the library's defaults. It touches no Python object, which lets the
  // batch threads call it without the GIL.
  static corvath_query query_of(const Choice& choice, int64_t sx, int64_t sy, int64_t gx, int64_t gy) {
    corvath_query query = corvath_query_init();
    query.start_x = static_cast<int32_t>(sx), query.start_y = static_cast<int32_t>(sy);
    query.goal_x = static_cast<int32_t>(gx), query.goal_y = static_cast<int32_t>(gy);
    query.method = choice.method;
    query.rule = choice.rule;
    query.flags = choice.flags;
    query.cost_rule = choice.cost_rule;
    return query;
  }

  // For a status that is no answer. A bad argument is read as a rule the method does not take,
  // because choice_of has already refused cells and centres where they do not fit the method.
  static void check_query(corvath_status status, const Choice& choice) {
    if (status == CORVATH_BAD_ARGUMENT) {
      fail(status, "method '" + choice.method_name + "' does not take rule '" + choice.rule_name + "'");
    }
    check(status, "the query failed");
  }

  // A batch's search memories are kept for the grid's next batch, which
  // then finds them grown to the grid and mapped in; batches running side
  // by side make more, and the spares are bounded by the core count.
  std::vector<SearchHandle> take_spare_searches(size_t most) {
    // The memories are moved out of the pool, not lent, so two batches running side by side cannot
    // end up with the same one.
    std::lock_guard hold(spares_lock_);
    std::vector<SearchHandle> taken;
    while (!spares_.empty() && taken.size() < most) {
      taken.push_back(std::move(spares_.back()));
      spares_.pop_back();
    }
    return taken;
  }

  void keep_spare_searches(std::vector<SearchHandle> searches) {
    // Memories beyond this bound stay in `searches` and are freed with it when the function
    // returns, after the lock has been released.
    const size_t most = std::max(1u, std::thread::hardware_concurrency());
    std::lock_guard hold(spares_lock_);
    for (auto& search : searches)
      if (spares_.size() < most) spares_.push_back(std::move(search));
  }

  // The search memory of the calls made under the GIL, made at the first.
  corvath_search* single_search() {
    // Shared by single queries, region fills and distance fields, so what one of them leaves here
    // must be copied out before the next begins. Making it can throw for want of memory.
    if (!search_) search_ = new_search();
    return search_.get();
  }

  // Edits wait (without the GIL) for batches on other threads to end.
  std::unique_lock<std::shared_mutex> edit_lock() {
    // When nobody holds the lock, the GIL is kept. Otherwise it is let go before blocking, because
    // another edit may own edits_ and be waiting to take the GIL back; blocking here with the GIL
    // would stop both. The release ends with the inner block, so the caller gets the lock with the
    // GIL held again.
    std::unique_lock lock(edits_, std::try_to_lock);
    if (!lock) {
      py::gil_scoped_release release;
      lock.lock();
    }
    return lock;
  }

  corvath_grid* handle_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  // For calls that keep the GIL; batch threads take theirs from spares_ or have new ones made.
  SearchHandle search_;
  // Held while handles are moved in or out of spares_, not while a search runs.
  std::mutex spares_lock_;
  std::vector<SearchHandle> spares_;
  // Held shared by a batch for as long as its threads run, and exclusively by an edit. Single
  // queries do not take it; the GIL keeps them apart from edits.
  std::shared_mutex edits_;
};

py::tuple shape_of(const Grid& grid) { return py::make_tuple(grid.height(), grid.width()); }

// grid.cost_at: the grid's costs as an indexable object.
struct CostAt {
  // Refers to the Python object and not to the C++ Grid inside it, so after c = Grid(5, 5).cost_at
  // the grid lives on through `c`.
  py::object grid;
};

}  // namespace

// Runs when Python imports the module. The exception classes are made before the translator that
// reads them is registered, and both come before the bound classes.
PYBIND11_MODULE(_corvath, m) {
  m.doc() = "The native part of corvath: grids, paths and their searches (see the corvath package).";

  // Must exist before `subclass` is called, which lists it as the first base.
  error_classes.base = PyErr_NewExceptionWithDoc(
      "corvath.Error",
      "A call into the grid library failed. `status` names the library's status code\n"
      "(\"bad argument\", \"out of range\", \"no memory\", \"bad map\"); the message ends with it.",
      PyExc_Exception, nullptr);
  // Gives each class two bases, corvath.Error and a built-in, so that `except IndexError` catches
  // an OutOfRangeError as well. If a class cannot be made, the throw makes the import fail with
  // the Python error that is pending.
  auto subclass = [&](const char* name, const char* status, PyObject* builtin, const char* doc) {
    py::tuple bases = py::make_tuple(py::handle(error_classes.base), py::handle(builtin));
    PyObject* made = PyErr_NewExceptionWithDoc(name, doc, bases.ptr(), nullptr);
    if (!made) throw py::error_already_set();
    py::handle(made).attr("status") = status;
    return made;
  };
  // Seen when a status has no class of its own and the base class is raised; the subclasses hide
  // it with their own text.
  py::handle(error_classes.base).attr("status") = "unknown status";
  error_classes.bad_argument = subclass("corvath.BadArgumentError", "bad argument", PyExc_ValueError,
                                        "An argument the library does not take (a ValueError).");
  error_classes.out_of_range = subclass("corvath.OutOfRangeError", "out of range", PyExc_IndexError,
                                        "A cell or a size outside what the call accepts (an IndexError).");
  error_classes.no_memory = subclass("corvath.NoMemoryError", "no memory", PyExc_MemoryError,
                                     "The library ran out of memory (a MemoryError).");
  error_classes.bad_map =
      subclass("corvath.BadMapError", "bad map", PyExc_ValueError,
               "Map text that does not follow the .map format (a ValueError); the message "
               "names the line.");
  // Has the same status text as OutOfRangeError but is not a subclass of it, so `except
  // OutOfRangeError` does not catch a bad grid size.
  error_classes.size = subclass("corvath.SizeError", "out of range", PyExc_ValueError,
                                "A grid size outside 1 to MAX_SIDE on a side (a ValueError).");
  m.attr("SizeError") = py::handle(error_classes.size);
  m.attr("Error") = py::handle(error_classes.base);
  m.attr("BadArgumentError") = py::handle(error_classes.bad_argument);
  m.attr("OutOfRangeError") = py::handle(error_classes.out_of_range);
  m.attr("NoMemoryError") = py::handle(error_classes.no_memory);
  m.attr("BadMapError") = py::handle(error_classes.bad_map);
  // pybind11 calls this with an exception that has left a bound function. One that is not a
  // StatusError leaves the try block again and goes on to the other translators, which is how a
  // Python error keeps its own type.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const StatusError& error) {
      PyErr_SetString(error.size ? error_classes.size : error_class_of(error.status), error.message.c_str());
    }
  });

  // Filled from the lookup tables, so the names Python lists are the names the lookups accept.
  // They are turned into tuples below, which callers cannot change.
  py::list methods, rules;
  for (const auto& entry : method_table) methods.append(std::string(entry.name));
  for (const auto& entry : rule_table) rules.append(std::string(entry.name));
  py::list cost_rules;
  for (const auto& entry : cost_rule_table) cost_rules.append(std::string(entry.name));
  m.attr("METHODS") = py::tuple(methods);
  m.attr("RULES") = py::tuple(rules);
  m.attr("COST_RULES") = py::tuple(cost_rules);
  m.attr("library_version") = corvath_version_string();
  m.attr("MAX_SIDE") = CORVATH_GRID_MAX_SIDE;
  // The cast gives Python a plain int, to be compared with the first column of the events that
  // trace returns.
  m.attr("TRACE_EXPAND") = static_cast<int>(CORVATH_TRACE_EXPAND);
  m.attr("TRACE_SCAN") = static_cast<int>(CORVATH_TRACE_SCAN);

  py::class_<Path>(m, "Path", R"(A path found by Grid.find_path or Grid.find_paths.

It owns its arrays: it stays valid after the grid and everything else are gone.

Attributes:
  points       (n, 2) int32 array of (x, y), start first: the waypoints (the
               turns) for "jump_point" and "shortest", every cell for "astar";
               for "any_angle" the cell of each waypoint (its coordinates
               rounded down).
  real_points  (n, 2) float64 array of the waypoints as points of the plane, in
               cell units ((x, y) the top-left corner of cell (x, y)): for
               "any_angle" the start, the wall corners it bends at and the goal;
               for the other methods the centres of their points' cells.
  cells        (m, 2) int32 array of every cell from start to goal when the
               query asked for cells=True, else None.
  length       the octile length (1 a straight step, sqrt(2) a diagonal one),
               or for "any_angle" the Euclidean length, float.
  cost         the path's cost under the query's cost rule and the grid's costs
               at the time of the query (the least cost for "shortest"); the
               length on a grid without costs, float.
  expanded     the number of nodes the search took from its open list, int.
  partial      True when find_path(..., closest=True) could not reach the goal
               and the path ends at the closest reachable cell instead.

len(path) is the number of points.)")
      .def_readonly("points", &Path::points, "(n, 2) int32 array of (x, y) points, start first.")
      .def_readonly("cells", &Path::cells, "(m, 2) int32 array of every cell, or None when not asked for.")
      .def_readonly("length", &Path::length, "Octile length of the path, Euclidean for 'any_angle' (float).")
      .def_readonly("cost", &Path::cost,
                    "Cost of the path under the query's cost rule and the grid's costs (float); the length "
                    "on a grid without costs.")
      .def_property_readonly("real_points", &real_points_of,
                             "(n, 2) float64 array of the waypoints as points of the plane: for 'any_angle' "
                             "the start, the wall corners it bends at and the goal; else the centres of the "
                             "points' cells.")
      .def_readonly("expanded", &Path::expanded, "Nodes the search expanded (int).")
      .def_readonly("partial", &Path::partial, "True when the path ends at the closest reachable cell.")
      .def("__len__", [](const Path& path) { return path.points.shape(0); })
      .def("__repr__",
           [](const Path& path) {
             const auto n = path.points.shape(0);
             auto p = path.points.unchecked<2>();
             return "<corvath.Path " + std::to_string(n) + " points (" + std::to_string(p(0, 0)) + ", " +
                    std::to_string(p(0, 1)) + ") -> (" + std::to_string(p(n - 1, 0)) + ", " +
                    std::to_string(p(n - 1, 1)) + "), length " +
                    std::string(py::str(py::float_(path.length))) + ">";
           })
      // Points and cells pickle as bytes, not arrays: with pickle protocol 5
      // (dask's) an array would travel as a buffer of its own, one per path.
      .def(py::pickle(
          [](const Path& path) {
            // The position of a field is the format: points, cells, length, expanded, partial,
            // cost, real points. The reader below goes by index and by the number of fields, so a
            // new field belongs at the end, with its own count added there. Centres that
            // real_points_of would work out are not stored; None takes their place.
            return py::make_tuple(
                pairs_bytes<int32_t>(path.points),
                path.cells.is_none() ? py::object(py::none()) : pairs_bytes<int32_t>(path.cells), path.length,
                path.expanded, path.partial, path.cost,
                path.real.is_none() ? py::object(py::none()) : pairs_bytes<double>(path.real));
          },
          [](const py::tuple& state) {
            // 4 fields: pickled before paths could be partial; 5 before
            // costs and real points (a cost then was the length).
            if (state.size() != 4 && state.size() != 5 && state.size() != 7)
              fail(CORVATH_BAD_ARGUMENT, "a pickled Path has 7 fields");
            Path path;
            path.points = pairs_of_bytes<int32_t>(state[0], "points");
            path.cells = state[1].is_none() ? py::object(py::none())
                                            : py::object(pairs_of_bytes<int32_t>(state[1], "points"));
            path.length = state[2].cast<double>();
            path.expanded = state[3].cast<uint64_t>();
            // The size is tested first, so that state[4] is not read from a tuple of 4 fields;
            // such a path counts as complete.
            path.partial = state.size() >= 5 && state[4].cast<bool>();
            // Falls back on the length, which therefore has to be read before this line.
            path.cost = state.size() == 7 ? state[5].cast<double>() : path.length;
            if (state.size() == 7 && !state[6].is_none())
              path.real = pairs_of_bytes<double>(state[6], "real points");
            return path;
          }));

  py::class_<Grid>(m, "Grid", R"(A grid of free and wall cells, searched for 8-connected paths.

Cells are (x, y): x the column growing to the right, y the row growing
downwards, (0, 0) top-left. Cells outside the grid count as walls.

Two conventions, each kept everywhere:
  * methods that take cells -- set_wall, is_wall, same_region, region_fill,
    region_size, find_path, find_paths, trace -- take (x, y), column first;
  * arrays and indexing are numpy's, rows first: grid.walls[y, x],
    grid[y, x], grid[y0:y1, x0:x1] = True, grid.shape == (height, width).

Making one:
  Grid(width, height)            all cells free
  Grid(walls)                    from a 2-D bool or uint8 array, true cells are
                                 walls, rows are y
  Grid.from_map_text(text)       from the text of a .map file
  Grid.from_map_file(path)       from a .map file

Editing (each edit makes the next query bring the grid's derived maps up to
date; a rectangle or a whole array costs one such rebuild):
  grid.set_wall(x, y, wall)      one cell
  grid[y, x] = True              the same, rows first
  grid[y0:y1, x0:x1] = True      a rectangle (slices of step 1, as in numpy)
  grid[y0:y1, x0:x1] = array     a rectangle from a bool/uint8 array
  grid.load_walls(array)         every cell from an array of the grid's shape

Terrain costs (every free cell costs a finite float of at least 1 to cross;
a grid starts without a cost layer, every cell costing 1; walls stay walls
whatever their cost; only "shortest" searches by them, the other methods
price their paths with them in Path.cost):
  grid.costs                     a read-only (height, width) float32 array
  grid.costs = array             every cost from a float array, or uint8 (1 to 255)
  grid.set_cost(x, y, cost)      one cell; grid.get_cost(x, y) reads it
  grid.cost_at[y, x] = cost      the same, rows first
  grid.cost_at[y0:y1, x0:x1] = c a rectangle, from a number or an array
  grid.fill_costs(x, y, w, h, c) a rectangle, column first
  grid.clear_costs()             every cell costs 1 again
  grid.has_costs                 True when some cell costs more than 1
A cost that is NaN, infinite or below 1, or an array of another shape, raises
BadArgumentError (a ValueError) naming it and changes nothing.

Searching:
  grid.find_path(start, goal, method="shortest", rule=None, cells=False,
                 closest=False, cost_rule="mean", centres=False)
  grid.find_paths(starts, goals, method="shortest", rule=None, threads=None,
                  cells=False, cost_rule="mean", centres=False)
  grid.trace(start, goal, ...)   find_path's query with what its search looked at

Regions (4-connected free cells; a path joins two cells only inside one):
  grid.same_region(a, b)         True when a path joins cells a and b
  grid.region_fill(cell)         the region around a cell as a bool mask
  grid.region_size(cell)         its number of cells

Methods (corvath.METHODS): "jump_point", "astar", "shortest", "any_angle";
rules (corvath.RULES): "pass_corner", "no_corner_cut", "four_way" (no
diagonal steps), "free_diagonal" (a diagonal step needs only its two end
cells free). A rule of None is the method's own: "no_corner_cut" for
"shortest", which takes all four, "pass_corner" for the others (which take
only that one). Cost rules (corvath.COST_RULES), for "shortest" on a grid
with costs: "mean" (a step costs its length times the mean of the costs of
the two cells it joins) and "enter" (its length times the cost of the cell
it enters).

Errors are corvath.Error subclasses that are also the usual built-ins:
OutOfRangeError (IndexError) for cells outside the grid, BadArgumentError
(ValueError) for unknown methods or rules and unfit arrays, BadMapError
(ValueError) for bad map text, SizeError (ValueError) for a grid size outside
1 to MAX_SIDE, NoMemoryError (MemoryError). Each has `status`, the library's name
of the code, and the message ends with it.

Threads: find_paths runs on threads of its own without the GIL. An edit
made from another Python thread meanwhile waits until the batch ends.
A grid pickles (by its walls and costs).)")
      .def(py::init([](int64_t width, int64_t height) { return Grid::create(width, height); }),
           py::arg("width"), py::arg("height"),
           "Grid(width, height): a grid of width x height free cells (1 to MAX_SIDE each).")
      .def(py::init([](const py::object& walls) { return Grid::from_walls(walls); }), py::arg("walls"),
           R"(Grid(walls): a grid of the shape of `walls`, a 2-D numpy array of bool or
uint8 whose true (nonzero) cells are walls; rows are y, so walls.shape is
(height, width). The array is read where it lies when each row is contiguous
(C order, and views of whole rows or of column ranges of C-order arrays);
other layouts (Fortran order, column steps, reversed rows) are first copied
into a C-order array. The grid keeps no reference to the array.)")
      .def_static("from_map_text", &Grid::from_map_text, py::arg("text"),
                  R"(A grid from the text (str or bytes) of a .map file: "type octile", "height H",
"width W", "map", then H rows of W cells; '.', 'G' and 'S' are free, every
other character is a wall. Raises BadMapError (a ValueError) naming the line
that is wrong.)")
      .def_static(
          "from_map_file", &Grid::from_map_file, py::arg("path"),
          "A grid from a .map file (a str or os.PathLike path); see from_map_text. OSError when the file "
          "cannot be read; BadMapError names the file and the line.")
      .def("copy", &Grid::copy, "A new, independent grid with the same size and walls.")
      .def("__copy__", &Grid::copy)
      .def(
          "__deepcopy__", [](const Grid& grid, const py::object&) { return grid.copy(); }, py::arg("memo"))
      .def_property_readonly("width", &Grid::width, "Number of columns (x runs from 0 to width - 1).")
      .def_property_readonly("height", &Grid::height, "Number of rows (y runs from 0 to height - 1).")
      .def_property_readonly("shape", &shape_of, "(height, width), as numpy gives an array's shape.")
      .def_property_readonly(
          "edit_count", &Grid::edit_count,
          "A counter that grows with every edit that changed at least one cell and never goes "
          "back: a path cached with its value is still right while it reads the same.")
      .def_property_readonly("walls", &Grid::walls,
                             "A new (height, width) bool array of the walls (True: wall), rows first: "
                             "walls[y, x]. A copy: editing it changes nothing; load it back with load_walls.")
      .def("load_walls", &Grid::load_walls, py::arg("walls"),
           "Sets every cell from a 2-D bool or uint8 array of the grid's shape (height, width); true cells "
           "become walls. Read without a copy where each row is contiguous, as for Grid(walls). One rebuild.")
      .def_property("costs", &Grid::costs, &Grid::load_costs,
                    R"(Every cell's cost as a new read-only (height, width) float32 array, rows
first: costs[y, x] (1 everywhere without a cost layer; walls read their cost
too). grid.costs = array sets every cost from a 2-D array of the grid's
shape: uint8 (1 to 255) or any float or integer dtype (as float32), read
without a copy where it is float32 with contiguous rows. BadArgumentError (a
ValueError) naming the first cell whose cost is NaN, infinite or below 1, or
for another shape; nothing is changed then.)")
      .def("load_costs", &Grid::load_costs, py::arg("costs"), "The same as grid.costs = costs.")
      .def_property_readonly("has_costs", &Grid::has_costs,
                             "True when some cell costs more than 1 (so that 'shortest' searches by the "
                             "costs); False when every cost is 1 or there is no cost layer.")
      .def_property_readonly(
          "cost_at", [](py::object grid) { return CostAt{std::move(grid)}; },
          R"(Costs indexed rows first, as grid[...] indexes walls: grid.cost_at[y, x] is a
float; grid.cost_at[y0:y1, x0:x1] a new float32 array; grid.cost_at[y, x] =
cost sets one cell, grid.cost_at[y0:y1, x0:x1] = cost fills a rectangle and
= array sets it from an array that broadcasts to its shape (slices of step
1).)")
      .def("set_cost", &Grid::set_cost, py::arg("x"), py::arg("y"), py::arg("cost"),
           "Sets the cost of cell (x, y): a finite number of at least 1. OutOfRangeError (IndexError) "
           "outside the grid; BadArgumentError (ValueError) for a cost that is NaN, infinite or below 1.")
      .def("get_cost", &Grid::get_cost, py::arg("x"), py::arg("y"),
           "The cost of cell (x, y) (1 without a cost layer). OutOfRangeError (IndexError) outside the grid.")
      .def("fill_costs", &Grid::fill_costs, py::arg("x"), py::arg("y"), py::arg("width"), py::arg("height"),
           py::arg("cost"),
           "Sets the cost of every cell of [x, x + width) x [y, y + height), a rectangle inside the grid. "
           "grid.cost_at[y0:y1, x0:x1] = cost does the same.")
      .def("clear_costs", &Grid::clear_costs,
           "Drops the cost layer and its memory: every cell costs 1 again, and searches answer as on a "
           "grid that never had costs.")
      .def("set_wall", &Grid::set_wall, py::arg("x"), py::arg("y"), py::arg("wall") = true,
           "Makes cell (x, y) a wall (wall=True) or free. OutOfRangeError (IndexError) outside the grid.")
      .def("is_wall", &Grid::is_wall, py::arg("x"), py::arg("y"),
           "True when cell (x, y) is a wall. OutOfRangeError (IndexError) outside the grid.")
      .def("fill_rect", &Grid::fill_rect, py::arg("x"), py::arg("y"), py::arg("width"), py::arg("height"),
           py::arg("wall") = true,
           "Makes every cell of [x, x + width) x [y, y + height) a wall or free; the rectangle must lie "
           "inside "
           "the grid. One rebuild, whatever its size. grid[y0:y1, x0:x1] = wall does the same.")
      .def(
          "__getitem__", &Grid::get_item, py::arg("key"),
          "grid[y, x] is True for a wall; grid[y0:y1, x0:x1] is a new bool array of those cells. Rows first, "
          "negative indices count from the end, as in numpy.")
      .def("__setitem__", &Grid::set_item, py::arg("key"), py::arg("value"),
           "grid[y, x] = wall sets one cell; grid[y0:y1, x0:x1] = wall fills a rectangle; "
           "grid[y0:y1, x0:x1] = array sets it from a bool/uint8 array that broadcasts to its shape. "
           "Rows first, as in numpy; slices of step 1.")
      .def("same_region", &Grid::same_region, py::arg("a"), py::arg("b"),
           "True when cells a and b, each (x, y), are free and joined by a path (they lie in the same "
           "4-connected region of free cells; no move rule joins two regions diagonally).")
      .def("region_fill", &Grid::region_fill, py::arg("cell"),
           R"(The region of free cells around cell (x, y) as a new (height, width) bool
array, True inside it: the cells a path from (x, y) reaches (4-connected
free cells; no move rule joins two regions diagonally). All False when the
cell is a wall. OutOfRangeError (IndexError) outside the grid.)")
      .def("distance_field", &Grid::distance_field, py::arg("sources"), py::arg("rule") = "pass_corner",
           py::arg("budget") = py::none(), py::arg("flow") = false, py::arg("cost_rule") = "mean",
           R"(The least cost from every cell to the nearest of sources, a (k, 2)
array of (x, y) cells, as a new (height, width) float32 array: 1 a straight
step, sqrt 2 a diagonal one (or the grid's costs, a step priced as walked
toward the source), inf for walls and cells no source reaches. rule: one
of 'pass_corner', 'no_corner_cut', 'four_way', 'free_diagonal'. With a
budget, only cells of at most that cost get one (the movement range). With
flow=True, (costs, directions): directions a uint8 array of each cell's
next step toward its source, 0 east, 1 south-east, ... clockwise to 7
north-east, 8 none (a source, a wall, out of reach). cost_rule: "mean" or
"enter", on a grid with costs.)")
      .def("region_size", &Grid::region_size, py::arg("cell"),
           "The number of cells of the region around cell (x, y), as region_fill(cell).sum() counts them "
           "(0 for a wall), without making the mask.")
      .def("trace", &Grid::trace, py::arg("start"), py::arg("goal"), py::arg("method") = "shortest",
           py::arg("rule") = py::none(), py::arg("cells") = false, py::arg("cost_rule") = "mean",
           py::arg("centres") = false,
           R"(The query of find_path, with what its search looked at: (path, events).

path is the Path, or None when no path joins start and goal. events is a
(k, 5) int32 array, one row per event in the order the search met them:
  kind, ax, ay, bx, by
where kind is TRACE_EXPAND (a node taken from the open list: a = b = its
cell) or TRACE_SCAN (a line a jump or walk scanned, from a to b, both
included). A query answered without a search (a start or goal that is a
wall, or two cells in different regions once the region labels are built)
has no events. Arguments and errors as for find_path; runs with the GIL
held.)")
      .def(
          "prepare", &Grid::prepare, py::arg("method") = "shortest", py::arg("rule") = py::none(),
          "Builds now what queries of this method and rule would otherwise build as they go (region labels, "
          "event maps, landmark distances): for a caller who would rather pay at a loading screen. Paths are "
          "the same either way. NoMemoryError when some of it could not be built (queries still answer).")
      .def("find_path", &Grid::find_path, py::arg("start"), py::arg("goal"), py::arg("method") = "shortest",
           py::arg("rule") = py::none(), py::arg("cells") = false, py::arg("closest") = false,
           py::arg("cost_rule") = "mean", py::arg("centres") = false,
           R"(The path from start to goal, each an (x, y) pair, or None when none joins them
(a start or goal that is a wall included).

  method  "shortest" (exact octile costs, or the least cost on a grid with
          costs; waypoints at the turns), "jump_point" (the toolkit's jump
          point search), "astar" (cell by cell) or "any_angle" (the exact
          Euclidean shortest path through the free space, segments at any
          angle, bending only at wall corners: see Path.real_points)
  rule    "no_corner_cut" (a diagonal step needs both side cells free),
          "pass_corner" (a diagonal step may pass one wall corner), "four_way"
          (no diagonal steps) or "free_diagonal" (a diagonal step needs only
          its end cells free); None is the method's own rule. Only
          "shortest" takes the last three.
  cells   also list every cell of the path in Path.cells (not "any_angle")
  cost_rule  on a grid with costs: "mean" (a step's length times the mean
          cost of the two cells it joins) or "enter" (times the cost of the
          cell it enters); Path.cost is the path's cost under it
  centres "any_angle" only: start and goal at their cells' centres rather
          than at their top-left corners (the benchmark's convention)
  closest when the goal is a wall or out of the start's reach, go to the free
          cell of the start's region nearest to the goal (Euclidean distance
          between cell centres; ties by path cost, then row, then column)
          and return that path with Path.partial True; a goal the start
          reaches gets the same path as without it

Returns a Path. OutOfRangeError (IndexError) for a start or goal outside the
grid; BadArgumentError (ValueError) for an unknown method or rule, or a rule
the method does not take. Runs on the calling thread with the GIL held.)")
      .def("find_nearest", &Grid::find_nearest, py::arg("starts"), py::arg("goals"),
           py::arg("rule") = "pass_corner", py::arg("cells") = false, py::arg("cost_rule") = "mean",
           R"(The least-cost path from any of starts to any of goals, each a (k, 2) array
of (x, y) cells, in one query: (path, goal_index, start_index), the indices
of the goal it reaches and of the start it leaves from in their arrays, or
None when no start reaches a goal. Its cost is the least of all single
queries from a start to a goal (1 a straight step, sqrt 2 a diagonal one, or
the grid's costs); among goals of equal cost, the one listed first. rule: one of 'pass_corner', 'no_corner_cut', 'four_way',
'free_diagonal'. Goals that are walls or out of every start's reach are
left out. OutOfRangeError (IndexError) for a cell outside the grid;
BadArgumentError (ValueError) for an empty array or an unknown rule. Runs
with the GIL held.)")
      .def("find_paths", &Grid::find_paths, py::arg("starts"), py::arg("goals"),
           py::arg("method") = "shortest", py::arg("rule") = py::none(), py::arg("threads") = py::none(),
           py::arg("cells") = false, py::arg("cost_rule") = "mean", py::arg("centres") = false,
           R"(Many queries at once: starts and goals are (k, 2) integer arrays (or lists) of
(x, y) cells; returns a list of k results, Path or None, in the order of the
queries, the same answers as k calls of find_path (method, rule, cells,
cost_rule and centres as there).

The grid is first prepared for the method and rule (see prepare), so the
answers are the same for any number of threads, and the same as find_path
gives on a prepared grid (an unprepared one gives paths of the same length,
possibly by other cells, while it builds those maps over its first queries).
The queries are shared out among `threads` threads (None: one per processor
core, never more than k), each with its own search memory, with the GIL
released. Every cell is checked before any search runs: OutOfRangeError
names the first query with a cell outside the grid.

The batch's search memories (for "shortest" 16 bytes per cell each) stay
with the grid for its next batch, up to one per core, and go with it.)")
      .def("__repr__",
           [](const Grid& grid) {
             return "<corvath.Grid " + std::to_string(grid.width()) + " x " + std::to_string(grid.height()) +
                    ">";
           })
      // Costs travel only when some cell costs more than 1: a grid without
      // them answers the same and pickles as before.
      .def(py::pickle(
          [](const Grid& grid) {
            // has_costs() decides, so a layer in which every cost is 1 is left out and the
            // restored grid has no layer; a cost reads as 1 either way.
            return py::make_tuple(grid.walls(), grid.has_costs() ? py::object(grid.costs()) : py::none());
          },
          [](const py::tuple& state) {
            // 1 field: pickled before grids had costs.
            if (state.size() != 1 && state.size() != 2)
              fail(CORVATH_BAD_ARGUMENT, "a pickled Grid has 2 fields");
            // The state passes the same checks as an argument from a user, so a wrong dtype or
            // shape raises BadArgumentError. The walls come first because they give the size that
            // the costs are checked against.
            auto grid = Grid::from_walls(state[0]);
            if (state.size() == 2 && !state[1].is_none()) grid->load_costs(state[1]);
            return grid;
          }));

  py::class_<CostAt>(m, "CostAt", R"(grid.cost_at: the grid's costs indexed rows first, as grid[...] indexes
its walls. Keeps the grid alive.)")
      .def(
          "__getitem__",
          [](const CostAt& at, const py::handle& key) {
            // The cast yields a reference to the Grid inside the Python object, without a copy;
            // the class forbids copies anyway.
            return at.grid.cast<const Grid&>().get_cost_item(key);
          },
          py::arg("key"), "cost_at[y, x] is a float; cost_at[y0:y1, x0:x1] a new float32 array.")
      .def(
          "__setitem__",
          [](const CostAt& at, const py::handle& key, const py::handle& value) {
            // Needs a reference that is not const, because this is an edit: it ends in fill_costs
            // or load_costs, which take the edit lock and may wait for a running batch.
            at.grid.cast<Grid&>().set_cost_item(key, value);
          },
          py::arg("key"), py::arg("value"),
          "cost_at[y, x] = cost; cost_at[y0:y1, x0:x1] = cost or an array that broadcasts to it.")
      .def("__repr__", [](const CostAt& at) {
        const Grid& grid = at.grid.cast<const Grid&>();
        return "<corvath.CostAt of a " + std::to_string(grid.width()) + " x " +
               std::to_string(grid.height()) + " grid>";
      });
}
