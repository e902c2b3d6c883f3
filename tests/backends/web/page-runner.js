// What the tests of the web page share: the show's frames from
// newyear-render to compare the canvas with, reading the canvas and the
// page's state back, its layout at a window size, sampled frames and their
// pace, touch presses, and the run itself: the built site served from
// 127.0.0.1, Chromium started, no console errors, page errors or failed
// requests by the end.
//
// Waits for something to appear poll until a deadline that scales with the
// machine: `within(ms)` is ms times the slowness measured while the native
// frames are hashed (at least 1), times NEWYEAR_TEST_WAIT_SCALE when set.
//
// Settings (environment):
//   NEWYEAR_WEB_SITE    the built folder (scripts/web-build's BUILD_DIR/site) (required)
//   NEWYEAR_RENDER      the newyear-render program (required)
//   NEWYEAR_CHROMIUM    Chromium's executable (default: /usr/lib/chromium/chromium, then chromium on PATH)
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const path = require('path');
const { check, closeBrowserAndServer, launchChromium, run } = require('./browser-runner');
const { startServer } = require(path.join(__dirname, '..', '..', '..', 'scripts', 'web-serve'));

const kWidth = 320;
const kHeight = 200;
const kFrameBytes = kWidth * kHeight;
const kTicksPerSecond = 1193182 / 65536;
const kShowCycle = 235;  // frames up to the show reset, a saved video's length
// Hashing one native frame here takes about this long on the machine the
// deadlines were set on, busy with other work.
const kReferenceMsPerFrame = 8;

let waitScale = Math.max(1, Number(process.env.NEWYEAR_TEST_WAIT_SCALE) || 1);
function within(ms) {
  return Math.round(ms * waitScale);
}

function requiredSetting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

// The show's palette as the page must show it: the four 16-step ramps from
// index 100, 6-bit levels 4*i, a level v shown as round(v * 255 / 63);
// every other entry black.
function showPalette() {
  const palette = [];
  for (let index = 0; index < 256; ++index) {
    let rgb = [0, 0, 0];
    if (index >= 100 && index <= 163) {
      const level = 4 * ((index - 100) % 16);
      rgb = [[level, level, level], [level, level, 0], [level, 0, 0], [0, level, 0]][Math.floor((index - 100) / 16)];
    }
    palette.push(rgb.map((v) => Math.floor((v * 255 + 31) / 63)));
  }
  return palette;
}

// Several indices share a colour (each ramp starts at black), so frames are
// compared by the lowest index of each pixel's colour.
function canonicalIndices(palette) {
  const byColour = new Map();
  const canonical = new Uint8Array(256);
  palette.forEach(([r, g, b], index) => {
    const key = (r << 16) | (g << 8) | b;
    if (!byColour.has(key)) byColour.set(key, index);
    canonical[index] = byColour.get(key);
  });
  return { byColour, canonical };
}

function frameHash(indices) {
  return crypto.createHash('sha256').update(indices).digest('hex');
}

// Frame hash -> frame number for frames 1..count of newyear-render (with `extra` arguments).
function renderNativeFrames(render, count, canonical, extra = []) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn(render, ['--frames', String(count), '--raw', '-', ...extra],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    const hashes = new Map();
    let pending = Buffer.alloc(0);
    let frame = 0;
    child.stdout.on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      while (pending.length >= kFrameBytes) {
        const indices = Uint8Array.from(pending.subarray(0, kFrameBytes), (c) => canonical[c]);
        pending = pending.subarray(kFrameBytes);
        ++frame;
        const hash = frameHash(indices);
        if (!hashes.has(hash)) hashes.set(hash, frame);
      }
    });
    child.on('error', reject);
    child.on('close', (code) => {
      if (code !== 0 || frame !== count) reject(new Error(`newyear-render ended with ${code} after ${frame} frames`));
      else resolve(hashes);
    });
  });
}

// The canvas as the page shows it, at a moment of the page's clock: its pixels
// mapped to palette indices (`colours`: [r << 16 | g << 8 | b, index] pairs)
// and hashed in the page, so that reading back holds the page up for a few
// milliseconds only, well inside one tick. `unknown` counts pixels that are
// not an opaque palette colour, `lit` pixels that are not black. With
// `waitForLit`, it first waits (polling every animation frame, for
// within(10 s) at most) until the canvas is not all black.
async function readCanvas(page, colours, { waitForLit = false } = {}) {
  return page.evaluate(async ({ pairs, waitForLit, waitMs }) => {
    const byColour = new Map(pairs);
    const canvas = document.getElementById('screen');
    // Copied 1:1 to a canvas of the test's own, so that reading back leaves the page's canvas as it is.
    const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d', { willReadFrequently: true });
    const until = performance.now() + waitMs;
    let at;
    let pixels;
    for (;;) {
      copy.drawImage(canvas, 0, 0);
      at = performance.now();
      pixels = copy.getImageData(0, 0, canvas.width, canvas.height).data;
      if (!waitForLit || at > until || pixels.some((v, i) => i % 4 !== 3 && v !== 0)) break;
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    const indices = new Uint8Array(canvas.width * canvas.height);
    let unknown = 0;
    let lit = 0;
    for (let p = 0; p < indices.length; ++p) {
      const key = (pixels[4 * p] << 16) | (pixels[4 * p + 1] << 8) | pixels[4 * p + 2];
      const index = pixels[4 * p + 3] === 255 ? byColour.get(key) : undefined;
      if (index === undefined) ++unknown;
      else indices[p] = index;
      if (key !== 0) ++lit;
    }
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', indices));
    const hash = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
    return { at, width: canvas.width, height: canvas.height, hash, unknown, lit };
  }, { pairs: colours, waitForLit, waitMs: within(10000) });
}

// What the page shows: the show's state, the picture's and the panel's boxes,
// the end line and the controls.
async function pageState(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const element = document.getElementById(id);
      const r = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      return { x: r.x, y: r.y, width: r.width, height: r.height,
        shown: r.width > 0 && style.visibility === 'visible' && Number(style.opacity) > 0 };
    };
    const ended = document.getElementById('ended');
    return {
      show: document.documentElement.dataset.show,
      viewport: { width: innerWidth, height: innerHeight },
      stage: box('stage'),
      canvas: box('screen'),
      hint: box('hint'),
      controls: box('controls'),
      hintText: document.getElementById('hint').textContent,
      hintLang: document.getElementById('hint').lang,
      endedShown: !ended.hidden,
      endedText: ended.querySelector('p').textContent,
      endedLang: ended.querySelector('p').lang,
      endActions: Array.from(ended.querySelectorAll('button'), (b) => b.textContent),
      endedFont: getComputedStyle(ended.querySelector('p')).fontFamily,
      year: document.getElementById('year').value,
      yearBox: box('year'),
      turnShown: !document.getElementById('turn').hidden,
      turn: box('turn'),
      again: document.getElementById('again').textContent,
      endControlShown: !document.getElementById('end').hidden,
      fullscreen: document.fullscreenElement ? document.fullscreenElement.id : null,
    };
  });
}

function overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

function inside(a, viewport) {
  return a.x >= -0.5 && a.y >= -0.5 && a.x + a.width <= viewport.width + 0.5 && a.y + a.height <= viewport.height + 0.5;
}

// The picture at one window size: 320x200 pixels, unsmoothed, on black, in a
// centred 4:3 box; the hint and the controls inside the window and off the
// picture. The picture fills the largest 4:3 box of the window when one of
// its borders has room for the panel anyway (`fills`), and otherwise gives
// up no more than a strip for the panel.
async function checkLayout(page, viewport, { fills }) {
  await page.setViewportSize(viewport);
  await page.waitForFunction(({ width, height }) => innerWidth === width && innerHeight === height, viewport);
  // The page lays out from its own ResizeObserver and media queries, which
  // run when the browser next renders. A frame callback is no sign of that
  // here: the fixed clock of some contexts replaces requestAnimationFrame
  // with a timer. An observer of the test's own reports the stage's size
  // when the browser renders it, after the page's own observer; a stage that
  // never takes the size is left to the checks below after within(5 s).
  await page.evaluate(({ width, height, wait }) => new Promise((resolve) => {
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentRect;
      if (box.width === width && box.height === height) {
        observer.disconnect();
        resolve();
      }
    });
    observer.observe(document.getElementById('stage'));
    setTimeout(() => {
      observer.disconnect();
      resolve();
    }, wait);
  }), { ...viewport, wait: within(5000) });
  const state = await pageState(page);
  const looks = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return { rendering: getComputedStyle(canvas).imageRendering, cw: canvas.width, ch: canvas.height,
      background: getComputedStyle(document.getElementById('stage')).backgroundColor };
  });
  const { canvas, hint, controls } = state;
  const size = `${viewport.width}x${viewport.height}`;
  const fullWidth = Math.min(viewport.width, viewport.height * 4 / 3);
  const near = (a, b) => Math.abs(a - b) <= 1;
  check(`${size}: the picture is 320x200, pixelated, on black`,
    looks.cw === kWidth && looks.ch === kHeight && looks.rendering === 'pixelated' &&
    looks.background === 'rgb(0, 0, 0)', JSON.stringify(looks));
  check(`${size}: the picture is 4:3 and centred`,
    Math.abs(canvas.width * 3 - canvas.height * 4) <= 3 &&
    near(canvas.x, (viewport.width - canvas.width) / 2) && near(canvas.y, (viewport.height - canvas.height) / 2),
    `${canvas.width.toFixed(1)}x${canvas.height.toFixed(1)} at ${canvas.x.toFixed(1)},${canvas.y.toFixed(1)}`);
  check(fills ? `${size}: the picture fills the largest 4:3 box` : `${size}: the picture gives up only a strip`,
    fills ? near(canvas.width, fullWidth) : canvas.width >= 0.88 * fullWidth && canvas.width < fullWidth,
    `${canvas.width.toFixed(1)} of ${fullWidth.toFixed(1)} wide`);
  check(`${size}: the hint and the controls are in the border, not on the picture`,
    inside(hint, viewport) && inside(controls, viewport) && hint.width > 0 && controls.width > 0 &&
    !overlaps(hint, canvas) && !overlaps(controls, canvas),
    `hint ${JSON.stringify(hint)}, controls ${JSON.stringify(controls)}`);
}

// Console messages, page errors, failed requests and HTTP errors of every
// page and worker of a browser context.
function watchProblems(context, problems, label) {
  context.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`${label} console ${m.type()}: ${m.text()}`);
  });
  context.on('weberror', (e) => problems.push(`${label} page error: ${e.error().message}`));
  context.on('requestfailed', (r) => {
    problems.push(`${label} request failed: ${r.method()} ${r.url()} ${r.failure() && r.failure().errorText}`);
  });
  context.on('response', (r) => {
    if (r.status() >= 400) problems.push(`${label} HTTP ${r.status()}: ${r.url()}`);
  });
}

async function waitForShow(page, state, timeout = within(3000)) {
  return page.waitForFunction((s) => document.documentElement.dataset.show === s, state, { timeout })
    .then(() => true, () => false);
}

// Frames sampled while a show runs: each is a frame of newyear-render, and
// between samples they advance at 18.2 a second. Returns the samples.
async function sampleFrames(page, colours, native, waits, label) {
  const moments = [];
  for (const wait of waits) {
    await page.waitForTimeout(wait);
    const shot = await readCanvas(page, colours);
    moments.push({ ...shot, frame: native.get(shot.hash) });
  }
  check(`${label}: every canvas pixel is a palette colour`, moments.every((m) => m.unknown === 0),
    moments.map((m) => `${m.unknown} unknown`).join(', '));
  const held = await heldUp(page);
  check(`${label}: each moment shows a frame of newyear-render`, moments.every((m) => m.frame !== undefined) || held,
    moments.map((m) => `frame ${m.frame} at ${(m.at / 1000).toFixed(2)} s`).join(', ') + held);
  for (let k = 1; k < moments.length; ++k) {
    const [a, b] = [moments[k - 1], moments[k]];
    if (a.frame === undefined || b.frame === undefined) continue;
    const seconds = (b.at - a.at) / 1000;
    check(`${label}: frames advance at 18.2 per second (moments ${k} to ${k + 1})`,
      Math.abs((b.frame - a.frame) - seconds * kTicksPerSecond) <= 2,
      `frames ${a.frame} -> ${b.frame} in ${seconds.toFixed(3)} s: ` +
      `${((b.frame - a.frame) / seconds).toFixed(3)} per second`);
  }
  return moments;
}

// A show started by "Show again" or the year control: the first frame on the
// canvas is frame 1 of newyear-render, or a later one no further on than the
// time since the visitor asked (marked in the page, kRestartMarks) allows
// where reading back came late; later ones are counted from it.
async function checkShownAgain(page, colours, native, label) {
  const first = await readCanvas(page, colours, { waitForLit: true });
  const firstFrame = native.get(first.hash);
  const askedAt = await page.evaluate(() => window.restartAskedAt);
  const latest = 2 + (askedAt === undefined ? 0 : Math.floor((first.at - askedAt) / 1000 * kTicksPerSecond));
  check(`${label}: the show starts anew with newyear-render's frame 1`,
    firstFrame !== undefined && firstFrame <= latest,
    `first frame on the canvas: ${firstFrame}, read ` +
    `${askedAt === undefined ? '?' : (first.at - askedAt).toFixed(0)} ms after the restart was asked`);
  const later = await sampleFrames(page, colours, native, [1000, 1500], `${label}, after the restart`);
  const counted = later.filter((m) => m.frame !== undefined).map((m) => {
    const expected = firstFrame + (m.at - first.at) / 1000 * kTicksPerSecond;
    return { frame: m.frame, expected };
  });
  const held = await heldUp(page);
  check(`${label}: frames after the restart are newyear-render's counted from the restart`,
    (counted.length === later.length || held) && counted.every((c) => Math.abs(c.frame - c.expected) <= 2),
    counted.map((c) => `frame ${c.frame}, expected ${c.expected.toFixed(1)}`).join('; ') + held);
}

// One press of the touch screen at (x, y), held for `ms`.
async function touchPress(cdp, page, x, y, ms) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await page.waitForTimeout(ms);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The size of a PNG or other image as the page decodes it, or an error.
async function imageSize(page, url) {
  return page.evaluate(async (address) => {
    const response = await fetch(address);
    if (!response.ok) return { error: `HTTP ${response.status}` };
    const type = response.headers.get('content-type');
    try {
      const bitmap = await createImageBitmap(await response.blob());
      return { width: bitmap.width, height: bitmap.height, type };
    } catch (error) {
      return { error: error.message, type };
    }
  }, url);
}

function runTool(program, args) {
  return childProcess.execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'],
    maxBuffer: 64 * 1024 * 1024 });
}

// Polls `probe` (async, returning a value or undefined) every 100 ms until it
// gives a value or within(ms) has passed; resolves with the last value.
async function pollUntil(probe, ms) {
  const deadline = Date.now() + within(ms);
  for (;;) {
    const value = await probe();
    if (value !== undefined || Date.now() >= deadline) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Runs one test of the page: `frames` names the native frames it compares
// with ({name: [count, [newyear-render arguments]]}); `test(t)` gets
// t.browser, t.url, t.site, t.render, t.colours, t.native (name -> frame hash
// -> frame number), t.problems (for watchProblems), t.served (every response
// of the server) and t.serve(root), which stops the server and, given a
// folder, serves it at the same address.
// In every page: the moment (performance.now()) the visitor last asked for a
// show to start again, by "Show again" or the year control; and the longest
// time between two animation callbacks since then (or since the page began).
const kRestartMarks = () => {
  window.longestFrameGap = 0;
  let last;
  const watch = (now) => {
    if (last !== undefined) window.longestFrameGap = Math.max(window.longestFrameGap, now - last);
    last = now;
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
  for (const [type, selector] of [['click', '#again'], ['change', '#year']]) {
    document.addEventListener(type, (event) => {
      if (!event.target.closest || !event.target.closest(selector)) return;
      window.restartAskedAt = performance.now();
      window.longestFrameGap = 0;
    }, true);
  }
};

// Whether the machine held the page up for longer than a tick since its show
// began: the show then saw the clock skip a tick, as on a slow PC, and its
// frames are no longer newyear-render's (the page is right to show them).
// Returns the note to add to a check's detail, or '' when every tick was kept.
async function heldUp(page) {
  const gap = await page.evaluate(() => window.longestFrameGap);
  return gap > 1000 / kTicksPerSecond ? `; the page was held up ${gap.toFixed(0)} ms, longer than a tick, ` +
    'so these are a slow machine\'s frames' : '';
}

function runPageTest(test, { frames, watchdogMs }) {
  let server;
  let browser;
  async function cleanUp() {
    const [closingBrowser, closingServer] = [browser, server];
    browser = undefined;
    server = undefined;
    await closeBrowserAndServer(closingBrowser, closingServer);
  }
  async function main() {
    const site = requiredSetting('NEWYEAR_WEB_SITE');
    const render = requiredSetting('NEWYEAR_RENDER');
    const { byColour, canonical } = canonicalIndices(showPalette());
    const colours = Array.from(byColour.entries());
    const native = {};
    const started = Date.now();
    let count = 0;
    for (const [name, [frameCount, extra]] of Object.entries(frames)) {
      native[name] = await renderNativeFrames(render, frameCount, canonical, extra);
      count += frameCount;
    }
    const msPerFrame = (Date.now() - started) / count;
    waitScale *= Math.max(1, msPerFrame / kReferenceMsPerFrame);
    console.log(`newyear-render: ${count} frames hashed at ${msPerFrame.toFixed(1)} ms each; ` +
      `deadlines scaled by ${waitScale.toFixed(2)}`);
    try {
      const served = [];
      server = await startServer(site, 0, '127.0.0.1', { onResponse: (r) => served.push(r) });
      const port = server.address().port;
      browser = await launchChromium();
      // Every context the test opens marks its restarts.
      const newContext = browser.newContext.bind(browser);
      browser.newContext = async (options) => {
        const context = await newContext(options);
        await context.addInitScript(kRestartMarks);
        return context;
      };
      const problems = [];
      const serve = async (root) => {
        const closing = server;
        server = undefined;
        if (closing) {
          closing.closeAllConnections();
          await new Promise((resolve) => closing.close(resolve));
        }
        if (root) server = await startServer(root, port);
      };
      await test({ browser, url: `http://127.0.0.1:${port}/`, site, render, colours, native, problems, served, serve });
      check('no console errors, page errors or failed requests', problems.length === 0, problems.join('; '));
    } finally {
      await cleanUp();
    }
  }
  run(main, cleanUp, watchdogMs);
}

module.exports = {
  kShowCycle, kTicksPerSecond, check, checkLayout, checkShownAgain, heldUp, imageSize, inside, overlaps, pageState,
  pollUntil, readCanvas, requiredSetting, runPageTest, runTool, sampleFrames, touchPress, waitForShow, watchProblems,
  within,
};
