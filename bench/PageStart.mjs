// The page's start benchmark: from the navigation to the first frame that shows every pixel
// of the picture, in headless Chromium, for the site served on 127.0.0.1 and opened from
// disk, and for any other sites named (an older build, say). Each run has a new browser
// context (no HTTP cache, no service worker from the run before); the runs interleave the
// contenders in a shuffled order, so that the shared machine's noise falls on all alike,
// and the medians are compared as ratios within the one run, to the last contender's (the
// last site named, served). The sizes of each site's quorvath.js and quorvath.wasm follow.
//   node bench/PageStart.mjs [RUNS] [NAME=SITE ...]    (10 runs; build/web/site)
import { readdirSync, rmSync, statSync } from "node:fs";
import { cpus } from "node:os";
import { join, resolve } from "node:path";
import * as chromium from "../tests/web/chromium.mjs";

const runs = Math.max(1, Number(process.argv[2] ?? 10) || 10);
const sites = [["this build", new URL("../build/web/site", import.meta.url).pathname],
               ...process.argv.slice(3).map((named) => [named.replace(/=.*/, ""), resolve(named.replace(/^[^=]*=/, ""))])];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// Looks at the canvas in every frame the page draws, from the start of the document, until
// it shows every pixel of the picture, and notes the frame's time, in milliseconds from the
// navigation. A WebGL canvas keeps its drawing buffer for the look, which costs a page that
// draws one frame nothing.
function watchForThePicture(lit, width, height) {
  const expected = new Uint32Array(width * height).fill(0xff000000);
  for (const [i, r, g, b] of lit) expected[i] = (0xff000000 | (b << 16) | (g << 8) | r) >>> 0;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
    const keep = kind.startsWith("webgl") ? { ...attributes, preserveDrawingBuffer: true } : attributes;
    return getContext.call(this, kind, keep);
  };
  const reader = new OffscreenCanvas(width, height).getContext("2d", { willReadFrequently: true });
  const look = (now) => {
    const canvas = document.getElementById("canvas");
    if (canvas !== null && canvas.width === width && canvas.height === height) {
      reader.clearRect(0, 0, width, height);
      reader.drawImage(canvas, 0, 0);
      const seen = new Uint32Array(reader.getImageData(0, 0, width, height).data.buffer);
      let same = true;
      for (let i = 0; i < seen.length && same; ++i) same = (seen[i] | 0xff000000) >>> 0 === expected[i];
      if (same) {
        window.quorvathPictureAt = now;
        return;
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// The milliseconds from the navigation to the first frame of the page at url that shows the
// picture, in a new browser context.
async function run(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 800, height: 700, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(watchForThePicture, chromium.litPixels(), chromium.width, chromium.height);
    await page.goto(url, { waitUntil: "load" });
    const at = await page.waitForFunction(() => window.quorvathPictureAt, { timeout: 20000, polling: 50 })
      .catch(async () => {
        throw new Error(`${url}: no picture in 20 s (status: ${await page.$eval("#status", (e) => e.textContent)})`);
      });
    return at.jsonValue();
  } finally {
    await context.close();
  }
}

const servers = [];
const { browser, profile } = await chromium.launch();
try {
  const contenders = [];
  for (const [name, folder] of sites) {
    const served = await chromium.serve(folder);
    servers.push(served.server);
    contenders.push({ name: `${name}, served`, url: `${served.origin}/index.html`, ms: [] });
    // A page that needs a server (a wasm beside quorvath.js) cannot start from disk.
    if (!readdirSync(folder).includes("quorvath.wasm")) {
      contenders.push({ name: `${name}, from disk`, url: `file://${folder}/index.html`, ms: [] });
    }
  }
  // The same shuffle in every run of the benchmark: a fixed seed, as the desktop one has.
  let seed = 1;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let i = 0; i < runs; ++i) {
    const order = contenders.map((_, index) => index);
    for (let j = order.length - 1; j > 0; --j) {
      const k = Math.floor(random() * (j + 1));
      [order[j], order[k]] = [order[k], order[j]];
    }
    for (const index of order) contenders[index].ms.push(await run(browser, contenders[index].url));
  }

  const cpu = cpus();
  console.log(`${cpu[0]?.model ?? "unknown CPU"} (${cpu.length} cores), ${await browser.version()} headless, ` +
              `medians of ${runs} runs\n`);
  const base = median(contenders[contenders.length - 1].ms);
  console.log(`| page | navigation to picture ms | range ms | / ${contenders[contenders.length - 1].name} |`);
  console.log("|---|---|---|---|");
  for (const contender of contenders) {
    const ms = median(contender.ms);
    console.log(`| ${contender.name} | ${ms.toFixed(0)} | ${Math.min(...contender.ms).toFixed(0)}–` +
                `${Math.max(...contender.ms).toFixed(0)} | ${(ms / base).toFixed(2)} |`);
  }
  console.log("\n| site | quorvath.js bytes | quorvath.wasm bytes |\n|---|---|---|");
  for (const [name, folder] of sites) {
    const size = (file) => readdirSync(folder).includes(file) ? statSync(join(folder, file)).size.toLocaleString("en") : "none";
    console.log(`| ${name} | ${size("quorvath.js")} | ${size("quorvath.wasm")} |`);
  }
} finally {
  await browser.close();
  for (const server of servers) server.kill();
  rmSync(profile, { recursive: true, force: true });
}
