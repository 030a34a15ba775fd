// The web build in a real browser: Debian's Chromium, headless, driven by puppeteer-core.
// The site is served on 127.0.0.1 by Python's http.server, as any static server would.
//   node --test    (with QUORVATH_SITE naming the site, build/web/site by default; scripts/test
//                   names the site unpacked from the web archive)
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import puppeteer from "puppeteer-core";

const build = new URL("../../build/web", import.meta.url).pathname;
const site = resolve(process.env.QUORVATH_SITE ?? `${build}/site`);
const width = 640;
const height = 480;

// The scene, from the closed form of the line rule: the pixel at major offset i lies at
// minor offset floor((2·i·minor + major) / (2·major)) from the start, the later segment
// taking a shared pixel. Written apart from the program's code.
const red = [255, 0, 0], green = [0, 255, 0], blue = [0, 0, 255];
const white = [255, 255, 255], yellow = [255, 255, 0];
const scene = [
  [0, 10, 30, 0, red], [30, 0, 60, 10, green], [60, 10, 30, 20, blue], [30, 20, 0, 10, white],
  [10, 10, 50, 10, yellow], [0, 60, 10, 30, red], [10, 30, 20, 60, green],
  [20, 60, 10, 90, blue], [10, 90, 0, 60, white], [10, 40, 10, 80, yellow],
];

function expectedPicture() {
  const rgb = new Uint8Array(width * height * 3);
  for (const [x0, y0, x1, y1, colour] of scene) {
    const dx = x1 - x0, dy = y1 - y0;
    const major = Math.max(Math.abs(dx), Math.abs(dy));
    const minor = Math.min(Math.abs(dx), Math.abs(dy));
    const xMajor = Math.abs(dx) >= Math.abs(dy);
    for (let i = 0; major > 0 && i <= major; ++i) {
      const m = Math.floor((2 * i * minor + major) / (2 * major));
      const x = x0 + Math.sign(dx) * (xMajor ? i : m);
      const y = y0 + Math.sign(dy) * (xMajor ? m : i);
      rgb.set(colour, (y * width + x) * 3);
    }
  }
  return rgb;
}
const expected = expectedPicture();

let servers = [];
let origin;
let browser;
let decoder;
let profiles = [];
let broken;

// Each browser step has a time limit of its own, so that a page that never yields fails
// the test at once instead of hanging it.
async function step(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Serves a folder on 127.0.0.1, on a port of its own; returns the origin.
async function serve(folder) {
  const server = spawn("/usr/bin/python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
                       { stdio: ["ignore", "pipe", "ignore"] });
  servers.push(server);
  const port = await step(new Promise((done) => {
    server.stdout.on("data", (chunk) => {
      const found = /port (\d+)/.exec(String(chunk));
      if (found) done(found[1]);
    });
  }), 10000, "http.server");
  return `http://127.0.0.1:${port}`;
}

// Debian's Chromium, headless, in a profile of its own, with any further switches.
async function launch(switches = []) {
  const profile = mkdtempSync(join(tmpdir(), "quorvath-chromium-"));
  profiles.push(profile);
  const chromium = process.env.CHROMIUM ?? execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    protocolTimeout: 15000,
    args: [
      // Chromium will not start as root without this.
      ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
      `--user-data-dir=${profile}`,
      "--enable-unsafe-swiftshader",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--no-first-run", "--disable-quic",
      ...switches,
    ],
  });
}

before(async () => {
  origin = await serve(site);
  browser = await launch();
  // A blank page of its own turns screenshots back into pixels.
  decoder = await browser.newPage();
  // The site as a user may have it after a copy that left quorvath.wasm out.
  broken = mkdtempSync(join(tmpdir(), "quorvath-site-"));
  for (const file of ["index.html", "quorvath.js"]) copyFileSync(join(site, file), join(broken, file));
});

after(async () => {
  // Chromium's helpers run detached from this process: closing the browser ends them, and
  // where a hung page keeps it from closing, the browser is killed.
  await step(browser?.close(), 10000, "close").catch(() => browser.process()?.kill("SIGKILL"));
  for (const server of servers) server.kill();
  for (const folder of [...profiles, broken]) {
    if (folder) rmSync(folder, { recursive: true, force: true });
  }
});

async function pixelsOf(png) {
  return decoder.evaluate(async (base64, w, h) => {
    const image = new Image();
    image.src = "data:image/png;base64," + base64;
    await image.decode();
    const canvas = new OffscreenCanvas(w, h);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(0, 0, w, h).data);
  }, Buffer.from(png).toString("base64"), width, height);
}

// How many pixels of an RGBA picture differ from the scene, and the first of them.
function differences(rgba) {
  let count = 0;
  let first = null;
  for (let i = 0; i < width * height; ++i) {
    for (let c = 0; c < 3; ++c) {
      if (rgba[i * 4 + c] !== expected[i * 3 + c]) {
        ++count;
        first ??= `(${i % width}, ${Math.floor(i / width)}): ${rgba.slice(i * 4, i * 4 + 3)}`;
        break;
      }
    }
  }
  return { count, first };
}

// Opens the page with the query, noting the kinds of canvas context asked for, page
// errors and console errors.
async function open(query, { from = browser, url = `${origin}/index.html` } = {}) {
  const page = await from.newPage();
  await page.setViewport({ width: 800, height: 700, deviceScaleFactor: 1 });
  const seen = { errors: [], contexts: [] };
  page.on("pageerror", (error) => seen.errors.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") seen.errors.push(`console error: ${message.text()}`);
  });
  page.on("requestfailed", (request) => seen.errors.push(`request failed: ${request.url()}`));
  await page.exposeFunction("quorvathContext", (kind) => seen.contexts.push(kind));
  await page.evaluateOnNewDocument(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      if (this.id === "canvas") window.quorvathContext(kind);
      return getContext.call(this, kind, ...rest);
    };
  });
  const started = Date.now();
  await step(page.goto(`${url}${query}`, { waitUntil: "load" }), 20000, "load");
  return { page, seen, started };
}

// Waits, with a limit, until the canvas shows the scene; SDL's WebGL context does not keep
// its drawing buffer, so the canvas is read back as a screenshot of its box.
async function waitForPicture(page, started) {
  const canvas = await page.$("#canvas");
  let last;
  while (Date.now() - started < 20000) {
    const png = await step(canvas.screenshot({ type: "png" }), 10000, "screenshot");
    last = differences(await pixelsOf(png));
    if (last.count === 0) return Date.now() - started;
    await new Promise((done) => setTimeout(done, 50));
  }
  assert.fail(`the canvas never showed the picture: ${last.count} pixels differ, the first at ${last.first}`);
}

const text = (page, selector) => step(page.$eval(selector, (e) => e.textContent), 5000, selector);

// A test that has not ended in a minute has a hung page: the browser is killed, so that
// every call still waiting on it fails at once, and the run goes on instead of hanging.
function guarded(body) {
  return async () => {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => {
        browser.process()?.kill("SIGKILL");
        reject(new Error("no end in 60 s: the page hung, and the browser was killed"));
      }, 60000);
    });
    try {
      await Promise.race([body(), late]);
    } finally {
      clearTimeout(timer);
    }
  };
}

test("the picture, drawn through WebGL, and a page that stays responsive", guarded(async () => {
  const { page, seen, started } = await open("");
  const ms = await waitForPicture(page, started);
  console.log(`load to picture: ${ms} ms`);
  assert.equal(await text(page, "#status"), "Running");
  assert.equal(await text(page, "#output"), "");
  assert.equal(await page.title(), "Quorvath");
  assert.ok(seen.contexts.some((kind) => kind.startsWith("webgl")), `contexts: ${seen.contexts}`);
  // The program polls for ever; the page must still answer, at once, again and again.
  for (let i = 0; i < 8; ++i) {
    const asked = Date.now();
    assert.equal(await step(page.evaluate(() => 6 * 7), 1000, "round trip"), 42);
    assert.ok(Date.now() - asked < 500, `a round trip took ${Date.now() - asked} ms`);
    await new Promise((done) => setTimeout(done, 250));
  }
  assert.deepEqual(seen.errors, []);
  await page.close();
}));

test("?SDL_RENDER_DRIVER=software draws the same picture through a 2D context", guarded(async () => {
  const { page, seen, started } = await open("?SDL_RENDER_DRIVER=software");
  await waitForPicture(page, started);
  assert.ok(seen.contexts.includes("2d"), `contexts: ${seen.contexts}`);
  assert.ok(!seen.contexts.some((kind) => kind.startsWith("webgl")), `contexts: ${seen.contexts}`);
  assert.equal(await text(page, "#status"), "Running");
  assert.deepEqual(seen.errors, []);
  await page.close();
}));

test("?SDL_VIDEODRIVER=bogus shows the failure line and the exit status", guarded(async () => {
  const { page } = await open("?SDL_VIDEODRIVER=bogus");
  await step(page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Exited")),
             20000, "exit");
  assert.equal(await text(page, "#status"), "Exited with status 1");
  assert.equal(await text(page, "#output"), "Error in CSDL::Init : bogus not available\n");
  await page.close();
}));

// Each way the page can fail to load the program: the status says so within 10 s, in plain
// words, with what to do, instead of "Loading" for ever.
const failedLoads = [
  { name: "the page opened from disk", url: () => `file://${site}/index.html`,
    says: [/^Failed: /, /opened from a file/, /python3 -m http\.server/] },
  { name: "quorvath.wasm missing", url: () => `${brokenOrigin}/index.html`,
    says: [/^Failed: quorvath\.wasm is missing: the server answered 404/, /beside index\.html/] },
];
let brokenOrigin;

for (const load of failedLoads) {
  test(`${load.name}: the status says what failed and what to do`, guarded(async () => {
    brokenOrigin ??= await serve(broken);
    const { page, started } = await open("", { url: load.url() });
    const said = await step(page.waitForFunction((patterns) => {
      const status = document.getElementById("status").textContent;
      return patterns.every((p) => new RegExp(p).test(status)) && status;
    }, { timeout: 10000 }, load.says.map((p) => p.source)), 12000, "status").catch(async () => {
      assert.fail(`status after 10 s: ${await text(page, "#status")}`);
    });
    console.log(`${load.name}, in ${Date.now() - started} ms: ${await said.jsonValue()}`);
    await page.close();
  }));
}

test("a browser without WebGL: the failure line, and the software renderer suggested", guarded(async () => {
  const bare = await launch(["--disable-3d-apis"]);
  try {
    const { page } = await open("", { from: bare });
    await step(page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Exited")),
               20000, "exit");
    assert.equal(await text(page, "#status"), "Exited with status 1");
    assert.match(await text(page, "#output"), /^Error in CSDL::CreateRenderer : .+\n$/);
    assert.match(await text(page, "#hint"), /\?SDL_RENDER_DRIVER=software/);
    console.log(`without WebGL: ${await text(page, "#output")}`);
    // The suggestion works in that browser.
    await step(page.click("#hint a"), 5000, "click");
    await step(page.waitForFunction(() => document.getElementById("status").textContent === "Running"),
               20000, "running");
    assert.ok(page.url().endsWith("?SDL_RENDER_DRIVER=software"), page.url());
    await page.close();
  } finally {
    await step(bare.close(), 10000, "close").catch(() => bare.process()?.kill("SIGKILL"));
  }
}));
// The archive holds the three files of the site as the build made them, in one folder
// named after the archive, and nothing else.
test("the web archive holds the site in one folder", () => {
  const archives = readdirSync(build).filter((name) => /^quorvath-.*-web\.zip$/.test(name));
  assert.equal(archives.length, 1, `archives in ${build}: ${archives}`);
  const archive = `${build}/${archives[0]}`;
  const folder = archives[0].replace(/\.zip$/, "");
  const files = ["index.html", "quorvath.js", "quorvath.wasm"];
  const entries = execFileSync("unzip", ["-Z1", archive]).toString().trim().split("\n");
  assert.deepEqual(entries, files.map((file) => `${folder}/${file}`));
  for (const file of files) {
    const packed = execFileSync("unzip", ["-p", archive, `${folder}/${file}`], { maxBuffer: 1 << 26 });
    assert.ok(packed.equals(readFileSync(`${build}/site/${file}`)), `${file} differs from the build's`);
  }
});
