/* corvath grid API: many grids of any size, each with its own walls and
 * everything derived from them, searched through reusable search memories.
 *
 * A grid is `width` x `height` cells (1 to 16384 on each axis), each free or
 * wall; (x, y) with x the column growing to the right, y the row growing
 * downwards, (0, 0) top-left. Every cell is usable: cells outside the grid
 * count as walls, and the border the searches need lies outside the
 * caller's cells.
 *
 * Memory per grid, with W and H the grid's sides plus a walled ring of one
 * cell, each rounded up to a multiple of 8 (W = (width + 9) / 8 * 8, H
 * likewise), so W * H cells:
 *   walls                 W * H / 4 bytes (two maps, one of them transposed)
 *   region labels         about 0.6 to 8 bits per cell on real maps, 32 at
 *                         worst; made by the first query
 *   jump point search     its diagonal event maps: W * H / 2 bytes
 *   shortest-path search  per move rule used: event maps W * H / 2 bytes and
 *                         landmark distances of 64, 32 or 16 bytes per cell
 *                         (exact, up to 2^19, 2^20, 2^21 cells), then, scaled
 *                         to 16 bits and within 1.25 GiB per rule: 8 bytes
 *                         per cell up to about 12950 x 12950 (4096 x 4096:
 *                         128 MiB; 8192 x 8192: 513 MiB), 6 up to about
 *                         14950 x 14950, 4 at 16384 x 16384 (1.0 GiB); plus
 *                         8 bytes and a bit per cell while they are built
 *                         (kept with exact ones, given back after a build of
 *                         scaled ones)
 *   cost layer            4 bytes per cell, once a cost other than 1 is set;
 *                         the least-cost search, per move rule and cost rule
 *                         used on it: landmark distances within 34 MiB, 128
 *                         bytes per cell (64 landmarks) up to 2^18 cells,
 *                         then fewer: 64 at 2^19, 32 at 2^20, 16 at 2^21,
 *                         8 at 2^22, none beyond (twice that, and 20 bytes
 *                         per cell, while they are built)
 *   any-angle search      its corner graph: 4 bytes per grid point and 4
 *                         per edge, and 4 per entry of its lists of the
 *                         corners that see each block of 8 x 8 cells
 *                         (about 5 to 75 bytes per cell on the benchmark
 *                         maps; no lists past 8 entries per grid point,
 *                         no graph past 24 edges, where queries search
 *                         without it)
 * So a 16384 x 2 grid (W * H = 16392 * 8) holds 33 KB of walls, and a
 * 1024 x 1024 one 266 KB; the README gives what grids of several shapes
 * hold after their first queries. A search memory grows with the largest
 * grid and search it ran: the shortest-path search, with costs or without,
 * takes 16 bytes per cell of W * H (mapped in whole as it grows, up to
 * W * H = 2^22; on larger grids touched only where a query goes), the
 * any-angle search 16 bytes per grid point ((W + 1) * (H + 1), likewise
 * mapped in whole up to 2^22 points), the
 * region fill a bit per cell, A* and the jump point search node pages where
 * they go (keyed on a square of the longer side).
 *
 * Every call answers a corvath_status; corvath_status_name() names it. Null
 * handles, sizes and cells out of range give a code and change nothing. The
 * library prints nothing and never shows a message box.
 *
 * Threads: a grid may be read (queries, reads, copies) from many threads at
 * once, each with its own search memory, while no edit runs on it; an edit
 * must not run beside anything else on the same grid. Different grids and
 * different search memories are fully independent. A search memory is used
 * by one thread at a time.
 *
 * Ownership: the caller frees what a *_create, *_copy or *_load call made,
 * with the matching *_free. Paths live in the search memory that found them
 * (valid until its next query or its free), or are copied into a caller's
 * array with corvath_path_copy(). */
#ifndef CORVATH_GRID_H
#define CORVATH_GRID_H

#include <stddef.h>
#include <stdint.h>

#if defined(corvath_grid_EXPORTS)
#define CORVATH_GRID_API __attribute__((visibility("default")))
#else
#define CORVATH_GRID_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define CORVATH_GRID_VERSION_MAJOR 1
#define CORVATH_GRID_VERSION_MINOR 0
#define CORVATH_GRID_VERSION_PATCH 0
#define CORVATH_GRID_VERSION_NUMBER \
  (CORVATH_GRID_VERSION_MAJOR * 10000 + CORVATH_GRID_VERSION_MINOR * 100 + CORVATH_GRID_VERSION_PATCH)
#define CORVATH_GRID_VERSION_STRING "1.0.0"

/* The largest width and height of a grid. */
#define CORVATH_GRID_MAX_SIDE 16384

/* The library's CORVATH_GRID_VERSION_NUMBER and version string, to check
 * the library a program loaded against the header it was built with. */
CORVATH_GRID_API int32_t corvath_version_number(void);
CORVATH_GRID_API const char* corvath_version_string(void);

typedef enum corvath_status {
  CORVATH_OK = 0,
  CORVATH_NO_PATH = 1,       /* the query ran; no path joins start and goal */
  CORVATH_PARTIAL_PATH = 2,  /* the query ran; the path ends at the closest reachable cell, not the goal */
  CORVATH_BAD_ARGUMENT = -1, /* a null handle or pointer, or an unknown option */
  CORVATH_OUT_OF_RANGE = -2, /* a size or a cell outside what the call accepts */
  CORVATH_NO_MEMORY = -3,    /* memory ran out; the handle is as before the call */
  CORVATH_BUFFER_TOO_SMALL = -4, /* the caller's array is too short; the needed size is given */
  CORVATH_BAD_MAP = -5           /* map text that does not follow the .map format */
} corvath_status;

/* A short fixed English name of a code ("ok", "no path", ...); "unknown
 * status" for a value that is not a code. Never null; static storage. */
CORVATH_GRID_API const char* corvath_status_name(corvath_status status);

typedef struct corvath_grid corvath_grid;
typedef struct corvath_search corvath_search;

typedef struct corvath_point {
  int32_t x;
  int32_t y;
} corvath_point;

/* --- grids ------------------------------------------------------------- */

/* A new grid of width x height free cells into *out (null on failure). */
CORVATH_GRID_API corvath_status corvath_grid_create(int32_t width, int32_t height, corvath_grid** out);

/* Frees a grid and everything derived from it; null is ignored. No query
 * may run on it meanwhile. */
CORVATH_GRID_API void corvath_grid_free(corvath_grid* grid);

/* A new grid with the same size and walls into *out. */
CORVATH_GRID_API corvath_status corvath_grid_copy(const corvath_grid* grid, corvath_grid** out);

/* A new grid from the text of a .map file: the header lines "type octile",
 * "height H" and "width W" in any order, "map", then H rows of exactly W
 * cells; '.', 'G' and 'S' are free, every other cell character is a wall.
 * LF or CRLF line ends; blank lines after the rows are fine. `length` bytes
 * of `text` are read; no terminating zero is needed. On CORVATH_BAD_MAP,
 * when `error` is not null, up to error_size bytes (zero-terminated) of
 * "line N: what is wrong" are written there. */
CORVATH_GRID_API corvath_status corvath_grid_load_map_text(const char* text, size_t length,
                                                           corvath_grid** out, char* error,
                                                           size_t error_size);

CORVATH_GRID_API corvath_status corvath_grid_size(const corvath_grid* grid, int32_t* width, int32_t* height);

/* The grid's edit counter: it grows with every call that changes at least
 * one cell and never goes back, so a path cached with the counter's value is
 * still right while the counter reads the same. */
CORVATH_GRID_API corvath_status corvath_grid_edit_count(const corvath_grid* grid, uint64_t* count);

/* Makes one cell a wall (wall != 0) or free. */
CORVATH_GRID_API corvath_status corvath_grid_set_wall(corvath_grid* grid, int32_t x, int32_t y, int32_t wall);

/* Makes every cell of the rectangle [x, x + w) x [y, y + h) a wall or free.
 * The rectangle must lie inside the grid (w, h >= 0). One rebuild of the
 * derived maps at the next query, whatever the rectangle's size. */
CORVATH_GRID_API corvath_status corvath_grid_fill_rect(corvath_grid* grid, int32_t x, int32_t y, int32_t w,
                                                       int32_t h, int32_t wall);

/* Sets every cell from a byte per cell (nonzero: wall), row y at
 * cells + y * stride; stride >= width. One rebuild, as above. */
CORVATH_GRID_API corvath_status corvath_grid_set_cells(corvath_grid* grid, const uint8_t* cells,
                                                       size_t stride);

/* Sets every cell from .map text (as for corvath_grid_load_map_text) of
 * exactly this grid's size; CORVATH_OUT_OF_RANGE for another size. */
CORVATH_GRID_API corvath_status corvath_grid_set_map_text(corvath_grid* grid, const char* text, size_t length,
                                                          char* error, size_t error_size);

/* *wall = 1 for a wall, 0 for a free cell. */
CORVATH_GRID_API corvath_status corvath_grid_is_wall(const corvath_grid* grid, int32_t x, int32_t y,
                                                     int32_t* wall);

/* Writes every cell as a byte (1 wall, 0 free), row y at cells + y * stride. */
CORVATH_GRID_API corvath_status corvath_grid_get_cells(const corvath_grid* grid, uint8_t* cells,
                                                       size_t stride);

/* --- terrain costs ------------------------------------------------------ */

/* Every free cell has a cost to cross: a finite float of at least 1. A grid
 * starts without a cost layer, every cell costing 1, and answers exactly as
 * before; the first cost set makes the layer, 4 bytes per cell of W * H,
 * kept until corvath_grid_clear_costs() or the grid's free. Walls stay
 * walls whatever their cost (it counts once the wall is freed). Only
 * CORVATH_METHOD_SHORTEST honours costs (see corvath_cost_rule); the other
 * methods ignore them, and corvath_path_cost() then prices their paths.
 *
 * A cost that is NaN, infinite or below 1, a rectangle outside the grid or
 * a stride below the width gives CORVATH_OUT_OF_RANGE and changes nothing;
 * no memory for the layer gives CORVATH_NO_MEMORY, likewise. Every call that
 * changes at least one cost counts in corvath_grid_edit_count(). Edits
 * follow the threading rules of wall edits. */

/* Sets the cost of one cell. */
CORVATH_GRID_API corvath_status corvath_grid_set_cost(corvath_grid* grid, int32_t x, int32_t y, float cost);

/* Sets the cost of every cell of the rectangle [x, x + w) x [y, y + h)
 * (inside the grid, w, h >= 0). */
CORVATH_GRID_API corvath_status corvath_grid_fill_cost_rect(corvath_grid* grid, int32_t x, int32_t y,
                                                            int32_t w, int32_t h, float cost);

/* Sets every cell's cost from a float per cell, row y at costs + y * stride
 * (stride counted in floats, >= width). All of them are checked before any
 * is written. */
CORVATH_GRID_API corvath_status corvath_grid_set_costs(corvath_grid* grid, const float* costs, size_t stride);

/* As corvath_grid_set_costs from a byte per cell, 1 to 255 (0 is refused),
 * row y at costs + y * stride bytes. */
CORVATH_GRID_API corvath_status corvath_grid_set_costs_u8(corvath_grid* grid, const uint8_t* costs,
                                                          size_t stride);

/* *cost = the cell's cost (1 without a layer). */
CORVATH_GRID_API corvath_status corvath_grid_get_cost(const corvath_grid* grid, int32_t x, int32_t y,
                                                      float* cost);

/* Writes every cell's cost, row y at costs + y * stride floats. */
CORVATH_GRID_API corvath_status corvath_grid_get_costs(const corvath_grid* grid, float* costs, size_t stride);

/* Drops the cost layer and its memory: every cell costs 1 again. */
CORVATH_GRID_API corvath_status corvath_grid_clear_costs(corvath_grid* grid);

/* *has = 1 when some cell costs more than 1, so that the shortest-path
 * method honours the layer; 0 when every cost is 1 (or there is no layer). */
CORVATH_GRID_API corvath_status corvath_grid_has_costs(const corvath_grid* grid, int32_t* has);

/* --- regions ----------------------------------------------------------- */

/* *same = 1 when the two cells are free and joined by a path (they lie in
 * the same 4-connected region of free cells; no move rule joins two regions
 * with a diagonal step), else 0. O(1) once the region labels match the
 * walls; the first call after edits brings them up to date. */
CORVATH_GRID_API corvath_status corvath_same_region(const corvath_grid* grid, int32_t ax, int32_t ay,
                                                    int32_t bx, int32_t by, int32_t* same);

/* Scan-line fill of the region around (x, y): *cells gets its number of
 * cells (0 for a wall), and when `mask` is not null every byte of the mask
 * (laid out like corvath_grid_set_cells) is set to 1 inside the region and
 * 0 elsewhere. `search` holds the fill's work memory. */
CORVATH_GRID_API corvath_status corvath_region_fill(corvath_search* search, const corvath_grid* grid,
                                                    int32_t x, int32_t y, uint8_t* mask, size_t stride,
                                                    uint64_t* cells);

/* --- searches ---------------------------------------------------------- */

/* Reusable working memory of queries, for one thread at a time. Repeated
 * queries of similar size allocate nothing. */
CORVATH_GRID_API corvath_status corvath_search_create(corvath_search** out);
CORVATH_GRID_API void corvath_search_free(corvath_search* search);

typedef enum corvath_method {
  /* Jump point search: the waypoints and costs of the toolkit's JPS_Fast
   * (straight 10, diagonal 20). */
  CORVATH_METHOD_JUMP_POINT = 0,
  /* A* cell by cell: the cells of the toolkit's A_pathfind (straight 10,
   * diagonal 14, Manhattan estimate). */
  CORVATH_METHOD_ASTAR = 1,
  /* Shortest path under exact octile costs (1 straight, sqrt 2 diagonal)
   * and the query's move rule; waypoints at the turns. */
  CORVATH_METHOD_SHORTEST = 2,
  /* Any-angle: the exact Euclidean shortest path through the free space,
   * segments at any angle. Cells are closed squares and walls solid; a
   * segment may run along a wall's edge, but not through a wall, not along
   * an edge two walls share and not through a point where two walls touch
   * only at their corners. Start and goal are the top-left corners of their
   * cells, or with CORVATH_QUERY_CENTRES their centres; the waypoints are
   * real points (corvath_path_real_points), bending only at wall corners.
   * Rule CORVATH_RULE_PASS_CORNER only; no CORVATH_QUERY_CELLS. The search
   * is A* over the convex wall corners, the corners each one sees taken
   * from the grid's corner graph (corvath_grid_prepare) or, while that is
   * not built, found by a sweep of the wedge of directions a shortest path
   * may take from it; the start and goal meet the graph through its lists
   * of the corners that see their blocks of cells. Every segment is checked
   * exactly. Of equally short
   * paths it returns the same one with the graph as without it. It ignores
   * terrain costs: corvath_path_cost() gives its length. */
  CORVATH_METHOD_ANY_ANGLE = 3
} corvath_method;

typedef enum corvath_move_rule {
  /* A diagonal step may pass one wall corner, never between two walls
   * that touch diagonally. The rule of every method. */
  CORVATH_RULE_PASS_CORNER = 0,
  /* A diagonal step needs both side cells free (no corner cutting): the
   * rule of the standard .map/.scen benchmark sets. CORVATH_METHOD_SHORTEST
   * only. */
  CORVATH_RULE_NO_CORNER_CUT = 1,
  /* No diagonal steps. CORVATH_METHOD_SHORTEST, distance fields and the
   * nearest-goal query. */
  CORVATH_RULE_FOUR_WAY = 2,
  /* A diagonal step needs only its two end cells free, whatever its side
   * cells hold. CORVATH_METHOD_SHORTEST, distance fields and the
   * nearest-goal query. */
  CORVATH_RULE_FREE_DIAGONAL = 3
} corvath_move_rule;

/* What a step costs on a grid with a cost layer (CORVATH_METHOD_SHORTEST);
 * a step is 1 long straight, sqrt 2 diagonally. Without a layer both give
 * the octile length. */
typedef enum corvath_cost_rule {
  /* The step's length times the mean of the costs of the two cells it
   * joins. */
  CORVATH_COST_MEAN = 0,
  /* The step's length times the cost of the cell it enters. */
  CORVATH_COST_ENTER = 1
} corvath_cost_rule;

/* Query flags. */
#define CORVATH_QUERY_CELLS 1u /* also list every cell of the path (corvath_path_cells) */
#define CORVATH_QUERY_TRACE 2u /* record what the search looked at (corvath_trace) */
/* When the goal is a wall or lies in another region than the start, go to
 * the closest reachable cell instead and answer CORVATH_PARTIAL_PATH: the
 * free cell of the start's region nearest to the goal by Euclidean distance
 * between cell centres; among cells equally near, the one the query's
 * method reaches at the least cost (corvath_path_cost), then the one of the
 * lowest row (y), then of the lowest column (x). The cell is found by a walk
 * round the goal over the region labels, in time that grows with the
 * square of its distance from the goal, not with the region (under
 * CORVATH_RULE_FREE_DIAGONAL, whose steps join regions across corners, over
 * a distance field of the start's reach instead, which ends the search
 * memory's field). With CORVATH_METHOD_SHORTEST on a grid without costs
 * under the pass-corner or no-corner-cut rule (untraced), equally near cells
 * take one search toward the nearest of them (up to 16 at a time), not a
 * query each. A goal the start reaches gets exactly the answer it gets
 * without the flag. */
#define CORVATH_QUERY_CLOSEST 4u
/* CORVATH_METHOD_ANY_ANGLE: start and goal at their cells' centres, not at
 * their top-left corners. */
#define CORVATH_QUERY_CENTRES 8u

typedef struct corvath_query {
  size_t struct_size; /* sizeof(corvath_query): newer fields may follow */
  int32_t start_x, start_y;
  int32_t goal_x, goal_y;
  corvath_method method;
  corvath_move_rule rule;
  uint32_t flags;
  /* Added with the cost layer, in what was the record's padding (its size
   * is unchanged): a record made by corvath_query_init() has
   * CORVATH_COST_MEAN; any other value is CORVATH_BAD_ARGUMENT. */
  corvath_cost_rule cost_rule;
} corvath_query;

/* A corvath_query with struct_size set, method JUMP_POINT, rule
 * PASS_CORNER, cost rule MEAN, no flags, start and goal (0, 0). */
CORVATH_GRID_API corvath_query corvath_query_init(void);

/* Builds now what queries of this method and rule would otherwise build
 * as they go: the region labels, the walks' event maps and, for
 * CORVATH_METHOD_SHORTEST, the landmark distances that sharpen its
 * estimate (about 300 ms of work on a 512 x 512 grid, which keeps sixteen
 * of them, about 10 s on a 4096 x 4096 one; without this call they are built in short steps over the
 * queries that follow a bulk edit; a freed cell is patched in by the next
 * query). For a caller who would rather pay at a loading screen. Queries
 * give paths of the same length either way. On a grid with costs it also
 * builds the landmark distances under costs of the move rule, for both cost
 * rules (up to 65 floods of the grid each; queries otherwise build them
 * one flood per query). For CORVATH_METHOD_ANY_ANGLE the region labels and the
 * corner graph, the corners each convex wall corner sees along which a
 * shortest path may run (6 ms to 4 s on the benchmark maps; without this
 * call it is built in short steps over the queries from the second after
 * any edit, which search without it meanwhile; after single-cell edits
 * only the corners that see the cells are recomputed). CORVATH_NO_MEMORY when some of
 * it could not be built: queries then go without it (and still answer). */
CORVATH_GRID_API corvath_status corvath_grid_prepare(const corvath_grid* grid, corvath_method method,
                                                     corvath_move_rule rule);

/* Runs a query; the path stays in `search` until its next query. Answers
 * CORVATH_OK with a path, CORVATH_NO_PATH when none joins start and goal (a
 * start or goal that is a wall included), CORVATH_OUT_OF_RANGE for a start
 * or goal outside the grid, CORVATH_BAD_ARGUMENT for a rule the method does
 * not take or an unknown cost rule. With CORVATH_QUERY_CLOSEST,
 * CORVATH_PARTIAL_PATH with a path to the closest reachable cell where the
 * goal cannot be reached (NO_PATH only for a start that is a wall). On any
 * code but OK and PARTIAL_PATH the search's path is empty. */
CORVATH_GRID_API corvath_status corvath_find_path(corvath_search* search, const corvath_grid* grid,
                                                  const corvath_query* query);

/* The latest path's points (waypoints, or every cell for A*), start first,
 * owned by `search`: valid until its next query or free. *count 0 and
 * *points null when there is none. For CORVATH_METHOD_ANY_ANGLE, the cell
 * of each waypoint (its coordinates rounded down: the cell whose top-left
 * corner or centre it is); corvath_path_real_points gives the points. */
CORVATH_GRID_API corvath_status corvath_path_points(const corvath_search* search,
                                                    const corvath_point** points, size_t* count);

/* Copies the latest path's points into `out` (capacity points). *needed
 * gets the number of points; CORVATH_BUFFER_TOO_SMALL when capacity is
 * less, with nothing written. `out` may be null when capacity is 0. */
CORVATH_GRID_API corvath_status corvath_path_copy(const corvath_search* search, corvath_point* out,
                                                  size_t capacity, size_t* needed);

/* A point of the plane in cell units: (x, y) is the top-left corner of
 * cell (x, y), (x + 0.5, y + 0.5) its centre. The any-angle search's
 * waypoints are grid points and the start and goal, all exact in doubles. */
typedef struct corvath_real_point {
  double x;
  double y;
} corvath_real_point;

/* The latest path's waypoints as points of the plane, start first, owned
 * by `search` like the points: for CORVATH_METHOD_ANY_ANGLE the start, the
 * wall corners it bends at and the goal; for the other methods the centres
 * of their waypoints' cells. *count 0 and *points null when there is none. */
CORVATH_GRID_API corvath_status corvath_path_real_points(const corvath_search* search,
                                                         const corvath_real_point** points, size_t* count);

/* Copies them into `out` (capacity points), as corvath_path_copy does. */
CORVATH_GRID_API corvath_status corvath_path_copy_real(const corvath_search* search, corvath_real_point* out,
                                                       size_t capacity, size_t* needed);

/* Every cell of the latest path, start to goal, when the query asked for
 * CORVATH_QUERY_CELLS (else *count 0); owned by `search` like the points. */
CORVATH_GRID_API corvath_status corvath_path_cells(const corvath_search* search, const corvath_point** cells,
                                                   size_t* count);

/* The latest path's octile length (1 a straight step, sqrt 2 a diagonal
 * one), or for CORVATH_METHOD_ANY_ANGLE its Euclidean length (in cells); 0
 * when there is none. */
CORVATH_GRID_API corvath_status corvath_path_length(const corvath_search* search, double* length);

/* The latest path's cost under the query's cost rule and the grid's costs
 * at the time of the query: the least cost for CORVATH_METHOD_SHORTEST, the
 * cost of the path found for the other methods; the octile length on a grid
 * without costs; 0 when there is none. */
CORVATH_GRID_API corvath_status corvath_path_cost(const corvath_search* search, double* cost);

/* The number of nodes the latest query expanded (taken from the open list);
   0 for a shortest-path query that a path as short as the octile distance
   answered without a search, and for an any-angle query that one straight
   segment answered. */
CORVATH_GRID_API corvath_status corvath_search_expanded(const corvath_search* search, uint64_t* expanded);

/* What the latest query with CORVATH_QUERY_TRACE looked at, in order:
 * CORVATH_TRACE_EXPAND for a node taken from the open list (a = b = the
 * cell), CORVATH_TRACE_SCAN for a line a jump scanned (from a to b, both
 * included). Owned by `search` like the points; empty without the flag. */
typedef enum corvath_trace_kind { CORVATH_TRACE_EXPAND = 0, CORVATH_TRACE_SCAN = 1 } corvath_trace_kind;

typedef struct corvath_trace_event {
  int32_t kind; /* a corvath_trace_kind */
  corvath_point a;
  corvath_point b;
} corvath_trace_event;

CORVATH_GRID_API corvath_status corvath_trace(const corvath_search* search,
                                              const corvath_trace_event** events, size_t* count);

/* --- distance fields, flow fields, reach ------------------------------ */

/* A distance field holds, for every cell, the least cost of a path from it
 * to the nearest of a set of sources under a move rule (octile costs: 1 a
 * straight step, sqrt 2 a diagonal one; on a grid with costs, each step
 * priced by the cost rule as it is walked toward the source), +infinity for
 * walls and cells no source reaches. It is grown by Dijkstra's search from
 * all sources at once (without costs on two first-in first-out queues, one
 * per kind of step; with costs on a binary heap), exact, in time in
 * proportion to the cells it reaches (15 to 30 ns a cell without costs on
 * the benchmark maps), and kept in the search memory: per cell of the
 * grid's padded area (W x H, as above) 8 bytes of cost and a byte of
 * direction, laid out by the first field on a grid of that size, plus 8
 * bytes per cell reached. It stays there, unchanged by edits, until the
 * search memory's next field or nearest-goal query; the flow calls below
 * read it. With a budget only the cells within it are settled, the
 * movement range of a unit, and the time grows with them, not with the
 * grid. */
typedef struct corvath_field_query {
  size_t struct_size;           /* sizeof(corvath_field_query): newer fields may follow */
  const corvath_point* sources; /* source_count cells; walls among them are skipped */
  size_t source_count;
  corvath_move_rule rule;      /* any of the four */
  double budget;               /* settle only cells of at most this cost; +infinity: all */
  corvath_cost_rule cost_rule; /* on a grid with costs: a step priced as walked toward the source */
} corvath_field_query;

/* A corvath_field_query with struct_size set, no sources, rule
 * PASS_CORNER, cost rule MEAN and no budget (+infinity). */
CORVATH_GRID_API corvath_field_query corvath_field_query_init(void);

/* Grows a field into `search`. When `costs` is not null every cell's cost
 * is written there as a float, row y at costs + y * stride (stride >=
 * width, in floats): O(grid) writes; pass null for a budgeted field whose
 * time should grow only with its reach, and read it with the calls below.
 * CORVATH_BAD_ARGUMENT for no sources, a null source list, an unknown rule
 * or a budget below 0 or NaN; CORVATH_OUT_OF_RANGE for a source outside
 * the grid or a short stride. Sources that are all walls give a field of
 * +infinity, CORVATH_OK. On any failure the search holds no field. */
CORVATH_GRID_API corvath_status corvath_distance_field(corvath_search* search, const corvath_grid* grid,
                                                       const corvath_field_query* query, float* costs,
                                                       size_t stride);

/* The latest field's cost at (x, y) as a double (+infinity where it did
 * not reach). CORVATH_BAD_ARGUMENT when the search holds no field. */
CORVATH_GRID_API corvath_status corvath_field_cost(const corvath_search* search, int32_t x, int32_t y,
                                                   double* cost);

/* The cells the latest field settled, in order of cost (the sources
 * first; cells of equal cost in no set order): with a budget, every cell
 * within reach. Owned by `search`, valid until its next query or field. */
CORVATH_GRID_API corvath_status corvath_field_reached(corvath_search* search, const corvath_point** cells,
                                                      size_t* count);

/* Flow directions: the next step from a cell toward its nearest source. */
#define CORVATH_FLOW_EAST 0
#define CORVATH_FLOW_SOUTH_EAST 1
#define CORVATH_FLOW_SOUTH 2
#define CORVATH_FLOW_SOUTH_WEST 3
#define CORVATH_FLOW_WEST 4
#define CORVATH_FLOW_NORTH_WEST 5
#define CORVATH_FLOW_NORTH 6
#define CORVATH_FLOW_NORTH_EAST 7
#define CORVATH_FLOW_NONE 8 /* a source, a wall, or a cell the field did not reach */

/* The step (*dx, *dy), each -1, 0 or 1, of a flow direction; (0, 0) for
 * CORVATH_FLOW_NONE; CORVATH_BAD_ARGUMENT for any other value. */
CORVATH_GRID_API corvath_status corvath_flow_offset(int32_t direction, int32_t* dx, int32_t* dy);

/* The flow field of the latest field: a byte per cell, row y at
 * directions + y * stride (stride >= width), each a CORVATH_FLOW_*. From
 * any cell the field reached, stepping along it walks a least-cost path to
 * a source, every step legal under the field's rule. */
CORVATH_GRID_API corvath_status corvath_flow_field(const corvath_search* search, uint8_t* directions,
                                                   size_t stride);

/* One cell's next step, a CORVATH_FLOW_*. */
CORVATH_GRID_API corvath_status corvath_flow_step(const corvath_search* search, int32_t x, int32_t y,
                                                  int32_t* direction);

/* The path from (x, y) along the flow field to its source, as the latest
 * path of `search` (corvath_path_points: waypoints at the turns; every cell
 * with CORVATH_QUERY_CELLS in `flags`; corvath_path_cost: the field's cost
 * at (x, y)); the field stays. CORVATH_NO_PATH for a cell the field did not
 * reach. */
CORVATH_GRID_API corvath_status corvath_flow_path(corvath_search* search, int32_t x, int32_t y,
                                                  uint32_t flags);

/* --- the nearest of many goals ----------------------------------------- */

/* The least-cost path (as CORVATH_METHOD_SHORTEST: octile costs, or the
 * grid's costs under the query's cost rule) from any of the starts to any
 * of the goals, in one search cell by cell whose estimate is the distance
 * to the nearest goal. Goals that are walls, and goals no start's region
 * holds, are dropped first; so are starts that are walls. Among goals of
 * equal cost, the one listed first. From one start on a grid without
 * costs under the pass-corner or no-corner-cut rule, the goals are instead
 * taken with CORVATH_METHOD_SHORTEST in the order of a lower bound of their
 * cost (the octile distance, lifted by that method's landmark distances
 * where the grid has them): a query to the first, then the goals whose
 * bound does not pass the cheapest path found in one search toward the
 * nearest of them (up to 16 at a time), cut off at that path's cost: the
 * same answer, at the cost of one or two queries of that method. Many
 * starts and one goal go the same way from the goal (among starts of equal
 * cost, the one listed first). */
typedef struct corvath_nearest_query {
  size_t struct_size; /* sizeof(corvath_nearest_query) */
  const corvath_point* starts;
  size_t start_count;
  const corvath_point* goals;
  size_t goal_count;
  corvath_move_rule rule; /* any of the four */
  uint32_t flags;         /* CORVATH_QUERY_CELLS */
  corvath_cost_rule cost_rule;
} corvath_nearest_query;

CORVATH_GRID_API corvath_nearest_query corvath_nearest_query_init(void);

/* Runs it: CORVATH_OK with the path in `search` (as corvath_find_path's),
 * *goal_index and *start_index the places in the lists of the goal reached
 * and the start it came from (either pointer may be null);
 * CORVATH_NO_PATH when no start reaches a goal; CORVATH_BAD_ARGUMENT for
 * empty or null lists, an unknown rule or flag; CORVATH_OUT_OF_RANGE for a
 * cell outside the grid. Ends the search memory's field. */
CORVATH_GRID_API corvath_status corvath_find_nearest(corvath_search* search, const corvath_grid* grid,
                                                     const corvath_nearest_query* query, size_t* goal_index,
                                                     size_t* start_index);

#ifdef __cplusplus
}
#endif

#endif
