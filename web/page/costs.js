// Terrain costs on the playground: a brush that paints a cost from 1 to 9
// (with the terrain toggle or Alt+drag; right-drag paints 1 again), the
// costs shaded under the walls, the cost rule of the queries, and a button
// that clears them. app.js calls in when it adopts a grid, when a wall
// changes, on a terrain drag and when drawing.
"use strict";
(function (root) {
  const STATUS_OK = 0;
  const MAX_LEVEL = 9;
  // Cost 2 a pale green, through olive and ochre to a dark brown at 9 and up.
  const STOPS = [[214, 232, 180], [176, 196, 110], [196, 160, 72], [150, 100, 50], [92, 58, 30]];

  function shadeOf(cost) {
    const t = Math.min(1, Math.max(0, (cost - 2) / (MAX_LEVEL - 2))) * (STOPS.length - 1);
    const i = Math.min(STOPS.length - 2, Math.floor(t)), f = t - i, a = STOPS[i], b = STOPS[i + 1];
    const c = [0, 1, 2].map((k) => Math.round(a[k] + (b[k] - a[k]) * f));
    return (255 << 24) | (c[2] << 16) | (c[1] << 8) | c[0];  // little-endian ImageData
  }
  // Walls and cells of cost 1 stay clear: the wall image shows through.
  const pixelOf = (cost, wall) => (wall || !(cost > 1) ? 0 : shadeOf(cost));

  function attach(app) {
    const $ = (id) => document.getElementById(id);
    const c = {
      level: 5, painting: false, rule: 0, grid: 0, width: 0, height: 0, costs: null, terrain: 0,
      layer: document.createElement("canvas"),
    };
    const levelInput = $("cost-level"), paintInput = $("paint-terrain");
    c.level = Number(levelInput.value) || c.level;
    const showLevel = () => ($("cost-level-value").textContent = String(c.level));
    showLevel();
    levelInput.addEventListener("input", app.guarded((e) => { c.level = Number(e.target.value); showLevel(); }));
    paintInput.addEventListener("change", app.guarded((e) => { c.painting = e.target.checked; }));
    $("cost-rule").addEventListener("change", app.guarded((e) => { c.rule = Number(e.target.value); app.changed(); }));
    $("clear-costs").addEventListener("click", app.guarded(() => c.clear()));

    c.togglePainting = () => { paintInput.checked = c.painting = !c.painting; };

    function repaint(cells) {
      const ctx = c.layer.getContext("2d");
      const image = ctx.createImageData(c.width, c.height);
      const px = new Uint32Array(image.data.buffer);
      c.terrain = 0;
      for (let i = 0; i < px.length; ++i) {
        px[i] = pixelOf(c.costs[i], cells[i]);
        if (c.costs[i] > 1) ++c.terrain;
      }
      ctx.putImageData(image, 0, 0);
    }
    c.repaint = repaint;

    function setPixel(x, y) {
      const i = y * c.width + x, ctx = c.layer.getContext("2d");
      ctx.clearRect(x, y, 1, 1);
      const p = pixelOf(c.costs[i], app.cells()[i]);
      if (p) {
        ctx.fillStyle = `rgb(${p & 255},${(p >> 8) & 255},${(p >> 16) & 255})`;
        ctx.fillRect(x, y, 1, 1);
      }
    }

    // A new grid: its costs (1 everywhere on a grid the engine just made).
    c.adopt = (grid, width, height, cells) => {
      Object.assign(c, {grid, width, height});
      c.layer.width = width;
      c.layer.height = height;
      c.costs = app.engine.costs(grid) || new Float32Array(width * height).fill(1);
      repaint(cells);
    };

    // The brush on one cell; false when the engine refused the cost.
    c.paint = (x, y, level) => {
      const i = y * c.width + x;
      if (c.costs[i] === level) return true;
      if (app.engine.setCost(c.grid, x, y, level) !== STATUS_OK) return false;
      c.terrain += (level > 1) - (c.costs[i] > 1);
      c.costs[i] = level;
      setPixel(x, y);
      return true;
    };

    c.wallChanged = (x, y) => setPixel(x, y);

    c.clear = () => {
      if (!c.grid || app.engine.clearCosts(c.grid) !== STATUS_OK) return;
      c.costs.fill(1);
      repaint(app.cells());
      app.changed();
    };

    // Drawn over the wall image, clear at walls: shades under the trace and path.
    c.underlay = (ctx, view) => {
      if (!c.terrain) return;
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(c.layer, view.ox, view.oy, view.width * view.scale, view.height * view.scale);
    };
    return c;
  }

  root.CorvathCosts = {attach, shadeOf, MAX_LEVEL};
})(typeof window !== "undefined" ? window : globalThis);
