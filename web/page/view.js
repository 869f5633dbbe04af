// The grid on a canvas: walls and the search's trace as images of one pixel
// per cell, drawn without smoothing and at a whole number of device pixels
// per cell from 1 up, so that cells stay crisp at every zoom; the path and
// the markers drawn on top. A view is a plain record; these functions
// change it.
"use strict";
(function (root) {
  const FREE = [247, 245, 240], WALL = [43, 47, 54];
  const EXPAND = [244, 162, 89], SCAN = [142, 202, 230];
  const MIN_SCALE = 1 / 32, MAX_SCALE = 64;  // device pixels per cell

  const rgba = (c, a = 255) => (a << 24) | (c[2] << 16) | (c[1] << 8) | c[0];  // little-endian ImageData

  function makeView(canvas) {
    const view = {
      canvas, ctx: canvas.getContext("2d"), dpr: 1,
      width: 0, height: 0, scale: 1, ox: 0, oy: 0,
      walls: document.createElement("canvas"), overlay: document.createElement("canvas"),
      overlayData: null, hasOverlay: false, expand: null,
    };
    resize(view);
    return view;
  }

  // Follows the canvas's size on the page; the cell under the centre stays.
  function resize(view) {
    const dpr = root.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(view.canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(view.canvas.clientHeight * dpr));
    if (w === view.canvas.width && h === view.canvas.height && dpr === view.dpr) return false;
    view.ox += (w - view.canvas.width) / 2;
    view.oy += (h - view.canvas.height) / 2;
    view.canvas.width = w;
    view.canvas.height = h;
    view.dpr = dpr;
    return true;
  }

  // A new grid: its images, and a view that shows all of it.
  function setGrid(view, width, height, cells) {
    view.width = width;
    view.height = height;
    for (const c of [view.walls, view.overlay]) {
      c.width = width;
      c.height = height;
    }
    paintWalls(view, cells);
    view.overlayData = view.overlay.getContext("2d").createImageData(width, height);
    view.hasOverlay = false;
    fit(view);
  }

  function paintWalls(view, cells) {
    const width = view.width, height = view.height;
    const image = view.walls.getContext("2d").createImageData(width, height);
    const px = new Uint32Array(image.data.buffer);
    const free = rgba(FREE), wall = rgba(WALL);
    for (let i = 0; i < px.length; ++i) px[i] = cells[i] ? wall : free;
    view.walls.getContext("2d").putImageData(image, 0, 0);
  }

  function setCell(view, x, y, wall) {
    const ctx = view.walls.getContext("2d");
    const c = wall ? WALL : FREE;
    ctx.fillStyle = `rgb(${c[0]},${c[1]},${c[2]})`;
    ctx.fillRect(x, y, 1, 1);
  }

  // Paints the cells a search expanded over the lines its jumps scanned.
  function setTrace(view, trace) {
    const data = view.overlayData;
    if (!data) return;
    const px = new Uint32Array(data.data.buffer);
    px.fill(0);
    const w = view.width, h = view.height;
    const scan = rgba(SCAN, 200), expand = rgba(EXPAND, 230);
    if (trace) {
      const s = trace.scan;
      for (let i = 0; i + 3 < s.length; i += 4) {
        let x = s[i], y = s[i + 1];
        const dx = Math.sign(s[i + 2] - x), dy = Math.sign(s[i + 3] - y);
        const steps = Math.max(Math.abs(s[i + 2] - x), Math.abs(s[i + 3] - y));
        for (let k = 0; k <= steps; ++k, x += dx, y += dy) {
          if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = scan;
        }
      }
      const e = trace.expand;
      for (let i = 0; i + 1 < e.length; i += 2) {
        const x = e[i], y = e[i + 1];
        if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = expand;
      }
    }
    view.overlay.getContext("2d").putImageData(data, 0, 0);
    view.hasOverlay = !!trace;
    view.expand = trace ? trace.expand : null;
  }

  // Whole device pixels per cell from 1 up; any fraction below.
  function quantize(scale) {
    scale = Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale));
    return scale >= 1 ? Math.round(scale) : scale;
  }

  function fit(view) {
    const margin = 8 * view.dpr;
    const s = Math.min((view.canvas.width - 2 * margin) / view.width, (view.canvas.height - 2 * margin) / view.height);
    view.scale = s >= 1 ? Math.max(1, Math.floor(s)) : quantize(s);
    view.ox = Math.round((view.canvas.width - view.width * view.scale) / 2);
    view.oy = Math.round((view.canvas.height - view.height * view.scale) / 2);
  }

  // Zooms in (factor > 1) or out around a point of the page.
  function zoomAt(view, factor, clientX, clientY) {
    const [px, py] = toDevice(view, clientX, clientY);
    let next = quantize(view.scale * factor);
    if (next === view.scale && view.scale >= 1) next = quantize(view.scale + Math.sign(factor - 1));
    const cx = (px - view.ox) / view.scale, cy = (py - view.oy) / view.scale;
    view.scale = next;
    view.ox = Math.round(px - cx * next);
    view.oy = Math.round(py - cy * next);
  }

  function panBy(view, clientDx, clientDy) {
    view.ox += Math.round(clientDx * view.dpr);
    view.oy += Math.round(clientDy * view.dpr);
  }

  function toDevice(view, clientX, clientY) {
    const r = view.canvas.getBoundingClientRect();
    return [(clientX - r.left) * view.dpr, (clientY - r.top) * view.dpr];
  }

  // The cell under a point of the page (possibly outside the grid).
  function clientToCell(view, clientX, clientY) {
    const [px, py] = toDevice(view, clientX, clientY);
    return [Math.floor((px - view.ox) / view.scale), Math.floor((py - view.oy) / view.scale)];
  }

  // The page coordinates of a cell's centre.
  function cellToClient(view, x, y) {
    const r = view.canvas.getBoundingClientRect();
    return [r.left + (view.ox + (x + 0.5) * view.scale) / view.dpr, r.top + (view.oy + (y + 0.5) * view.scale) / view.dpr];
  }

  // Radius of a marker, in page pixels.
  const markerRadius = (view) => Math.max(6, (view.scale * 0.6) / view.dpr);

  function draw(view, scene) {
    const {ctx, canvas, scale, ox, oy} = view;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = "#d5d2ca";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    if (!view.width) return;
    ctx.imageSmoothingEnabled = false;
    const w = view.width * scale, h = view.height * scale;
    ctx.drawImage(view.walls, ox, oy, w, h);
    if (scene.underlay) scene.underlay(ctx, view);
    if (scene.showTrace && view.hasOverlay) {
      ctx.drawImage(view.overlay, ox, oy, w, h);
      // A few expanded cells stay visible when cells are smaller than a dot.
      const dot = 3 * view.dpr, e = view.expand;
      if (e && scale < dot && e.length <= 40000) {
        ctx.fillStyle = "rgb(230,120,40)";
        for (let i = 0; i + 1 < e.length; i += 2) {
          ctx.fillRect(ox + (e[i] + 0.5) * scale - dot / 2, oy + (e[i + 1] + 0.5) * scale - dot / 2, dot, dot);
        }
      }
    }
    if (scene.decorate) scene.decorate(ctx, view);
    if (scale >= 10) drawGridLines(view);
    const centre = (p) => [ox + (p[0] + 0.5) * scale, oy + (p[1] + 0.5) * scale];
    if (scene.realPath && scene.realPath.length > 1) {
      // An any-angle path: straight segments between points of the plane,
      // bending at wall corners.
      const at = (p) => [ox + p[0] * scale, oy + p[1] * scale];
      ctx.strokeStyle = "#1d5fbf";
      ctx.lineWidth = Math.max(2 * view.dpr, scale * 0.22);
      ctx.lineJoin = ctx.lineCap = "round";
      ctx.beginPath();
      scene.realPath.forEach((p, i) => (i ? ctx.lineTo(...at(p)) : ctx.moveTo(...at(p))));
      ctx.stroke();
      ctx.fillStyle = "#1d5fbf";
      const dot = Math.max(2.5 * view.dpr, scale * 0.18);
      for (const p of scene.realPath.slice(1, -1)) {
        ctx.beginPath();
        ctx.arc(...at(p), dot, 0, 2 * Math.PI);
        ctx.fill();
      }
    } else if (scene.path && scene.path.length > 1) {
      ctx.strokeStyle = "#d7263d";
      ctx.lineWidth = Math.max(2 * view.dpr, scale * 0.3);
      ctx.lineJoin = ctx.lineCap = "round";
      ctx.beginPath();
      scene.path.forEach((p, i) => (i ? ctx.lineTo(...centre(p)) : ctx.moveTo(...centre(p))));
      ctx.stroke();
      ctx.fillStyle = "#d7263d";
      const dot = Math.max(2.5 * view.dpr, scale * 0.22);
      for (const p of scene.path) {
        ctx.beginPath();
        ctx.arc(...centre(p), dot, 0, 2 * Math.PI);
        ctx.fill();
      }
    }
    const marker = (p, color) => {
      if (!p) return;
      ctx.beginPath();
      ctx.arc(...centre(p), markerRadius(view) * view.dpr, 0, 2 * Math.PI);
      ctx.fillStyle = color;
      ctx.fill();
      ctx.lineWidth = 2 * view.dpr;
      ctx.strokeStyle = "#fff";
      ctx.stroke();
    };
    marker(scene.start, "#2a9d3f");
    marker(scene.goal, "#d7263d");
  }

  function drawGridLines(view) {
    const {ctx, canvas, scale, ox, oy} = view;
    const x0 = Math.max(0, Math.floor(-ox / scale)), x1 = Math.min(view.width, Math.ceil((canvas.width - ox) / scale));
    const y0 = Math.max(0, Math.floor(-oy / scale)), y1 = Math.min(view.height, Math.ceil((canvas.height - oy) / scale));
    ctx.fillStyle = "rgba(0,0,0,0.12)";
    for (let x = x0; x <= x1; ++x) ctx.fillRect(ox + x * scale, oy + y0 * scale, 1, (y1 - y0) * scale);
    for (let y = y0; y <= y1; ++y) ctx.fillRect(ox + x0 * scale, oy + y * scale, (x1 - x0) * scale, 1);
  }

  root.CorvathView = {makeView, resize, setGrid, paintWalls, setCell, setTrace, fit, zoomAt, panBy, clientToCell, cellToClient,
                      markerRadius, draw};
})(window);
