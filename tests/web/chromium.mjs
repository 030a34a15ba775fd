// What the web tests and the page's start benchmark (bench/PageStart.mjs) share: the picture
// the page must show, a static server, and Debian's Chromium, headless.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export const width = 640;
export const height = 480;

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

// The pixels of the scene that are not black, as [index, red, green, blue].
export function litPixels() {
  const lit = [];
  for (let i = 0; i < width * height; ++i) {
    const rgb = expected.subarray(i * 3, i * 3 + 3);
    if (rgb.some((c) => c !== 0)) lit.push([i, ...rgb]);
  }
  return lit;
}

// How many device pixels of an RGBA picture differ from the scene with each of its pixels a
// block of scale x scale, and the first of them.
export function differences(rgba, scale = 1) {
  let count = 0;
  let first = null;
  const w = width * scale;
  for (let i = 0; i < w * height * scale; ++i) {
    const x = i % w, y = Math.floor(i / w);
    const at = (Math.floor(y / scale) * width + Math.floor(x / scale)) * 3;
    for (let c = 0; c < 3; ++c) {
      if (rgba[i * 4 + c] !== expected[at + c]) {
        ++count;
        first ??= `(${x}, ${y}): ${rgba.slice(i * 4, i * 4 + 3)}`;
        break;
      }
    }
  }
  return { count, first };
}

// The RGBA pixels of the box (x, y, w, h) of a PNG, decoded by a blank page of the browser.
export async function pixelsOf(decoder, png, { x = 0, y = 0, w, h }) {
  return decoder.evaluate(async (base64, x, y, w, h) => {
    const image = new Image();
    image.src = "data:image/png;base64," + base64;
    await image.decode();
    const canvas = new OffscreenCanvas(w, h);
    const context = canvas.getContext("2d");
    context.drawImage(image, -x, -y);
    return Array.from(context.getImageData(0, 0, w, h).data);
  }, Buffer.from(png).toString("base64"), x, y, w, h);
}

// Serves a folder on 127.0.0.1 with Python's http.server, as any static server would, on a
// port of its own: the origin and the server's process, which the caller ends.
export async function serve(folder) {
  const server = spawn("/usr/bin/python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
                       { stdio: ["ignore", "pipe", "ignore"] });
  const port = await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error("http.server: no port in 10000 ms")), 10000);
    server.stdout.on("data", (chunk) => {
      const found = /port (\d+)/.exec(String(chunk));
      if (found) {
        clearTimeout(timer);
        done(found[1]);
      }
    });
  });
  return { origin: `http://127.0.0.1:${port}`, server };
}

// Debian's Chromium, headless, in a new profile folder (returned, for the caller to remove),
// with any further switches.
export async function launch(switches = []) {
  const profile = mkdtempSync(join(tmpdir(), "quorvath-chromium-"));
  const chromium = process.env.CHROMIUM ?? execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const browser = await puppeteer.launch({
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
  return { browser, profile };
}
