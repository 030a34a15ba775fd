// The release's bill of materials as its readers take it: valid CycloneDX 1.5 by the
// strict JSON validator of CycloneDX's own library, each release file in it with the
// SHA-256 of the file itself, and the components in each with the versions Debian's
// packages have here.
//   node --test    (with QUORVATH_DIST naming the release files' folder, build/dist by default)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { Validation } from "@cyclonedx/cyclonedx-library";

const dist = resolve(process.env.QUORVATH_DIST ?? new URL("../../build/dist", import.meta.url).pathname);
const [name] = readdirSync(dist).filter((file) => file.endsWith(".cdx.json"));
const text = readFileSync(join(dist, name), "utf8");
const bom = JSON.parse(text);
const dpkg = (pkg) => execFileSync("dpkg-query", ["-W", "-f=${Version}", pkg]).toString();

test("the strict JSON validator of CycloneDX 1.5 finds no fault", async () => {
  // The library names its schema versions by their numbers.
  const errors = await new Validation.JsonStrictValidator("1.5").validate(text);
  assert.equal(errors, null, JSON.stringify(errors, null, 2));
});

test("it names every release file, each with the SHA-256 of its bytes", () => {
  const files = readdirSync(dist).filter((file) => file !== "SHA256SUMS" && file !== name).sort();
  assert.deepEqual(bom.components.map((file) => file.name).sort(), files);
  for (const file of bom.components) {
    assert.equal(file.type, "file");
    const digest = createHash("sha256").update(readFileSync(join(dist, file.name))).digest("hex");
    assert.deepEqual(file.hashes, [{ alg: "SHA-256", content: digest }], file.name);
    assert.ok(file.components.length > 0, `${file.name} holds no component`);
  }
  // SHA256SUMS checks the bill of materials too.
  assert.match(readFileSync(join(dist, "SHA256SUMS"), "utf8"),
               new RegExp(`^${createHash("sha256").update(text).digest("hex")}  ${name.replace(/\./g, "\\.")}$`, "m"));
});

// Which code went into which file, at the version Debian's package of it has.
test("each file's components: what is linked into it, with version, licence and package URL", () => {
  const inside = Object.fromEntries(bom.components.map((file) =>
    [file.name, Object.fromEntries(file.components.map((c) => [c.name, c]))]));
  const sdl = dpkg(`libsdl2-dev:${execFileSync("dpkg", ["--print-architecture"]).toString().trim()}`);
  const expected = {
    "windows-x86_64.zip": { "SDL2": sdl, "MinGW-w64 runtime": dpkg("mingw-w64-x86-64-dev"),
                            "MinGW-w64 winpthreads": dpkg("mingw-w64-x86-64-dev"),
                            "libstdc++": dpkg("g++-mingw-w64-x86-64-posix"),
                            "libgcc and libssp": dpkg("gcc-mingw-w64-x86-64-posix") },
    "windows-x86_64-setup.exe": { "SDL2": sdl, "NSIS installer stub": dpkg("nsis") },
    "web.zip": { "SDL2": sdl, "Emscripten runtime": dpkg("emscripten"), "musl": dpkg("emscripten") },
  };
  for (const [suffix, components] of Object.entries(expected)) {
    const file = Object.keys(inside).find((n) => n.endsWith(`-${suffix}`));
    assert.ok(file, suffix);
    for (const [component, version] of Object.entries(components)) {
      assert.equal(inside[file][component]?.version, version, `${file}: ${component}`);
    }
  }
  for (const file of bom.components) {
    assert.equal(Object.hasOwn(Object.fromEntries(file.components.map((c) => [c.name, 1])), "Quorvath"), true);
    for (const component of file.components) {
      assert.ok(component.version, `${file.name}: ${component.name} has no version`);
      assert.equal(component.licenses?.length, 1, `${file.name}: ${component.name}`);
      if (component.name !== "Quorvath") {
        assert.match(component.purl ?? "", /^pkg:deb\/debian\/[a-z0-9.+-]+@[^?]+\?arch=[a-z0-9]+$/,
                     `${file.name}: ${component.name}`);
      }
    }
  }
  assert.equal(inside[Object.keys(inside).find((n) => n.endsWith("-web.zip"))]["SDL2"].purl,
               `pkg:deb/debian/libsdl2@${encodeURIComponent(sdl)}?arch=source`);
});

// The same commit, the same document: its one time is the last commit's.
test("its time is the last commit's", () => {
  const epoch = Number(process.env.SOURCE_DATE_EPOCH ??
                       execFileSync("git", ["log", "-1", "--format=%ct"]).toString().trim());
  assert.equal(bom.metadata.timestamp, new Date(epoch * 1000).toISOString().replace(/\.000Z$/, "Z"));
});
