// Fields on the playground: the distance field to the goals as a heat map
// with iso-cost lines, its flow field as arrows, the reach of a budget from
// the start as a shaded area, and the nearest of several goals (added by
// Shift+click). The engine's calls for them, their images and their
// controls live here; app.js calls in at three places (after a run, when
// drawing, on Shift+click).
"use strict";
(function (root) {
  const STATUS_OK = 0, STATUS_PARTIAL = 2;
  const FLOW_NONE = 8;
  const DX = [1, 1, 0, -1, -1, -1, 0, 1], DY = [0, 1, 1, 1, 0, -1, -1, -1];
  const MODES = ["off", "heat", "flow", "reach"];

  // The engine's field and nearest-goal calls, with a search memory of
  // their own (a nearest-goal query ends the field kept in a memory).
  function makeFields(M, engine) {
    const search = M._pg_search_create();
    if (!search) throw new Error("the engine could not make the fields' search memory");

    function withPoints(points, use) {
      const p = M._pg_alloc(8 * Math.max(1, points.length));
      if (!p) return -3;
      try {
        const h = M.HEAP32;
        points.forEach((q, i) => {
          h[(p >> 2) + 2 * i] = q[0];
          h[(p >> 2) + 2 * i + 1] = q[1];
        });
        return use(p);
      } finally {
        M._pg_free(p);
      }
    }

    // Costs (Float32Array, +Infinity beyond reach), flow bytes and the
    // number of cells settled; null arrays when the call failed.
    function field(grid, sources, rule, budget = -1, costRule = 0) {
      const {width, height} = engine.size(grid);
      const n = width * height;
      const costs = M._pg_alloc(4 * n), flow = M._pg_alloc(n);
      try {
        if (!costs || !flow) return {status: -3, costs: null, flow: null, reached: 0};
        const status = withPoints(sources, (p) => M._pg_field(search, grid, p, sources.length, rule, costRule, budget, costs, flow));
        if (status !== STATUS_OK) return {status, costs: null, flow: null, reached: 0};
        return {
          status,
          costs: new Float32Array(M.HEAPU8.buffer, costs, n).slice(),
          flow: M.HEAPU8.slice(flow, flow + n),
          reached: M._pg_field_reached(search),
        };
      } finally {
        M._pg_free(costs);
        M._pg_free(flow);
      }
    }

    // The nearest goal's path: {status, points, length, goal (its index)}.
    function nearest(grid, rule, start, goals, costRule = 0) {
      const found = M._pg_alloc(4);
      try {
        const status = withPoints(goals, (p) => M._pg_find_nearest(search, grid, rule, costRule, start[0], start[1], p, goals.length, found));
        const result = {status, points: [], length: 0, expanded: M._pg_expanded(search), goal: M.HEAP32[found >> 2]};
        if (status === STATUS_OK) {
          const count = M._pg_path_count(search), at = M._pg_path_points(search) >> 2, h = M.HEAP32;
          for (let i = 0; i < count; ++i) result.points.push([h[at + 2 * i], h[at + 2 * i + 1]]);
          result.length = M._pg_path_length(search);
          result.cost = M._pg_path_cost(search);
        }
        return result;
      } finally {
        M._pg_free(found);
      }
    }

    return {field, nearest};
  }

  // --- images -------------------------------------------------------------

  // Cost to colour: from a pale yellow near the sources through orange to a
  // deep violet far away.
  const STOPS = [[255, 247, 188], [254, 196, 79], [236, 112, 20], [153, 52, 4], [84, 39, 143]];
  function heat(t) {
    const x = Math.min(0.9999, Math.max(0, t)) * (STOPS.length - 1), i = Math.floor(x), f = x - i;
    const a = STOPS[i], b = STOPS[i + 1];
    return [0, 1, 2].map((k) => Math.round(a[k] + (b[k] - a[k]) * f));
  }

  // A step between iso-cost lines of about a tenth of the largest cost, on
  // a 1-2-5 scale.
  function isoStep(max) {
    if (!(max > 0)) return 1;
    const raw = max / 10, p = Math.pow(10, Math.floor(Math.log10(raw)));
    return [1, 2, 5, 10].map((m) => m * p).find((s) => s >= raw);
  }

  // The layer for a field: one pixel per cell, walls and unreached cells
  // clear; `reach` shades the settled cells instead of colouring by cost.
  function paint(layer, width, height, costs, reach, walls) {
    layer.width = width;
    layer.height = height;
    const ctx = layer.getContext("2d");
    const image = ctx.createImageData(width, height);
    const px = new Uint32Array(image.data.buffer);
    let max = 0;
    for (const c of costs) if (Number.isFinite(c) && c > max) max = c;
    const step = isoStep(max);
    const rgba = (c, a) => (a << 24) | (c[2] << 16) | (c[1] << 8) | c[0];
    const line = rgba([250, 250, 255], 230), shade = rgba([42, 157, 63], 90), edge = rgba([20, 110, 40], 230);
    const band = (i) => Math.floor(costs[i] / step);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const i = y * width + x, c = costs[i];
        if (!Number.isFinite(c)) continue;
        // A cell on a line: a neighbour to the right or below in another band.
        const crosses = (x + 1 < width && Number.isFinite(costs[i + 1]) && band(i + 1) !== band(i)) ||
                        (y + 1 < height && Number.isFinite(costs[i + width]) && band(i + width) !== band(i));
        if (reach) {
          // The edge of the reach: a free neighbour beyond the budget.
          const beyond = (n) => !walls[n] && !Number.isFinite(costs[n]);
          const border = (x > 0 && beyond(i - 1)) || (x + 1 < width && beyond(i + 1)) ||
                         (y > 0 && beyond(i - width)) || (y + 1 < height && beyond(i + width));
          px[i] = border ? edge : shade;
        } else {
          px[i] = crosses ? line : rgba(heat(max > 0 ? c / max : 0), 200);
        }
      }
    }
    ctx.putImageData(image, 0, 0);
    return {max, step};
  }

  // Arrows of the flow field over the visible cells, once cells are large
  // enough to hold one.
  function drawArrows(ctx, view, flow) {
    const {scale, ox, oy, canvas, width, height} = view;
    if (!flow || scale < 9) return;
    const x0 = Math.max(0, Math.floor(-ox / scale)), x1 = Math.min(width, Math.ceil((canvas.width - ox) / scale));
    const y0 = Math.max(0, Math.floor(-oy / scale)), y1 = Math.min(height, Math.ceil((canvas.height - oy) / scale));
    ctx.strokeStyle = "rgba(20,20,30,0.75)";
    ctx.lineWidth = Math.max(1, scale / 12);
    ctx.beginPath();
    for (let y = y0; y < y1; ++y) {
      for (let x = x0; x < x1; ++x) {
        const d = flow[y * width + x];
        if (d >= FLOW_NONE) continue;
        const cx = ox + (x + 0.5) * scale, cy = oy + (y + 0.5) * scale;
        const len = Math.hypot(DX[d], DY[d]), ux = DX[d] / len, uy = DY[d] / len, r = scale * 0.36;
        const tx = cx + ux * r, ty = cy + uy * r;
        ctx.moveTo(cx - ux * r, cy - uy * r);
        ctx.lineTo(tx, ty);
        const h = r * 0.55;
        ctx.moveTo(tx, ty);
        ctx.lineTo(tx - h * (ux - uy * 0.6), ty - h * (uy + ux * 0.6));
        ctx.moveTo(tx, ty);
        ctx.lineTo(tx - h * (ux + uy * 0.6), ty - h * (uy - ux * 0.6));
      }
    }
    ctx.stroke();
  }

  // A cross over a goal that cannot be reached.
  function drawUnreachable(ctx, view, p) {
    const {scale, ox, oy, dpr} = view;
    const cx = ox + (p[0] + 0.5) * scale, cy = oy + (p[1] + 0.5) * scale, r = Math.max(7 * dpr, scale * 0.7);
    ctx.strokeStyle = "#111";
    ctx.lineWidth = 3 * dpr;
    ctx.beginPath();
    ctx.moveTo(cx - r, cy - r);
    ctx.lineTo(cx + r, cy + r);
    ctx.moveTo(cx + r, cy - r);
    ctx.lineTo(cx - r, cy + r);
    ctx.stroke();
  }

  function drawGoals(ctx, view, goals) {
    const {scale, ox, oy, dpr} = view;
    for (const p of goals) {
      ctx.beginPath();
      ctx.arc(ox + (p[0] + 0.5) * scale, oy + (p[1] + 0.5) * scale, Math.max(4 * dpr, scale * 0.4), 0, 2 * Math.PI);
      ctx.fillStyle = "#f28482";
      ctx.fill();
      ctx.lineWidth = 2 * dpr;
      ctx.strokeStyle = "#d7263d";
      ctx.stroke();
    }
  }

  // --- the page's part ------------------------------------------------------

  // The fields' state and controls; `app` gives the engine, the grid and a
  // way to ask for a rerun.
  function attach(app) {
    const $ = (id) => document.getElementById(id);
    const f = {
      api: makeFields(app.module, app.engine), mode: "off", budget: 20, closest: false, goals: [],
      layer: document.createElement("canvas"), flow: null, field: null, partial: false, nearestGoal: -1,
    };
    $("field-mode").addEventListener("change", app.guarded((e) => { f.mode = e.target.value; app.changed(); }));
    $("field-budget").addEventListener("input", app.guarded((e) => {
      const b = Number(e.target.value);
      if (Number.isFinite(b) && b >= 0) { f.budget = b; app.changed(); }
    }));
    $("go-closest").addEventListener("change", app.guarded((e) => { f.closest = e.target.checked; app.changed(); }));
    $("clear-goals").addEventListener("click", app.guarded(() => { f.goals = []; app.changed(); }));

    // Shift+click on a free cell: adds that goal, or takes it away again.
    f.toggleGoal = (cell) => {
      const i = f.goals.findIndex((g) => g[0] === cell[0] && g[1] === cell[1]);
      if (i >= 0) f.goals.splice(i, 1);
      else f.goals.push(cell);
      app.changed();
    };

    // The chosen search's answer, or the nearest goal's among several: the
    // page's run goes through here.
    f.run = (grid, def, start, goal, options) => {
      f.nearestGoal = -1;
      if (f.goals.length) {
        const r = f.api.nearest(grid, def.rule, start, [goal, ...f.goals], options.costRule || 0);
        f.nearestGoal = r.goal;
        f.partial = false;
        return r;
      }
      const r = app.engine.find(grid, def, start, goal, {...options, closest: f.closest});
      f.partial = r.status === STATUS_PARTIAL;
      return r;
    };

    // After a run: the field of the chosen mode, painted.
    f.update = (grid, def, start, goal, size, walls, options = {}) => {
      f.field = null;
      f.flow = null;
      const info = $("field-info");
      if (f.mode === "off") return void (info.textContent = "");
      const reach = f.mode === "reach";
      const costRule = options.costRule || 0;
      const r = reach ? f.api.field(grid, [start], def.rule, f.budget, costRule)
                      : f.api.field(grid, [goal, ...f.goals], def.rule, -1, costRule);
      if (r.status !== STATUS_OK) return void (info.textContent = `no field: ${app.engine.statusName(r.status)}`);
      const {max, step} = paint(f.layer, size.width, size.height, r.costs, reach, walls);
      f.field = r;
      f.flow = f.mode === "flow" ? r.flow : null;
      info.textContent = reach ? `${r.reached} cells within ${f.budget}`
                               : `costs up to ${max.toFixed(1)}, a line every ${step}`;
    };

    // Drawn over the walls, under the path.
    f.decorate = (ctx, view, goal) => {
      if (f.field) {
        ctx.imageSmoothingEnabled = false;
        ctx.drawImage(f.layer, view.ox, view.oy, view.width * view.scale, view.height * view.scale);
        drawArrows(ctx, view, f.flow);
      }
      drawGoals(ctx, view, f.goals);
      if (f.partial && goal) drawUnreachable(ctx, view, goal);
    };
    return f;
  }

  root.CorvathFields = {attach, makeFields, isoStep, MODES, STATUS_PARTIAL};
})(typeof window !== "undefined" ? window : globalThis);
