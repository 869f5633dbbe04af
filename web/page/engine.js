// The engine as the page (and the Node tests) see it: the WebAssembly
// module's pg_* calls wrapped into plain functions over grid handles, with
// paths, traces and timings as JavaScript values. No DOM here.
"use strict";
(function (root) {
  // Every search the page offers; `method` and `rule` are the C API's.
  const SEARCHES = [
    {id: "jps", name: "JPS", method: 0, rule: 0},
    {id: "astar", name: "A*", method: 1, rule: 0},
    {id: "shortest", name: "Shortest (corner rule)", short: "Shortest", method: 2, rule: 0},
    {id: "shortest-nocut", name: "Shortest (no corner cutting)", short: "Shortest, no cut", method: 2, rule: 1},
    // The exact Euclidean shortest path, between the cells' centres.
    {id: "any-angle", name: "Any-angle (exact)", short: "Any-angle", method: 3, rule: 0, centres: true},
    // The shortest path under the other two move rules (keys 6 and 7, after
    // the ones users know).
    {id: "shortest-4", name: "Shortest (four-way)", short: "Shortest, 4-way", method: 2, rule: 2},
    {id: "shortest-free", name: "Shortest (free diagonal)", short: "Shortest, free diag.", method: 2, rule: 3},
  ];
  const STATUS = {OK: 0, NO_PATH: 1, PARTIAL_PATH: 2, BAD_ARGUMENT: -1, OUT_OF_RANGE: -2, NO_MEMORY: -3, BAD_MAP: -5};
  const QUERY_CELLS = 1, QUERY_TRACE = 2, QUERY_CLOSEST = 4, QUERY_CENTRES = 8;
  const TRACE_EXPAND = 0, TRACE_SCAN = 1;

  function makeEngine(M) {
    const search = M._pg_search_create();
    if (!search) throw new Error("the engine could not make its search memory");
    const statusName = (code) => M.UTF8ToString(M._pg_status_name(code));
    const heap32 = () => M.HEAP32;  // a new view after every growth of the memory

    // A grid made by `make`, or the status that stopped it.
    function gridResult(grid) {
      return grid ? {grid, status: STATUS.OK} : {grid: 0, status: M._pg_last_status()};
    }

    function withBytes(bytes, use) {
      const p = M._pg_alloc(Math.max(1, bytes.length));
      if (!p) return {grid: 0, status: STATUS.NO_MEMORY};
      try {
        M.HEAPU8.set(bytes, p);
        return use(p);
      } finally {
        M._pg_free(p);
      }
    }

    function builtin(name) {
      const bytes = new TextEncoder().encode(name + "\0");
      return withBytes(bytes, (p) => gridResult(M._pg_grid_builtin(p)));
    }

    function loadMapText(text) {
      const bytes = typeof text === "string" ? new TextEncoder().encode(text) : text;
      const made = withBytes(bytes, (p) => gridResult(M._pg_grid_load_map(p, bytes.length)));
      if (!made.grid) made.error = M.UTF8ToString(M._pg_map_error());
      return made;
    }

    const create = (width, height) => gridResult(M._pg_grid_create(width, height));

    function size(grid) {
      return {width: M._pg_grid_width(grid), height: M._pg_grid_height(grid)};
    }

    // Every cell as a byte (1 wall), row by row; null when memory ran out.
    function cells(grid) {
      const {width, height} = size(grid);
      const p = M._pg_alloc(width * height);
      if (!p) return null;
      try {
        if (M._pg_get_cells(grid, p) !== STATUS.OK) return null;
        return M.HEAPU8.slice(p, p + width * height);
      } finally {
        M._pg_free(p);
      }
    }

    // Path and figures of the latest query; the trace as two flat arrays of
    // cells expanded (x, y, ...) and lines scanned (x0, y0, x1, y1, ...).
    // An any-angle path has its waypoints as points of the plane too (`real`,
    // in cells: (x, y) a cell's top-left corner).
    function latest(status, wantTrace, def) {
      const result = {status, points: [], length: 0, cost: 0, expanded: M._pg_expanded(search)};
      if (status === STATUS.OK || status === STATUS.PARTIAL_PATH) {
        const count = M._pg_path_count(search);
        const at = M._pg_path_points(search) >> 2;
        const h = heap32();
        for (let i = 0; i < count; ++i) result.points.push([h[at + 2 * i], h[at + 2 * i + 1]]);
        result.length = M._pg_path_length(search);
        result.cost = M._pg_path_cost(search);
        if (def && def.centres) {
          const real = M._pg_path_real_points(search) >> 3, d = M.HEAPF64;
          result.real = [];
          for (let i = 0; i < count; ++i) result.real.push([d[real + 2 * i], d[real + 2 * i + 1]]);
        }
      }
      if (wantTrace) {
        const count = M._pg_trace_count(search);
        const at = M._pg_trace_events(search) >> 2;
        const h = heap32();
        let expands = 0;
        for (let i = 0; i < count; ++i) if (h[at + 5 * i] === TRACE_EXPAND) ++expands;
        const expand = new Int32Array(2 * expands), scan = new Int32Array(4 * (count - expands));
        for (let i = 0, e = 0, s = 0; i < count; ++i) {
          const k = at + 5 * i;
          if (h[k] === TRACE_EXPAND) {
            expand[e++] = h[k + 1];
            expand[e++] = h[k + 2];
          } else {
            scan.set(h.subarray(k + 1, k + 5), s);
            s += 4;
          }
        }
        result.trace = {expand, scan};
      }
      return result;
    }

    // The flags a search is asked with: any-angle paths list no cells.
    const baseFlags = (def) => (def.centres ? QUERY_CENTRES : 0);

    // `options.costRule`: how a step is priced on a grid with costs (0 mean,
    // 1 enter; COST_RULES).
    function find(grid, def, start, goal, options = {}) {
      const flags = baseFlags(def) | (options.trace ? QUERY_TRACE : 0) |
                    (options.cells && !def.centres ? QUERY_CELLS : 0) | (options.closest ? QUERY_CLOSEST : 0);
      const status = M._pg_find(search, grid, def.method, def.rule, options.costRule || 0, start[0], start[1], goal[0],
                               goal[1], flags);
      return latest(status, !!options.trace, def);
    }

    // Microseconds per query: the median of repeated batches, each batch
    // long enough for the clock, all of them within about `budgetMs`.
    function time(grid, def, start, goal, budgetMs = 30, costRule = 0) {
      const run = (n) => M._pg_time_find(search, grid, def.method, def.rule, costRule, start[0], start[1], goal[0],
                                         goal[1], n, baseFlags(def));
      let repeats = 1, took = run(1);
      if (took < 0) return NaN;
      // A browser's clock may tick in steps of 0.1 ms: batches of 3 ms or more.
      while (took < 3 && repeats < 1 << 20) {
        repeats *= 4;
        took = run(repeats);
      }
      const perRun = [(took * 1000) / repeats];
      const began = Date.now();
      for (let spent = 0; perRun.length < 15 && spent < 3 * budgetMs && (perRun.length < 3 || spent < budgetMs);
           spent = Date.now() - began) {
        perRun.push((run(repeats) * 1000) / repeats);
      }
      perRun.sort((a, b) => a - b);
      return perRun[perRun.length >> 1];
    }

    // Whether this build's engine runs a search at all (the shortest-path
    // search may not be in it yet).
    function offers(def) {
      const probe = create(4, 4);
      if (!probe.grid) return false;
      const status = M._pg_find(search, probe.grid, def.method, def.rule, 0, 0, 0, 3, 3, baseFlags(def));
      M._pg_grid_free(probe.grid);
      return status === STATUS.OK;
    }

    // Every cell's cost (Float32Array, 1 without a layer); null when memory ran out.
    function costs(grid) {
      const {width, height} = size(grid);
      const p = M._pg_alloc(4 * width * height);
      if (!p) return null;
      try {
        if (M._pg_get_costs(grid, p) !== STATUS.OK) return null;
        return new Float32Array(M.HEAPU8.buffer, p, width * height).slice();
      } finally {
        M._pg_free(p);
      }
    }

    return {
      statusName, costs, builtin, loadMapText, create, size, cells, find, time, offers,
      free: (grid) => M._pg_grid_free(grid),
      // Builds what the search's queries would otherwise build as they go.
      prepare: (grid, def) => M._pg_grid_prepare(grid, def.method, def.rule),
      setWall: (grid, x, y, wall) => M._pg_set_wall(grid, x, y, wall ? 1 : 0),
      fillRect: (grid, x, y, w, h, wall) => M._pg_fill_rect(grid, x, y, w, h, wall ? 1 : 0),
      setCost: (grid, x, y, cost) => M._pg_set_cost(grid, x, y, cost),
      fillCostRect: (grid, x, y, w, h, cost) => M._pg_fill_cost_rect(grid, x, y, w, h, cost),
      clearCosts: (grid) => M._pg_clear_costs(grid),
      hasCosts: (grid) => M._pg_has_costs(grid) === 1,
      memoryBytes: () => M.HEAPU8.length,
    };
  }

  // The cost rules of a query, as the C API numbers them.
  const COST_RULES = [{id: "mean", name: "mean of the two cells", rule: 0}, {id: "enter", name: "cell entered", rule: 1}];
  const api = {SEARCHES, STATUS, COST_RULES, makeEngine};
  if (typeof module !== "undefined" && module.exports) module.exports = api;
  else root.CorvathEngine = api;
})(typeof window !== "undefined" ? window : globalThis);
