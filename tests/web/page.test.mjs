// The web build in a real browser: Debian's Chromium, headless, driven by puppeteer-core.
// The site is served on 127.0.0.1 by Python's http.server, and opened from disk.
//   node --test    (with QUORVATH_SITE naming the site, build/web/site by default; scripts/test
//                   names the site unpacked from the web archive)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import * as chromium from "./chromium.mjs";

const build = new URL("../../build/web", import.meta.url).pathname;
const site = resolve(process.env.QUORVATH_SITE ?? `${build}/site`);
const { width, height, differences } = chromium;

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

// Serves a folder on 127.0.0.1; returns the origin (and, from serveProcess, the server's
// process too).
async function serve(folder) {
  return (await serveProcess(folder)).origin;
}

async function serveProcess(folder) {
  const served = await step(chromium.serve(folder), 12000, "http.server");
  servers.push(served.server);
  return served;
}

// Chromium, in a profile of its own, with any further switches.
async function launch(switches = []) {
  const { browser, profile } = await chromium.launch(switches);
  profiles.push(profile);
  return browser;
}

before(async () => {
  origin = await serve(site);
  browser = await launch();
  // A blank page of its own turns screenshots back into pixels.
  decoder = await browser.newPage();
  // The site as a user may have it after a copy that left quorvath.js out.
  broken = mkdtempSync(join(tmpdir(), "quorvath-site-"));
  copyFileSync(join(site, "index.html"), join(broken, "index.html"));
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

// A screenshot's pixels; at a device pixel ratio of scale the picture is scale times larger.
const pixelsOf = (png, scale) => chromium.pixelsOf(decoder, png, { w: width * scale, h: height * scale });

// Opens the page with the query at a device pixel ratio of scale, noting the kinds of canvas
// context asked for, page errors and console errors.
async function open(query, { from = browser, url = `${origin}/index.html`, scale = 1 } = {}) {
  const page = await from.newPage();
  await page.setViewport({ width: 800, height: 700, deviceScaleFactor: scale });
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

// Waits, with a limit, until the canvas shows the scene, read back as a screenshot of its box
// in device pixels: what the page shows, enlarged by the page, not what the program wrote.
async function waitForPicture(page, started, scale = 1) {
  const canvas = await page.$("#canvas");
  let last;
  while (Date.now() - started < 20000) {
    const png = await step(canvas.screenshot({ type: "png" }), 10000, "screenshot");
    last = differences(await pixelsOf(png, scale), scale);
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

// The page served and opened from disk (a double-click on index.html in the unpacked archive).
const ways = [["served", () => `${origin}/index.html`], ["from disk", () => `file://${site}/index.html`]];

for (const [way, url] of ways) {
  test(`${way}: the picture, drawn into a 2D canvas, and a page that stays responsive`, guarded(async () => {
    const { page, seen, started } = await open("", { url: url() });
    const ms = await waitForPicture(page, started);
    console.log(`${way}, load to picture: ${ms} ms`);
    assert.equal(await text(page, "#status"), "Running");
    assert.equal(await text(page, "#output"), "");
    assert.equal(await page.title(), "Quorvath");
    assert.ok(seen.contexts.length > 0 && seen.contexts.every((kind) => kind === "2d"), `contexts: ${seen.contexts}`);
    // The program polls for ever; the page must still answer, at once, again and again.
    for (let i = 0; i < 8; ++i) {
      const asked = Date.now();
      assert.equal(await step(page.evaluate(() => 6 * 7), 1000, "round trip"), 42);
      assert.ok(Date.now() - asked < 500, `a round trip took ${Date.now() - asked} ms`);
      await new Promise((done) => setTimeout(done, 250));
    }
    // From disk the manifest would be refused and no worker can be had: neither is asked for.
    const served = way === "served";
    assert.equal(await page.$eval("head", (head) => head.querySelector("link[rel=manifest]") !== null), served);
    if (!served) {
      assert.equal(await page.evaluate(() => navigator.serviceWorker?.controller ?? null), null);
    }
    assert.deepEqual(seen.errors, []);
    await page.close();
  }));

  // On a display of device pixel ratio 2, each pixel of the frame is an exact 2x2 block of
  // device pixels.
  test(`${way}: at device pixel ratio 2 the canvas shows the picture in exact 2x2 blocks`, guarded(async () => {
    const { page, seen, started } = await open("", { url: url(), scale: 2 });
    await waitForPicture(page, started, 2);
    assert.equal(await page.evaluate(() => window.devicePixelRatio), 2);
    assert.equal(await text(page, "#status"), "Running");
    assert.deepEqual(seen.errors, []);
    await page.close();
  }));
}

test("?SDL_VIDEODRIVER=bogus shows the failure line and the exit status", guarded(async () => {
  const { page } = await open("?SDL_VIDEODRIVER=bogus");
  await step(page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Exited")),
             20000, "exit");
  assert.equal(await text(page, "#status"), "Exited with status 1");
  assert.equal(await text(page, "#output"), "Error in CSDL::Init : bogus not available\n");
  await page.close();
}));

// Chromium offers to install the site as an app: a manifest with a name, a start page, a
// display mode and a PNG icon of 192 px or more, linked from the page, and a service worker.
test("the site is an installable web app", guarded(async () => {
  const { page, started } = await open("");
  await waitForPicture(page, started);
  await step(page.evaluate(() => navigator.serviceWorker.ready.then(() => true)), 10000, "worker");
  const client = await page.createCDPSession();
  const manifest = await step(client.send("Page.getAppManifest"), 10000, "manifest");
  assert.deepEqual(manifest.errors, []);
  const { installabilityErrors } = await step(client.send("Page.getInstallabilityErrors"), 10000,
                                              "installability");
  assert.deepEqual(installabilityErrors, []);
  await page.close();
}));

// Once loaded, the site needs no server: with the server gone and the HTTP cache off, a
// reload shows every pixel of the picture, every response from the service worker.
test("with the server gone, a reload shows the picture from the service worker", guarded(async () => {
  const { origin: own, server } = await serveProcess(site);
  const { page, started } = await open("", { url: `${own}/index.html` });
  await waitForPicture(page, started);
  await step(page.waitForFunction(() => navigator.serviceWorker.controller !== null), 10000,
             "the worker taking over");
  const gone = new Promise((done) => server.once("exit", done));
  server.kill();
  await step(gone, 5000, "the server's exit");
  await page.setCacheEnabled(false);
  const responses = [];
  page.on("response", (response) => responses.push(response));
  const failed = [];
  page.on("requestfailed", (request) => failed.push(request.url()));
  const reloaded = Date.now();
  await step(page.reload({ waitUntil: "load" }), 20000, "reload");
  const ms = await waitForPicture(page, reloaded);
  console.log(`offline reload to picture: ${ms} ms, ${responses.length} responses`);
  assert.deepEqual(failed, []);
  const urls = responses.map((response) => new URL(response.url()).pathname);
  for (const file of ["/index.html", "/quorvath.js"]) {
    assert.ok(urls.includes(file), `${file} in ${urls}`);
  }
  assert.deepEqual(responses.filter((response) => !response.fromServiceWorker()).map((r) => r.url()), []);
  await page.close();
}));

// Without quorvath.js, served and from disk: the status says so within 10 s, in plain words,
// with what to do, instead of "Loading" for ever.
const failedLoads = [
  { name: "served", url: () => `${brokenOrigin}/index.html`,
    says: [/^Failed: quorvath\.js is missing: the server answered 404/, /beside index\.html/] },
  { name: "from disk", url: () => `file://${broken}/index.html`,
    says: [/^Failed: quorvath\.js is missing beside this page/, /beside index\.html/] },
];
let brokenOrigin;

for (const load of failedLoads) {
  test(`quorvath.js missing, ${load.name}: the status says what failed and what to do`, guarded(async () => {
    brokenOrigin ??= await serve(broken);
    const { page, seen, started } = await open("", { url: load.url() });
    const said = await step(page.waitForFunction((patterns) => {
      const status = document.getElementById("status").textContent;
      return patterns.every((p) => new RegExp(p).test(status)) && status;
    }, { timeout: 10000 }, load.says.map((p) => p.source)), 12000, "status").catch(async () => {
      assert.fail(`status after 10 s: ${await text(page, "#status")}`);
    });
    console.log(`quorvath.js missing, ${load.name}, in ${Date.now() - started} ms: ${await said.jsonValue()}`);
    assert.deepEqual(seen.errors.filter((error) => /service ?worker/i.test(error)), []);
    await page.close();
  }));
}

// A browser without WebGL shows the picture all the same: the page needs a 2D canvas only.
test("a browser without WebGL shows the picture", guarded(async () => {
  const bare = await launch(["--disable-3d-apis"]);
  try {
    const { page, seen, started } = await open("", { from: bare });
    assert.equal(await page.evaluate(() => document.createElement("canvas").getContext("webgl")), null);
    await waitForPicture(page, started);
    assert.equal(await text(page, "#status"), "Running");
    assert.deepEqual(seen.errors, []);
    await page.close();
  } finally {
    await step(bare.close(), 10000, "close").catch(() => bare.process()?.kill("SIGKILL"));
  }
}));

// ?SDL_RENDER_DRIVER= still reaches SDL: a renderer the page lacks fails with SDL's line,
// and the page offers the one it has, whose link shows the picture.
test("?SDL_RENDER_DRIVER=opengles2: the failure line, and the software renderer offered", guarded(async () => {
  const { page } = await open("?SDL_RENDER_DRIVER=opengles2");
  await step(page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Exited")),
             20000, "exit");
  assert.equal(await text(page, "#status"), "Exited with status 1");
  assert.match(await text(page, "#output"), /^Error in CSDL::CreateRenderer : .+\n$/);
  assert.match(await text(page, "#hint"), /\?SDL_RENDER_DRIVER=software/);
  const clicked = Date.now();
  await step(Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#hint a")]), 10000, "click");
  assert.ok(page.url().endsWith("?SDL_RENDER_DRIVER=software"), page.url());
  await waitForPicture(page, clicked);
  assert.equal(await text(page, "#status"), "Running");
  await page.close();
}));

// The archive holds the files of the site as the build made them, in one folder named
// after the archive, and nothing else.
const siteFiles = ["index.html", "quorvath.js", "manifest.webmanifest", "service-worker.js",
                   "quorvath-256.png", "quorvath.svg", "LICENSE.txt"];

test("the web archive holds the site in one folder", () => {
  const archives = readdirSync(build).filter((name) => /^quorvath-.*-web\.zip$/.test(name));
  assert.equal(archives.length, 1, `archives in ${build}: ${archives}`);
  const archive = `${build}/${archives[0]}`;
  const folder = archives[0].replace(/\.zip$/, "");
  const entries = execFileSync("unzip", ["-Z1", archive]).toString().trim().split("\n");
  assert.deepEqual(entries, siteFiles.map((file) => `${folder}/${file}`));
  assert.deepEqual(readdirSync(site).sort(), [...siteFiles].sort());
  for (const file of siteFiles) {
    const packed = execFileSync("unzip", ["-p", archive, `${folder}/${file}`], { maxBuffer: 1 << 26 });
    assert.ok(packed.equals(readFileSync(`${build}/site/${file}`)), `${file} differs from the build's`);
  }
  // The worker keeps every file of the site but itself, under a name of their content.
  const worker = readFileSync(join(site, "service-worker.js"), "utf8");
  const kept = JSON.parse(/const files = (\[.*\]);/.exec(worker)[1]);
  assert.deepEqual([...kept].sort(), ["./", ...siteFiles.filter((file) => file !== "service-worker.js")].sort());
  const digests = kept.filter((file) => file !== "./").map((file) =>
    `${createHash("sha256").update(readFileSync(join(site, file))).digest("hex")}  ${file}\n`).join("");
  assert.match(worker, new RegExp(`"quorvath-${createHash("sha256").update(digests).digest("hex").slice(0, 16)}"`));
});

// The site is made of this checkout's sources: a page, manifest or icon left over from
// before an edit, or a worker from an older template, fails here.
test("the site's page, manifest, icons and worker are those of the sources", () => {
  const sources = new URL("../../", import.meta.url).pathname;
  const copies = [["index.html", "web/index.html"], ["manifest.webmanifest", "web/manifest.webmanifest"],
                  ["quorvath-256.png", "packaging/icons/quorvath-256.png"],
                  ["quorvath.svg", "packaging/icons/quorvath.svg"]];
  for (const [file, source] of copies) {
    assert.ok(readFileSync(join(site, file)).equals(readFileSync(join(sources, source))),
              `${file} is not ${source}`);
  }
  const worker = readFileSync(join(site, "service-worker.js"), "utf8")
    .replace(/"quorvath-[0-9a-f]{16}"/, '"quorvath-@QUORVATH_SITE_HASH@"')
    .replace(/const files = \[.*\];/, "const files = [@QUORVATH_SITE_FILES@];");
  assert.equal(worker, readFileSync(join(sources, "web/service-worker.js.in"), "utf8"));
});

// Every library the linker took into quorvath.js has its notice in LICENSE.txt, and the
// JavaScript runtime (quorvath.js) Emscripten's. The linker's trace names them; a library
// that this table does not know fails the test until its notice is named here.
test("LICENSE.txt carries the notice of every library linked into the wasm", () => {
  const licence = readFileSync(join(site, "LICENSE.txt"), "utf8");
  const emscripten = "The Emscripten Authors";
  const llvm = "Apache-2.0 with LLVM exception";
  const notices = [
    [/^main\.cpp\.o$|^libquorvath_core\.a$/, ["Copyright (c) 2026 The Quorvath authors"]],
    [/^libSDL2\.a$/, ["Sam Lantinga"]],
    [/^libc\.a$/, [emscripten, "system/lib/libc/musl/*", "Rich Felker"]],
    [/^libc\+\+(-noexcept)?\.a$/, ["system/lib/libcxx/*", llvm]],
    [/^libc\+\+abi(-noexcept)?\.a$/, ["system/lib/libcxxabi/*", llvm]],
    [/^libcompiler_rt\.a$/, ["system/lib/compiler-rt/*", llvm]],
    [/^libdlmalloc\.a$/, ["written by Doug Lea"]],
    [/^lib(GL|html5|stubs|noexit)\.a$/, [emscripten]],
  ];
  const linked = new Set();
  for (const line of readFileSync(join(build, "quorvath.trace"), "utf8").split("\n")) {
    const file = /^(.+?\.a)\(/.exec(line)?.[1] ?? (/\.o$/.test(line) ? line : null);
    if (file) linked.add(file.replace(/.*\//, ""));
  }
  assert.ok(linked.size > 5, `linked: ${[...linked]}`);
  assert.ok(licence.includes(emscripten), "quorvath.js: Emscripten's runtime");
  for (const library of linked) {
    const phrases = notices.find(([pattern]) => pattern.test(library))?.[1];
    assert.ok(phrases, `${library} is linked in, and its notice is not known`);
    for (const phrase of phrases) assert.ok(licence.includes(phrase), `${library}: ${phrase}`);
  }
});
