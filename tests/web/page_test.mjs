// The playground in a real browser: served from file:// and from a local
// server it loads without console errors and draws its default map (checked
// on a screenshot's pixels); a drag adds walls and changes the path; the
// goal dragged into a walled pocket shows "no path", and with the closest
// flag a partial path; the heat map, flow and reach of fields show; Shift+
// click adds goals, the path going to the nearest; .map files given to the
// file input load, or give a message when malformed or too large; terrain
// painted with the brush is shaded and the shortest path's cost under both
// cost rules equals the native library's on the same grid (WEB_ANSWERS
// --terrain); a burst of edits leaves the page answering. Chromium is driven by puppeteer-core and
// the screenshot read by pngjs, both from NODE_MODULES (page_test.sh puts
// them there with npm ci).
//   node page_test.mjs CHROMIUM PAGE.html WORK_DIR NODE_MODULES WEB_ANSWERS
import {execFileSync} from "node:child_process";
import {createServer} from "node:http";
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {join} from "node:path";

const [chromium, pagePath, work, modules, nativeTool] = process.argv.slice(2);
const require = createRequire(join(modules, "package.json"));
const puppeteer = require("puppeteer-core");
const {PNG} = require("pngjs");
let passed = 0, failed = 0;
function check(ok, what, detail = "") {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${ok || !detail ? "" : `: ${detail}`}`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Headless, with no first-run, sync, update or other background traffic, in
// a fresh profile; the sandbox off only for root, where Chromium won't start
// with it. A 1280 x 800 window and viewport at one device pixel per CSS
// pixel, so that the screenshot's pixels are the canvas's.
const profile = mkdtempSync(join(tmpdir(), "corvath-chromium-"));
const args = [
  "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--disable-extensions", "--mute-audio",
  "--window-size=1280,800", "--hide-scrollbars", "--force-device-scale-factor=1",
];
if (process.getuid?.() === 0) args.unshift("--no-sandbox");

const server = createServer((req, res) => {
  if (req.url === "/" || req.url.startsWith("/#")) {
    res.writeHead(200, {"content-type": "text/html; charset=utf-8"});
    res.end(readFileSync(pagePath));
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));

let browser;
try {
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true, pipe: true, userDataDir: profile, args, timeout: 60000,
    defaultViewport: {width: 1280, height: 800, deviceScaleFactor: 1},
  });
  const page = await browser.newPage();
  // The page's console errors, uncaught exceptions and error log entries
  // (a resource that failed to load, say).
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(`console error: ${m.text()}${m.location()?.url ? ` (${m.location().url})` : ""}`);
  });
  page.on("pageerror", (e) => errors.push(`exception: ${e?.stack || e?.message || e}`));
  const navigate = (url) => page.goto(url, {waitUntil: "load", timeout: 60000});
  // Polls the expression every 50 ms until it is truthy; one that throws
  // (the page not there yet) counts as false.
  const waitFor = (expression, timeout = 30000) =>
    page.waitForFunction(`(() => { try { return ${expression}; } catch { return false; } })()`, {polling: 50, timeout});
  // A left-button drag through the given page points.
  const drag = async (points) => {
    await page.mouse.move(points[0][0], points[0][1]);
    await page.mouse.down();
    for (const [x, y] of points.slice(1)) await page.mouse.move(x, y);
    await page.mouse.up();
  };
  const setFile = async (selector, path) => {
    const input = await page.$(selector);
    await input.uploadFile(path);
    await input.dispose();
  };

  const summary = () => page.evaluate("playground.summary()");
  const ready = () => waitFor("window.playground && playground.ready", 15000);
  const statusText = () => page.evaluate('document.getElementById("r-status").textContent');
  const message = () => page.evaluate('(m => m.hidden ? "" : m.textContent)(document.getElementById("message"))');
  const at = async (x, y) => page.evaluate(`playground.cellToClient(${x}, ${y})`);

  // Served over HTTP.
  await navigate(`http://127.0.0.1:${server.address().port}/`);
  await ready();
  check(errors.length === 0, "loads from a local server without console errors", errors.join("; "));

  // From file://, the default map.
  errors.length = 0;
  await navigate("file://" + pagePath);
  await ready();
  await sleep(300);
  const first = await summary();
  check(errors.length === 0, "loads from file:// without console errors", errors.join("; "));
  check(first.walls > 0 && first.status === 0 && first.points > 1, "the default map has walls and a path", JSON.stringify(first));

  const png = Buffer.from(await page.screenshot({type: "png"}));
  writeFileSync(join(work, "default.png"), png);
  const shot = PNG.sync.read(png);  // pixels as RGBA, whatever the file's colour type
  shot.channels = 4;
  const rect = await page.evaluate('(r => [r.left, r.top, r.width, r.height])(document.getElementById("grid-canvas").getBoundingClientRect())');
  const near = (p, c) => Math.abs(p[0] - c[0]) + Math.abs(p[1] - c[1]) + Math.abs(p[2] - c[2]) < 30;
  let wall = 0, free = 0, path = 0, total = 0;
  for (let y = Math.ceil(rect[1]); y < rect[1] + rect[3] && y < shot.height; ++y) {
    for (let x = Math.ceil(rect[0]); x < rect[0] + rect[2] && x < shot.width; ++x) {
      const i = (y * shot.width + x) * shot.channels, p = [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
      ++total;
      if (near(p, [43, 47, 54])) ++wall;
      else if (near(p, [247, 245, 240])) ++free;
      else if (near(p, [215, 38, 61])) ++path;
    }
  }
  check(wall > total * 0.05 && free > total * 0.1 && path > 200, "the screenshot shows walls, free cells and the path",
        `wall ${wall}, free ${free}, path ${path} of ${total} pixels`);

  // A drag across the straight path of a blank grid adds walls and makes the path longer.
  await page.evaluate('location.hash = "#map=blank-64&start=2,2&goal=60,60&search=jps"');
  await waitFor('playground.summary().map === "blank-64"');
  await sleep(100);
  const before = await summary();
  const stroke = [];
  for (let i = 0; i <= 8; ++i) stroke.push(await at(8 + 4 * i, 40 - 4 * i));
  await drag(stroke);
  await sleep(100);
  const after = await summary();
  check(after.walls >= 30 && before.walls === 0, "a drag draws walls", `${before.walls} -> ${after.walls}`);
  check(after.status === 0 && after.length > before.length + 1, "the path goes round them",
        `length ${before.length} -> ${after.length}`);
  check(/[0-9]/.test(await page.evaluate('document.getElementById("r-length").textContent')), "the length is shown");

  // A walled pocket, then the goal dragged into it.
  const box = [];
  for (const [x, y] of [[46, 46], [56, 46], [56, 56], [46, 56], [46, 46]]) box.push(await at(x, y));
  await drag(box);
  await drag([await at(60, 60), await at(58, 58), await at(54, 54), await at(51, 51)]);
  await sleep(100);
  const pocket = await summary();
  check(pocket.goal[0] === 51 && pocket.goal[1] === 51, "the goal follows the drag", JSON.stringify(pocket.goal));
  check(pocket.status === 1 && (await statusText()) === "no path", 'a goal in a walled pocket shows "no path"',
        `${pocket.status} / ${await statusText()}`);
  const hash = await page.evaluate("location.hash");
  check(hash.includes("map=blank-64") && hash.includes("goal=51,51") && hash.includes("search=jps"),
        "the URL keeps the map, the goal and the search", hash);

  // The closest reachable cell: the partial path ends outside the pocket,
  // as near to the goal as the start's region gets.
  await page.evaluate('(c => { c.checked = true; c.dispatchEvent(new Event("change")); })(document.getElementById("go-closest"))');
  await sleep(100);
  const partial = await summary();
  const partialEnd = (await page.evaluate("playground.path()")).at(-1) || [];
  check(partial.status === 2 && /partial/.test(await statusText()) && partial.points > 1,
        "with the closest flag a goal in a pocket gets a partial path", `${partial.status} / ${await statusText()}`);
  // Four cells lie 6 from the goal outside the pocket; the rule picks one.
  const off = partialEnd.length ? (partialEnd[0] - 51) ** 2 + (partialEnd[1] - 51) ** 2 : -1;
  check(off === 36, "the partial path ends at a free cell nearest the goal", JSON.stringify(partialEnd));

  // Shift+click adds a goal the start reaches; the path goes to it, the
  // nearest one, and a second Shift+click takes it away.
  const shiftClick = async (x, y) => {
    const [cx, cy] = await at(x, y);
    await page.keyboard.down("Shift");
    await page.mouse.click(cx, cy);
    await page.keyboard.up("Shift");
    await sleep(100);
  };
  await shiftClick(12, 50);
  const two = await summary();
  const twoEnd = (await page.evaluate("playground.path()")).at(-1) || [];
  check(two.goals === 2 && two.status === 0 && two.nearestGoal === 1 && twoEnd[0] === 12 && twoEnd[1] === 50,
        "a Shift+click adds a goal, and the path goes to the nearest goal", JSON.stringify({...two, twoEnd}));
  // Fields: a heat map of the cost to the two goals, then the reach of a budget.
  const setMode = (mode) => page.evaluate(`(s => { s.value = "${mode}"; s.dispatchEvent(new Event("change")); })(document.getElementById("field-mode"))`);
  const fieldInfo = () => page.evaluate('document.getElementById("field-info").textContent');
  await setMode("heat");
  await sleep(150);
  const heatShot = PNG.sync.read(Buffer.from(await page.screenshot({type: "png"})));
  let warm = 0;
  for (let y = Math.ceil(rect[1]); y < rect[1] + rect[3] && y < heatShot.height; ++y) {
    for (let x = Math.ceil(rect[0]); x < rect[0] + rect[2] && x < heatShot.width; ++x) {
      const i = (y * heatShot.width + x) * 4, r = heatShot.data[i], g = heatShot.data[i + 1], b = heatShot.data[i + 2];
      if (r >= g && g >= b && r - b > 60) ++warm;
    }
  }
  check((await summary()).fieldMode === "heat" && /costs up to/.test(await fieldInfo()) && warm > 5000,
        "the heat map of the field shows", `${await fieldInfo()}, ${warm} warm pixels`);
  await setMode("flow");
  await sleep(100);
  check(/costs up to/.test(await fieldInfo()) && errors.length === 0, "the flow field draws", await fieldInfo());
  await page.evaluate('(b => { b.value = "10"; b.dispatchEvent(new Event("input")); })(document.getElementById("field-budget"))');
  await setMode("reach");
  await sleep(100);
  const reach = await summary();
  // On the blank part around (2, 2): the cells within 10 of a corner cell.
  check(reach.fieldReached > 60 && reach.fieldReached < 150 && /within 10/.test(await fieldInfo()),
        "the reach of a budget is shaded", `${reach.fieldReached} cells, ${await fieldInfo()}`);
  await setMode("off");

  await shiftClick(12, 50);
  check((await summary()).goals === 1, "a second Shift+click takes the goal away", JSON.stringify(await summary()));
  await page.evaluate('(c => { c.checked = false; c.dispatchEvent(new Event("change")); })(document.getElementById("go-closest"))');

  // .map files through the file input.
  const rows = [];
  for (let y = 0; y < 30; ++y) rows.push(Array.from({length: 40}, (_, x) => (x === 20 && y !== 25 ? "@" : ".")).join(""));
  writeFileSync(join(work, "gap.map"), `type octile\nheight 30\nwidth 40\nmap\n${rows.join("\n")}\n`);
  await setFile("#file-input", join(work, "gap.map"));
  await waitFor('playground.summary().map === "gap.map"');
  await sleep(100);
  const loaded = await summary();
  check(loaded.width === 40 && loaded.height === 30 && loaded.walls === 29 && loaded.status === 0,
        "a .map file given to the file input loads", JSON.stringify(loaded));

  const bad = [
    ["not-a-map.map", "hello\nworld\n", /not a \.map file.*line 1/],
    ["short-rows.map", "type octile\nheight 3\nwidth 5\nmap\n.....\n..\n", /not a \.map file.*line 6/],
    ["huge.map", "type octile\nheight 100000\nwidth 100000\nmap\n", /100000 × 100000 cells.*at most 4096/],
  ];
  for (const [name, text, expected] of bad) {
    writeFileSync(join(work, name), text);
    await setFile("#file-input", join(work, name));
    await waitFor(`!document.getElementById("message").hidden && document.getElementById("message").textContent.includes("${name}")`);
    const m = await message();
    check(expected.test(m) && (await summary()).map === "gap.map", `${name} gives a message and keeps the map`, m);
  }

  // An empty grid: of a chosen size, and a message for one too large.
  await page.evaluate('document.getElementById("empty-width").value = "70"; document.getElementById("empty-height").value = "20"; document.getElementById("empty-grid").click()');
  await waitFor('playground.summary().map === "empty"');
  const empty = await summary();
  check(empty.width === 70 && empty.height === 20 && empty.walls === 0 && empty.status === 0, "an empty grid of a chosen size", JSON.stringify(empty));
  await page.evaluate('document.getElementById("empty-width").value = "100000"; document.getElementById("empty-grid").click()');
  check(/1 to 4096/.test(await message()) && (await summary()).width === 70, "an empty grid too large gives a message", await message());

  // The any-angle search (key 5) round one wall: fewer waypoints than the
  // octile path, shorter, bending at the wall's corners, drawn in blue; the
  // comparison table holds its row.
  await page.evaluate('location.hash = "#map=blank-64&start=5,20&goal=40,22&search=jps"');
  await waitFor('playground.summary().map === "blank-64"');
  await drag([await at(20, 10), await at(20, 18), await at(20, 26), await at(20, 34)]);
  await sleep(100);
  const octile = await summary();
  await page.keyboard.press("5");
  await sleep(200);
  const straight = await summary();
  const real = await page.evaluate("playground.realPath()");
  const corner = real.length > 2 ? real[1] : [0.5, 0.5];
  check(straight.search === "any-angle" && straight.status === 0 && straight.length < octile.length - 0.1 &&
          real.length >= 3 && real[0][0] === 5.5 && real[0][1] === 20.5 && Number.isInteger(corner[0]) &&
          Number.isInteger(corner[1]),
        "the any-angle path starts at the start's centre and bends at a wall corner, shorter than the octile one",
        `${octile.length} -> ${straight.length}, ${JSON.stringify(real)}`);
  const blue = await page.evaluate(`(() => {
    const c = document.getElementById("grid-canvas"), g = c.getContext("2d"), d = g.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (Math.abs(d[i] - 29) + Math.abs(d[i + 1] - 95) + Math.abs(d[i + 2] - 191) < 30) ++n;
    return n;
  })()`);
  check(blue > 100, "the any-angle path is drawn", `${blue} blue pixels`);
  await waitFor('/Any-angle/.test(document.getElementById("compare").textContent)');
  check(true, "the comparison table has the any-angle row");

  // Terrain: with the brush on, a band of cost 9 across a blank grid with a
  // cheaper gap of cost 2, the start on the band (where the two rules price
  // the path differently), then a wall with the brush off; the shortest
  // path's cost under each rule is the native library's on the grid the
  // page holds, and clearing the terrain gives the length again.
  await page.evaluate('location.hash = "#map=blank-64&start=30,40&goal=58,34&search=shortest"');
  await waitFor('playground.summary().map === "blank-64" && playground.summary().search === "shortest"');
  await sleep(100);
  const setLevel = (level) => page.evaluate(`(r => { r.value = "${level}"; r.dispatchEvent(new Event("input")); })(document.getElementById("cost-level"))`);
  await page.evaluate('document.getElementById("paint-terrain").click()');
  await setLevel(9);
  await drag([await at(30, 0), await at(30, 63)]);
  await drag([await at(31, 0), await at(31, 63)]);
  await setLevel(2);
  await drag([await at(30, 12), await at(31, 12), await at(31, 14), await at(30, 14)]);
  await page.evaluate('document.getElementById("paint-terrain").click()');
  await drag([await at(40, 20), await at(40, 45)]);  // walls again, brush off
  await sleep(150);
  const painted = await summary();
  check(painted.terrainCells >= 128 && painted.walls >= 20 && painted.status === 0 && painted.cost > painted.length + 1,
        "the terrain brush paints costs that the shortest path pays", JSON.stringify(painted));
  const brown = await page.evaluate(`(() => {
    const c = document.getElementById("grid-canvas"), d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (Math.abs(d[i] - 92) + Math.abs(d[i + 1] - 58) + Math.abs(d[i + 2] - 30) < 30) ++n;
    return n;
  })()`);
  check(brown > 500, "cost 9 is shaded", `${brown} dark brown pixels`);
  writeFileSync(join(work, "terrain.png"), Buffer.from(await page.screenshot({type: "png"})));
  const grid = await page.evaluate("playground.terrain()");
  for (const rule of [0, 1]) {
    await page.evaluate(`(s => { s.value = "${rule}"; s.dispatchEvent(new Event("change")); })(document.getElementById("cost-rule"))`);
    await sleep(150);
    const s = await summary();
    const file = join(work, `terrain-${rule}.txt`);
    writeFileSync(file, [grid.width, grid.height, ...s.start, ...s.goal, 0, rule, "\n", grid.cells.join(" "), "\n",
                         grid.costs.join(" "), "\n"].join(" "));
    const [status, cost, length] = execFileSync(nativeTool, ["--terrain", file], {encoding: "utf8"}).trim().split(" ").map(Number);
    check(s.costRule === rule && s.status === 0 && status === 0 && Math.abs(s.cost - cost) <= 1e-9 * cost &&
            Math.abs(s.length - length) <= 1e-9 * length,
          `under the ${rule ? "enter" : "mean"} rule the path's cost is the native library's`,
          `page ${s.cost} / ${s.length}, native ${cost} / ${length}`);
    check(/[0-9]/.test(await page.evaluate('document.getElementById("r-cost").textContent')), "the cost is shown");
  }
  // The table's shortest-path row: its cost column holds the enter rule's cost.
  const tableCost = `(() => { const r = [...document.querySelectorAll("#compare tbody tr")].find(r => r.cells[0].textContent === "Shortest"); return r ? Number(r.cells[2].textContent) : NaN; })()`;
  await waitFor(`Math.abs(${tableCost} - ${(await summary()).cost}) < 0.001`);
  check(true, "the comparison table has the paths' costs");
  await page.evaluate('document.getElementById("clear-costs").click()');
  await sleep(150);
  const cleared = await summary();
  check(cleared.terrainCells === 0 && Math.abs(cleared.cost - cleared.length) < 1e-9 && cleared.length < painted.cost,
        "clearing the terrain gives the octile length again", JSON.stringify(cleared));
  // Key 6: the four-way rule, every step straight.
  await page.keyboard.press("6");
  await sleep(150);
  const fourWay = await summary(), fourPath = await page.evaluate("playground.path()");
  check(fourWay.search === "shortest-4" && fourWay.status === 0 && fourWay.length > cleared.length &&
          fourPath.every((p, i) => i === 0 || p[0] === fourPath[i - 1][0] || p[1] === fourPath[i - 1][1]),
        "the four-way search takes no diagonal step", JSON.stringify({fourWay, fourPath}));

  // A burst of edits on a large maze: the page still answers at once.
  await page.evaluate('location.hash = "#map=maze-1024&search=astar"');
  await waitFor('playground.summary().map === "maze-1024"', 20000);
  const zigzag = [];
  for (let i = 0; i < 120; ++i) zigzag.push(await at(100 + ((i * 37) % 800), 100 + ((i * 91) % 800)));
  const began = Date.now();
  await drag(zigzag);
  const answer = await summary();
  check(Date.now() - began < 10000 && answer.walls > 0, "a burst of 120 drag moves on maze-1024 leaves the page answering",
        `${Date.now() - began} ms`);
  check(errors.length === 0, "no console errors after all of it", errors.join("; "));
} catch (e) {
  check(false, "the browser session", e.stack || String(e));
} finally {
  server.close();
  if (browser) await browser.close();
  rmSync(profile, {recursive: true, force: true});
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
