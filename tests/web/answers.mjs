// The WebAssembly side of the playground's "same answers" test: answers the
// native tool's queries (tests/web/web_answers.cpp) with the page's own
// engine wrapper and compares every line.
//   node answers.mjs MODULE.js ANSWERS.txt          compare, exit 1 on a difference
//   node answers.mjs MODULE.js ANSWERS.txt --time   per map and search, the sum
//                                                   of the queries' median µs
import {readFileSync} from "node:fs";
import {createRequire} from "node:module";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";

const require = createRequire(import.meta.url);
const [modulePath, answersPath, mode] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const {makeEngine, SEARCHES} = require(join(here, "../../web/page/engine.js"));
const engine = makeEngine(await require(modulePath)());

const lines = readFileSync(answersPath, "utf8").split("\n").filter(Boolean);
const grids = new Map();
function gridOf(name) {
  if (!grids.has(name)) {
    const made = engine.builtin(name);
    if (!made.grid) throw new Error(`the wasm engine has no map ${name}: ${engine.statusName(made.status)}`);
    // As the native side does: derived maps built at once, not over a
    // number of queries that depends on each side's speed.
    for (const def of SEARCHES) engine.prepare(made.grid, def);
    grids.set(name, made.grid);
  }
  return grids.get(name);
}

function parse(line) {
  const [query, answer] = line.split(" | ");
  const [map, method, rule, sx, sy, gx, gy] = query.split(" ");
  const def = SEARCHES.find((d) => d.method === Number(method) && d.rule === Number(rule));
  return {query, answer, map, def, start: [Number(sx), Number(sy)], goal: [Number(gx), Number(gy)]};
}

if (mode === "--time") {
  const totals = new Map();
  for (const q of lines.map(parse)) {
    const key = `${q.map} ${q.def.method} ${q.def.rule}`;
    totals.set(key, (totals.get(key) || 0) + engine.time(gridOf(q.map), q.def, q.start, q.goal, 60));
  }
  for (const [key, us] of totals) console.log(`${key} ${us.toFixed(3)}`);
} else {
  let passed = 0, failed = 0;
  for (const q of lines.map(parse)) {
    const r = engine.find(gridOf(q.map), q.def, q.start, q.goal);
    const answer = [r.status, r.length.toFixed(9), r.points.length, ...r.points.map((p) => p.join(","))].join(" ");
    if (answer === q.answer) {
      ++passed;
    } else {
      ++failed;
      if (failed <= 5) console.log(`differs: ${q.query}\n  native: ${q.answer}\n  wasm:   ${answer}`);
    }
  }
  const searches = new Set(lines.map((l) => l.split(" ").slice(1, 3).join(" ")));
  console.log(`${lines.length} queries on ${grids.size} maps, ${searches.size} searches`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed || !passed ? 1 : 0);
}
