// A small DevTools-protocol driver for Debian's chromium: the browser is
// started with --remote-debugging-pipe, so that the protocol runs over two
// pipes (NUL-separated JSON) and needs neither a port nor a WebSocket
// library. Nothing is downloaded: the browser is the one installed.
import {spawn} from "node:child_process";
import {mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";

export async function launch(executable, {width = 1280, height = 800} = {}) {
  const profile = mkdtempSync(join(tmpdir(), "corvath-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-extensions", "--mute-audio",
    "--remote-debugging-pipe", `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
    "--hide-scrollbars", "--force-device-scale-factor=1", "about:blank",
  ];
  if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
  const child = spawn(executable, args, {stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"]});
  let stderr = "";
  child.stderr.on("data", (d) => (stderr = (stderr + d).slice(-4000)));
  const toBrowser = child.stdio[3], fromBrowser = child.stdio[4];

  let nextId = 1, pending = new Map(), listeners = [], buffer = Buffer.alloc(0);
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({code, signal})));
  exited.then(({code, signal}) => {
    for (const {reject} of pending.values()) reject(new Error(`chromium exited (${code ?? signal}): ${stderr}`));
    pending.clear();
  });
  fromBrowser.on("data", (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (let end; (end = buffer.indexOf(0)) >= 0;) {
      const message = JSON.parse(buffer.subarray(0, end).toString("utf8"));
      buffer = buffer.subarray(end + 1);
      if (message.id && pending.has(message.id)) {
        const {resolve, reject, method} = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of listeners) listener(message);
      }
    }
  });

  function send(method, params = {}, sessionId) {
    const id = nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      pending.set(id, {resolve, reject, method});
      toBrowser.write(JSON.stringify(message) + "\0");
    });
  }

  async function close() {
    try {
      await Promise.race([send("Browser.close"), new Promise((r) => setTimeout(r, 2000))]);
    } catch {
      // already gone
    }
    const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
    await exited;
    clearTimeout(timer);
    rmSync(profile, {recursive: true, force: true});
  }

  return {send, on: (f) => listeners.push(f), close, version: () => send("Browser.getVersion")};
}

// A new tab, its console errors and exceptions collected in `errors`.
export async function openPage(browser, {width = 1280, height = 800} = {}) {
  const {targetId} = await browser.send("Target.createTarget", {url: "about:blank"});
  const {sessionId} = await browser.send("Target.attachToTarget", {targetId, flatten: true});
  const send = (method, params) => browser.send(method, params, sessionId);
  const errors = [], events = [];
  browser.on((m) => {
    if (m.sessionId !== sessionId) return;
    events.push(m);
    if (m.method === "Runtime.consoleAPICalled" && m.params.type === "error") {
      errors.push("console.error: " + m.params.args.map((a) => a.value ?? a.description).join(" "));
    } else if (m.method === "Runtime.exceptionThrown") {
      const d = m.params.exceptionDetails;
      errors.push("exception: " + (d.exception ? d.exception.description : d.text));
    } else if (m.method === "Log.entryAdded" && m.params.entry.level === "error") {
      errors.push(`log: ${m.params.entry.text} ${m.params.entry.url || ""}`);
    }
  });
  await send("Page.enable");
  await send("Runtime.enable");
  await send("Log.enable");
  await send("Emulation.setDeviceMetricsOverride", {width, height, deviceScaleFactor: 1, mobile: false});

  async function evaluate(expression) {
    const r = await send("Runtime.evaluate", {expression, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  }

  async function waitFor(expression, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async function navigate(url) {
    const loaded = new Promise((resolve) => {
      const check = () => {
        if (events.some((m) => m.method === "Page.loadEventFired")) resolve();
        else setTimeout(check, 20);
      };
      check();
    });
    events.length = 0;
    await send("Page.navigate", {url});
    await loaded;
  }

  const mouse = (type, x, y, extra = {}) =>
    send("Input.dispatchMouseEvent", {type, x, y, button: "left", buttons: type === "mouseReleased" ? 0 : 1, clickCount: 1, ...extra});

  // A left-button drag through the given page points.
  async function drag(points, modifiers = 0) {
    await mouse("mouseMoved", points[0][0], points[0][1], {buttons: 0, modifiers});
    await mouse("mousePressed", points[0][0], points[0][1], {modifiers});
    for (const [x, y] of points.slice(1)) await mouse("mouseMoved", x, y, {modifiers});
    const last = points[points.length - 1];
    await mouse("mouseReleased", last[0], last[1], {modifiers});
  }

  async function screenshot() {
    const {data} = await send("Page.captureScreenshot", {format: "png"});
    return Buffer.from(data, "base64");
  }

  async function setFile(selector, path) {
    const {root} = await send("DOM.getDocument", {depth: 0});
    const {nodeId} = await send("DOM.querySelector", {nodeId: root.nodeId, selector});
    await send("DOM.setFileInputFiles", {nodeId, files: [path]});
  }

  return {send, evaluate, waitFor, navigate, drag, screenshot, setFile, errors};
}
