// The playground: one state record, the controls that change it, and a
// rerun of the chosen search once per frame after any change. Timings and
// the compare table follow when the edits pause, within small budgets, so
// that the page stays responsive whatever the map.
"use strict";
(function () {
  const {SEARCHES, STATUS, makeEngine} = window.CorvathEngine;
  const V = window.CorvathView;
  const F = window.CorvathFields;
  const C = window.CorvathCosts;
  const MAX_SIDE = 4096;  // the page's limit; the engine takes more, a tab's memory does not
  const MAX_FILE_BYTES = MAX_SIDE * (MAX_SIDE + 2) + 4096;
  const KINDS = ["maze", "rooms", "random", "blank"];
  const SIDES = [64, 128, 256, 512, 1024];
  const DEFAULT_MAP = "maze-256";

  const $ = (id) => document.getElementById(id);
  const state = {
    engine: null, grid: 0, width: 0, height: 0, cells: null, walls: 0,
    mapName: "", builtin: null, start: null, goal: null,
    search: "jps", offered: new Set(), showTrace: true,
    result: null, drag: null, spaceHeld: false,
    frame: 0, needRun: false, idleTimer: 0, generation: 0, lastRunAt: 0, lastRunMs: 0,
  };
  let view = null;
  let fields = null;  // fields.js: heat map, flow, reach, several goals
  let costs = null;  // costs.js: terrain brush, shading, cost rule

  // --- messages -----------------------------------------------------------

  function showMessage(text) {
    const m = $("message");
    m.textContent = text;
    m.hidden = false;
  }
  const clearMessage = () => ($("message").hidden = true);

  // Every handler runs through this: a fault shows on the page and leaves
  // the controls usable.
  const guarded = (f) => (...args) => {
    try {
      return f(...args);
    } catch (e) {
      console.warn(e);
      showMessage(`Something went wrong: ${e.message || e}. Reload the page if the grid stops answering.`);
    }
  };

  // --- the grid -----------------------------------------------------------

  function firstFree(fromEnd) {
    const {width: w, height: h, cells} = state;
    for (let d = 0; d < w + h - 1; ++d) {
      for (let i = 0; i <= d; ++i) {
        let x = i, y = d - i;
        if (x >= w || y >= h) continue;
        if (fromEnd) {
          x = w - 1 - x;
          y = h - 1 - y;
        }
        if (!cells[y * w + x]) return [x, y];
      }
    }
    return fromEnd ? [w - 1, h - 1] : [0, 0];
  }

  const inside = (p) => p && p[0] >= 0 && p[1] >= 0 && p[0] < state.width && p[1] < state.height;

  // Takes a grid the engine made; the markers go where `markers` says if
  // they fit, else onto the free cells nearest two opposite corners.
  function adoptGrid(made, name, builtin, markers = {}) {
    if (!made.grid) return false;
    const cells = state.engine.cells(made.grid);
    if (!cells) {
      state.engine.free(made.grid);
      showMessage("Not enough memory for this map's cells.");
      return false;
    }
    if (state.grid) state.engine.free(state.grid);
    const size = state.engine.size(made.grid);
    Object.assign(state, {grid: made.grid, width: size.width, height: size.height, cells, mapName: name, builtin});
    state.walls = cells.reduce((a, b) => a + b, 0);
    state.start = inside(markers.start) ? markers.start : firstFree(false);
    state.goal = inside(markers.goal) ? markers.goal : firstFree(true);
    V.setGrid(view, state.width, state.height, cells);
    costs.adopt(made.grid, state.width, state.height, cells);
    $("map-name").textContent = `${name} — ${state.width} × ${state.height}`;
    if (builtin) {
      const [kind, side] = builtin.split("-");
      $("map-kind").value = kind;
      $("map-side").value = side;
    }
    changed();
    return true;
  }

  function loadBuiltin(name, markers) {
    const made = state.engine.builtin(name);
    if (!made.grid) return showMessage(`No built-in map "${name}" (${state.engine.statusName(made.status)}).`);
    clearMessage();
    adoptGrid(made, name, name, markers);
  }

  function loadEmpty(width, height) {
    if (!(Number.isInteger(width) && Number.isInteger(height) && width >= 1 && height >= 1 &&
          width <= MAX_SIDE && height <= MAX_SIDE)) {
      return showMessage(`An empty grid takes 1 to ${MAX_SIDE} cells on each side.`);
    }
    const made = state.engine.create(width, height);
    if (!made.grid) return showMessage(`No grid of ${width} × ${height}: ${state.engine.statusName(made.status)}.`);
    clearMessage();
    adoptGrid(made, "empty", null);
  }

  // The size a .map header gives, when it is larger than the page takes
  // (the engine checks the rest, and says what is wrong and where).
  function tooLarge(text) {
    const header = text.slice(0, 256);
    const side = (key) => Number((new RegExp(`^${key}\\s+(\\d{1,12})\\s*$`, "m").exec(header) || [])[1] || 0);
    const width = side("width"), height = side("height");
    return width > MAX_SIDE || height > MAX_SIDE ? `${width} × ${height}` : null;
  }

  async function loadFile(file) {
    if (!file) return;
    if (file.size > MAX_FILE_BYTES) {
      return showMessage(`${file.name} is ${(file.size / 1048576).toFixed(1)} MiB: larger than any .map of at most ${MAX_SIDE} × ${MAX_SIDE} cells.`);
    }
    const text = await file.text();
    const size = tooLarge(text);
    if (size) return showMessage(`${file.name} is ${size} cells: the playground takes at most ${MAX_SIDE} on a side.`);
    const made = state.engine.loadMapText(text);
    if (!made.grid) {
      const why = made.status === STATUS.BAD_MAP ? made.error || "it does not follow the .map format"
                                                 : state.engine.statusName(made.status);
      return showMessage(`${file.name} is not a .map file the playground can open: ${why}.`);
    }
    clearMessage();
    adoptGrid(made, file.name, null);
  }

  function setWall(x, y, wall) {
    const i = y * state.width + x;
    if (state.cells[i] === (wall ? 1 : 0)) return;
    if (state.engine.setWall(state.grid, x, y, wall) !== STATUS.OK) return;
    state.cells[i] = wall ? 1 : 0;
    state.walls += wall ? 1 : -1;
    V.setCell(view, x, y, wall);
    costs.wallChanged(x, y);
  }

  // Walls (or terrain: `plot`) along the segment between two cells, so that
  // a fast drag leaves no gaps.
  function wallLine(a, b, wall, plot = (x, y) => setWall(x, y, wall)) {
    let [x, y] = a;
    const dx = Math.abs(b[0] - x), dy = -Math.abs(b[1] - y), sx = Math.sign(b[0] - x), sy = Math.sign(b[1] - y);
    for (let err = dx + dy, n = 0; n < 1 << 16; ++n) {
      if (inside([x, y])) plot(x, y);
      if (x === b[0] && y === b[1]) break;
      const e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }

  const terrainLine = (a, b, level) => wallLine(a, b, false, (x, y) => costs.paint(x, y, level));

  function clearWalls() {
    state.engine.fillRect(state.grid, 0, 0, state.width, state.height, false);
    state.cells.fill(0);
    state.walls = 0;
    V.paintWalls(view, state.cells);
    costs.repaint(state.cells);
    changed();
  }

  // --- searches -----------------------------------------------------------

  const searchDef = (id) => SEARCHES.find((s) => s.id === id);

  // Something changed: the chosen search reruns at the next frame; times
  // and the comparison once the changes pause.
  function changed() {
    state.needRun = true;
    ++state.generation;
    schedule();
    clearTimeout(state.idleTimer);
    state.idleTimer = setTimeout(guarded(() => measure(state.generation)), 250);
    $("r-time").textContent = "…";
  }

  const schedule = () => state.frame || (state.frame = requestAnimationFrame(guarded(frame)));

  // While a drag goes on, a slow search reruns at most a fifth of the time,
  // so that the drag's own events keep flowing; at its end it runs at once.
  function frame() {
    state.frame = 0;
    const now = performance.now();
    if (state.needRun && state.drag && now - state.lastRunAt < 4 * state.lastRunMs) {
      schedule();
    } else if (state.needRun) {
      state.needRun = false;
      runChosen();
      state.lastRunAt = performance.now();
      state.lastRunMs = state.lastRunAt - now;
    }
    V.draw(view, {path: state.result && state.result.points, realPath: state.result && state.result.real,
                  start: state.start, goal: state.goal,
                  showTrace: state.showTrace, underlay: costs && ((ctx, v) => costs.underlay(ctx, v)), decorate: fields && ((ctx, v) => fields.decorate(ctx, v, state.goal))});
  }

  const fmt = (n, digits) => (Number.isFinite(n) ? n.toFixed(digits) : "–");
  const fmtTime = (us) => (!Number.isFinite(us) ? "–" : us < 100 ? `${us.toFixed(1)} µs` : `${Math.round(us)} µs`);

  function runChosen() {
    if (!state.grid) return;
    const def = searchDef(state.search);
    const r = fields.run(state.grid, def, state.start, state.goal, {trace: state.showTrace, costRule: costs.rule});
    state.result = r;
    V.setTrace(view, state.showTrace ? r.trace : null);
    fields.update(state.grid, def, state.start, state.goal, {width: state.width, height: state.height}, state.cells,
                  {costRule: costs.rule});
    const status = $("r-status");
    const found = r.status === STATUS.OK || r.status === STATUS.PARTIAL_PATH;
    status.className = r.status === STATUS.OK ? "" : "none";
    status.textContent = r.status === STATUS.OK ? (fields.nearestGoal > 0 ? `path to goal ${fields.nearestGoal + 1}` : "path")
                       : r.status === STATUS.PARTIAL_PATH ? "partial path: the goal is out of reach"
                       : r.status === STATUS.NO_PATH ? "no path" : state.engine.statusName(r.status);
    $("r-length").textContent = found ? fmt(r.length, 3) : "–";
    $("r-cost").textContent = found && r.cost ? fmt(r.cost, 3) : "–";
    $("r-points").textContent = found ? String(r.points.length) : "–";
    $("r-expanded").textContent = String(r.expanded);
    writeHash();
  }

  // Timings of the chosen search, then the compare table one search at a
  // time, so that input in between is served; a change stops the round.
  function measure(generation) {
    if (!state.grid || generation !== state.generation) return;
    if (state.drag) return void (state.idleTimer = setTimeout(guarded(() => measure(generation)), 250));
    const e = state.engine;
    $("r-time").textContent = fmtTime(e.time(state.grid, searchDef(state.search), state.start, state.goal, 25, costs.rule));
    const rows = [];
    const next = (i) => {
      if (generation !== state.generation) return;
      if (i === SEARCHES.length) return void ($("compare").tBodies[0].innerHTML = rows.join(""));
      rows.push(compareRow(SEARCHES[i]));
      setTimeout(guarded(() => next(i + 1)), 0);
    };
    next(0);
  }

  function compareRow(def) {
    const e = state.engine;
    const name = def.short || def.name;
    if (!state.offered.has(def.id)) return `<tr><td>${name}</td><td colspan="5">not in this build</td></tr>`;
    const r = e.find(state.grid, def, state.start, state.goal, {costRule: costs.rule});
    const chosen = def.id === state.search ? ' class="chosen"' : "";
    if (r.status !== STATUS.OK) {
      return `<tr${chosen}><td>${name}</td><td colspan="3">no path</td><td></td><td>${r.expanded}</td></tr>`;
    }
    const us = e.time(state.grid, def, state.start, state.goal, 10, costs.rule);
    // The any-angle search walks the plane, not the cells: no terrain cost.
    const cost = def.centres && costs.terrain ? "–" : fmt(r.cost, 3);
    return `<tr${chosen}><td>${name}</td><td>${fmt(r.length, 3)}</td><td>${cost}</td><td>${r.points.length}</td>` +
           `<td>${fmt(us, us < 100 ? 1 : 0)}</td><td>${r.expanded}</td></tr>`;
  }

  function chooseSearch(id) {
    if (!state.offered.has(id)) return;
    state.search = id;
    for (const input of document.querySelectorAll('#search-choice input')) input.checked = input.value === id;
    changed();
  }

  // --- the URL ------------------------------------------------------------

  function writeHash() {
    const parts = [];
    if (state.builtin) parts.push(`map=${state.builtin}`);
    parts.push(`start=${state.start.join(",")}`, `goal=${state.goal.join(",")}`, `search=${state.search}`);
    const hash = "#" + parts.join("&");
    if (location.hash !== hash) history.replaceState(null, "", hash);
  }

  function readHash() {
    const out = {};
    for (const part of location.hash.replace(/^#/, "").split("&")) {
      const [key, value = ""] = part.split("=");
      if (key === "map" && /^[a-z]+-\d+$/.test(value)) out.map = value;
      if ((key === "start" || key === "goal") && /^\d{1,5},\d{1,5}$/.test(value)) out[key] = value.split(",").map(Number);
      if (key === "search" && searchDef(value)) out.search = value;
    }
    return out;
  }

  function applyHash() {
    const h = readHash();
    if (h.search && state.offered.has(h.search)) chooseSearch(h.search);
    if (h.map && h.map !== state.builtin) return loadBuiltin(h.map, {start: h.start, goal: h.goal});
    if (inside(h.start)) state.start = h.start;
    if (inside(h.goal)) state.goal = h.goal;
    changed();
  }

  // --- mouse and keys -----------------------------------------------------

  function nearMarker(e, p) {
    if (!p) return false;
    const [cx, cy] = V.cellToClient(view, p[0], p[1]);
    return Math.hypot(e.clientX - cx, e.clientY - cy) <= V.markerRadius(view) + 3;
  }

  function pointerDown(e) {
    if (!state.grid) return;
    const canvas = $("grid-canvas");
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    const cell = V.clientToCell(view, e.clientX, e.clientY);
    if (e.button === 1 || (e.button === 0 && state.spaceHeld)) {
      state.drag = {mode: "pan", x: e.clientX, y: e.clientY};
    } else if (e.button === 0 && nearMarker(e, state.goal)) {
      state.drag = {mode: "goal"};
    } else if (e.button === 0 && nearMarker(e, state.start)) {
      state.drag = {mode: "start"};
    } else if (e.button === 0 && e.shiftKey && inside(cell) && !state.cells[cell[1] * state.width + cell[0]]) {
      // Shift+click on a free cell adds a goal; a drag from it erases walls.
      state.drag = {mode: "goal-or-erase", last: cell, first: cell};
    } else if ((e.button === 0 || e.button === 2) && (costs.painting || e.altKey)) {
      // The terrain brush: its level, or cost 1 again with the right button.
      state.drag = {mode: "terrain", last: cell, level: e.button === 2 ? 1 : costs.level};
      terrainLine(cell, cell, state.drag.level);
      changed();
    } else if (e.button === 0 || e.button === 2) {
      const onWall = inside(cell) && state.cells[cell[1] * state.width + cell[0]];
      const erase = e.button === 2 || e.shiftKey || onWall;
      state.drag = {mode: erase ? "erase" : "wall", last: cell};
      wallLine(cell, cell, !erase);
      changed();
    }
    e.preventDefault();
  }

  function pointerMove(e) {
    const d = state.drag;
    if (!d) return;
    if (d.mode === "pan") {
      V.panBy(view, e.clientX - d.x, e.clientY - d.y);
      d.x = e.clientX;
      d.y = e.clientY;
      return schedule();
    }
    const cell = V.clientToCell(view, e.clientX, e.clientY);
    if (d.mode === "start" || d.mode === "goal") {
      if (inside(cell) && (cell[0] !== state[d.mode][0] || cell[1] !== state[d.mode][1])) {
        state[d.mode] = cell;
        changed();
      }
      return;
    }
    if (cell[0] === d.last[0] && cell[1] === d.last[1]) return;
    if (d.mode === "goal-or-erase") d.mode = "erase";
    if (d.mode === "terrain") terrainLine(d.last, cell, d.level);
    else wallLine(d.last, cell, d.mode === "wall");
    d.last = cell;
    changed();
  }

  function pointerUp() {
    if (!state.drag) return;
    if (state.drag.mode === "goal-or-erase") fields.toggleGoal(state.drag.first);
    const moved = state.drag.mode !== "pan";
    state.drag = null;
    if (moved) changed();
  }

  function wheel(e) {
    e.preventDefault();
    V.zoomAt(view, e.deltaY < 0 ? 1.25 : 0.8, e.clientX, e.clientY);
    schedule();
  }

  function zoomCentre(factor) {
    const r = $("grid-canvas").getBoundingClientRect();
    V.zoomAt(view, factor, r.left + r.width / 2, r.top + r.height / 2);
    schedule();
  }

  function nextBuiltin() {
    const [kind, side] = (state.builtin || DEFAULT_MAP).split("-");
    loadBuiltin(`${KINDS[(KINDS.indexOf(kind) + 1) % KINDS.length]}-${side}`);
  }

  function keyDown(e) {
    if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement) return;
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const k = e.key;
    if (k === " ") state.spaceHeld = true;
    else if (k >= "1" && k <= String(SEARCHES.length)) chooseSearch(SEARCHES[Number(k) - 1].id);
    else if (k === "t" || k === "T") {
      $("show-trace").checked = state.showTrace = !state.showTrace;
      changed();
    } else if (k === "c" || k === "C") clearWalls();
    else if (k === "p" || k === "P") costs.togglePainting();
    else if (k === "f" || k === "F") { V.fit(view); schedule(); }
    else if (k === "+" || k === "=") zoomCentre(1.25);
    else if (k === "-" || k === "_") zoomCentre(0.8);
    else if (k.startsWith("Arrow")) {
      const step = 60;
      V.panBy(view, k === "ArrowLeft" ? step : k === "ArrowRight" ? -step : 0, k === "ArrowUp" ? step : k === "ArrowDown" ? -step : 0);
      schedule();
    } else if (k === "o" || k === "O") $("file-input").click();
    else if (k === "n" || k === "N") nextBuiltin();
    else return;
    e.preventDefault();
  }

  function wire() {
    const canvas = $("grid-canvas");
    canvas.addEventListener("pointerdown", guarded(pointerDown));
    canvas.addEventListener("pointermove", guarded(pointerMove));
    canvas.addEventListener("pointerup", guarded(pointerUp));
    canvas.addEventListener("pointercancel", guarded(pointerUp));
    canvas.addEventListener("wheel", guarded(wheel), {passive: false});
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    document.addEventListener("keydown", guarded(keyDown));
    document.addEventListener("keyup", (e) => e.key === " " && (state.spaceHeld = false));
    new ResizeObserver(guarded(() => V.resize(view) && schedule())).observe(canvas);

    const builtinChosen = guarded(() => loadBuiltin(`${$("map-kind").value}-${$("map-side").value}`));
    $("map-kind").addEventListener("change", builtinChosen);
    $("map-side").addEventListener("change", builtinChosen);
    $("file-input").addEventListener("change", guarded(async (e) => {
      await loadFile(e.target.files[0]).catch((err) => showMessage(`The file could not be read: ${err.message}.`));
      e.target.value = "";
    }));
    $("empty-grid").addEventListener("click", guarded(() => loadEmpty(Number($("empty-width").value), Number($("empty-height").value))));
    $("clear-walls").addEventListener("click", guarded(clearWalls));
    $("fit-view").addEventListener("click", guarded(() => { V.fit(view); schedule(); }));
    $("show-trace").addEventListener("change", guarded((e) => { state.showTrace = e.target.checked; changed(); }));
    window.addEventListener("hashchange", guarded(applyHash));

    // Files dropped anywhere on the page.
    document.addEventListener("dragover", (e) => { e.preventDefault(); document.body.classList.add("dropping"); });
    document.addEventListener("dragleave", (e) => e.relatedTarget || document.body.classList.remove("dropping"));
    document.addEventListener("drop", guarded((e) => {
      e.preventDefault();
      document.body.classList.remove("dropping");
      const file = e.dataTransfer && e.dataTransfer.files[0];
      if (file) loadFile(file).catch((err) => showMessage(`The file could not be read: ${err.message}.`));
    }));
  }

  function buildSearchChoice() {
    const box = $("search-choice");
    SEARCHES.forEach((def, i) => {
      const label = document.createElement("label");
      const input = document.createElement("input");
      Object.assign(input, {type: "radio", name: "search", value: def.id, disabled: !state.offered.has(def.id)});
      input.addEventListener("change", guarded(() => chooseSearch(def.id)));
      label.append(input, ` ${def.name} `);
      const key = document.createElement("kbd");
      key.textContent = String(i + 1);
      label.append(key);
      if (input.disabled) {
        label.className = "off";
        label.title = "not in this build of the engine";
      }
      box.append(label);
    });
  }

  async function main() {
    view = V.makeView($("grid-canvas"));
    let module;
    try {
      module = await window.createCorvathModule();
    } catch (e) {
      showMessage(`The engine did not start: ${e.message || e}.`);
      throw e;
    }
    state.engine = makeEngine(module);
    fields = F.attach({module, engine: state.engine, guarded, changed: () => changed()});
    costs = C.attach({engine: state.engine, guarded, changed: () => changed(), cells: () => state.cells});
    for (const def of SEARCHES) if (state.engine.offers(def)) state.offered.add(def.id);
    buildSearchChoice();
    wire();
    const h = readHash();
    state.search = h.search && state.offered.has(h.search) ? h.search : "jps";
    chooseSearch(state.search);
    loadBuiltin(h.map || DEFAULT_MAP, {start: h.start, goal: h.goal});
    if (!state.grid) loadBuiltin(DEFAULT_MAP);

    // For the page's own tests and for curious users in the console.
    window.playground = {
      ready: true,
      cellToClient: (x, y) => V.cellToClient(view, x, y),
      path: () => (state.result ? state.result.points : []),
      // The grid as the engine holds it: walls (1) and costs, row by row.
      terrain: () => ({width: state.width, height: state.height, cells: [...state.cells], costs: [...state.engine.costs(state.grid)]}),
      realPath: () => (state.result && state.result.real ? state.result.real : []),
      summary: () => ({
        map: state.mapName, width: state.width, height: state.height, walls: state.walls,
        start: state.start, goal: state.goal, search: state.search,
        status: state.result ? state.result.status : null,
        goals: fields.goals.length + 1, nearestGoal: fields.nearestGoal, fieldMode: fields.mode,
        fieldReached: fields.field ? fields.field.reached : 0,
        length: state.result ? state.result.length : 0,
        cost: state.result ? state.result.cost : 0, costRule: costs.rule, terrainCells: costs.terrain,
        points: state.result ? state.result.points.length : 0,
        offered: [...state.offered],
      }),
    };
  }

  main().catch((e) => console.error(e));
})();
