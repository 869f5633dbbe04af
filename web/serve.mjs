// Serves the one playground page on 127.0.0.1, and nothing else: any other
// path is a 404, so no file of the machine is reachable through it.
//   node serve.mjs PAGE.html [PORT]     (PORT 0: any free port)
import {createServer} from "node:http";
import {readFileSync} from "node:fs";

const [page, port = "8080"] = process.argv.slice(2);
const server = createServer((req, res) => {
  const path = new URL(req.url, "http://127.0.0.1").pathname;
  if (req.method !== "GET" && req.method !== "HEAD") return res.writeHead(405).end();
  if (path !== "/" && path !== "/index.html" && path !== "/corvath-playground.html") return res.writeHead(404).end();
  // Read at each request, so that a rebuilt page shows on reload.
  res.writeHead(200, {"content-type": "text/html; charset=utf-8", "cache-control": "no-store"});
  res.end(req.method === "HEAD" ? undefined : readFileSync(page));
});
server.on("error", (e) => {
  console.error(`web: cannot serve on 127.0.0.1:${port}: ${e.message}`);
  process.exit(1);
});
server.listen(Number(port), "127.0.0.1", () => {
  console.log(`web: the playground is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
});
