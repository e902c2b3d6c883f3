#!/usr/bin/env node
// The show's web page in Debian's Chromium, driven by playwright-core and
// served from 127.0.0.1: it loads without console errors, fills the window in
// the 4:3 shape, shows newyear-render's frames (read back from the canvas and
// mapped to palette indices) at 18.2 per second, ignores lone modifier keys,
// and stops with the end line after a key press; with ?year=YYYY it shows
// newyear-render --year's frames, and a parameter that is no year is refused.
//
// Settings (environment):
//   NEWYEAR_WEB_SITE   the folder with index.html, newyear.js, newyear.wasm (required)
//   NEWYEAR_RENDER     the newyear-render program (required)
//   NEWYEAR_CHROMIUM   Chromium's executable (default: /usr/lib/chromium/chromium, then chromium on PATH)
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');
const { startServer } = require(path.join(__dirname, '..', '..', '..', 'scripts', 'web-serve'));

const kWidth = 320;
const kHeight = 200;
const kFrameBytes = kWidth * kHeight;
const kNativeFrames = 1000;  // 55 s of the show, far more than the test watches
const kYearFrames = 300;  // for the pages of other years, watched for a few seconds
const kTicksPerSecond = 1193182 / 65536;
const kWatchdogMs = 150000;
const kChromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'];

const failures = [];
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} - ${name}${detail ? `: ${detail}` : ''}`);
  if (!ok) failures.push(name);
  return ok;
}

function requiredSetting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

function findChromium() {
  if (process.env.NEWYEAR_CHROMIUM) return process.env.NEWYEAR_CHROMIUM;
  const candidates = ['/usr/lib/chromium/chromium'];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) candidates.push(path.join(dir, name));
  }
  const found = candidates.find((file) => {
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
  if (!found) throw new Error('Chromium not found: set NEWYEAR_CHROMIUM');
  return found;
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
// not an opaque palette colour, `lit` pixels that are not black.
async function readCanvas(page, colours) {
  return page.evaluate(async (pairs) => {
    const byColour = new Map(pairs);
    const canvas = document.getElementById('screen');
    // Copied 1:1 to a canvas of the test's own, so that reading back leaves the page's canvas as it is.
    const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d', { willReadFrequently: true });
    copy.drawImage(canvas, 0, 0);
    const at = performance.now();
    const pixels = copy.getImageData(0, 0, canvas.width, canvas.height).data;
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
  }, colours);
}

async function main() {
  const site = requiredSetting('NEWYEAR_WEB_SITE');
  const render = requiredSetting('NEWYEAR_RENDER');
  const executablePath = findChromium();
  const { byColour, canonical } = canonicalIndices(showPalette());
  const colours = Array.from(byColour.entries());

  const weight = ['index.html', 'newyear.js', 'newyear.wasm'].map((f) => fs.statSync(path.join(site, f)).size);
  console.log(`page weight: ${weight.reduce((a, b) => a + b)} bytes` +
    ` (html ${weight[0]}, js ${weight[1]}, wasm ${weight[2]})`);

  const nativeStart = Date.now();
  const native = await renderNativeFrames(render, kNativeFrames, canonical);
  const native2027 = await renderNativeFrames(render, kYearFrames, canonical, ['--year', '2027']);
  console.log(`newyear-render: ${kNativeFrames} frames in ${Date.now() - nativeStart} ms`);

  try {
    server = await startServer(site, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    browser = await chromium.launch({ executablePath, args: kChromiumFlags, timeout: 30000 });
    const context = await browser.newContext({ viewport: { width: 1000, height: 600 } });
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    const problems = [];
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warning') problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) =>
      problems.push(`request failed: ${r.method()} ${r.url()} ${r.failure() && r.failure().errorText}`));
    const types = new Map();
    page.on('response', (r) => {
      types.set(path.basename(new URL(r.url()).pathname) || 'index.html', r.headers()['content-type']);
      if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`);
    });

    // Load time: from navigation to the first frame on the canvas (frame 1 has stars).
    const loadStart = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => {
      const copy = new OffscreenCanvas(320, 200).getContext('2d', { willReadFrequently: true });
      copy.drawImage(document.getElementById('screen'), 0, 0);
      const d = copy.getImageData(0, 0, 320, 200).data;
      for (let i = 0; i < d.length; i += 4) if (d[i] || d[i + 1] || d[i + 2]) return true;
      return false;
    }, null, { polling: 'raf' });
    console.log(`load time: ${Date.now() - loadStart} ms to the first frame`);
    check('the page loads index.html, newyear.js and newyear.wasm (as application/wasm)',
      types.has('index.html') && types.has('newyear.js') && types.get('newyear.wasm') === 'application/wasm',
      JSON.stringify(Object.fromEntries(types)));

    // The page: a 320x200 canvas in the largest 4:3 box of the window, centred on black, unsmoothed.
    for (const viewport of [{ width: 1000, height: 600 }, { width: 640, height: 900 }, { width: 1280, height: 960 }]) {
      await page.setViewportSize(viewport);
      const box = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const r = canvas.getBoundingClientRect();
        const style = getComputedStyle(canvas);
        return { x: r.x, y: r.y, width: r.width, height: r.height, rendering: style.imageRendering,
          background: getComputedStyle(document.body).backgroundColor, cw: canvas.width, ch: canvas.height };
      });
      const width = Math.min(viewport.width, viewport.height * 4 / 3);
      const height = Math.min(viewport.height, viewport.width * 3 / 4);
      const near = (a, b) => Math.abs(a - b) <= 1;
      check(`canvas fills ${viewport.width}x${viewport.height} in 4:3, centred`,
        near(box.width, width) && near(box.height, height) &&
        near(box.x, (viewport.width - width) / 2) && near(box.y, (viewport.height - height) / 2),
        `${box.width}x${box.height} at ${box.x},${box.y}`);
      check(`canvas is 320x200, pixelated, on black (${viewport.width}x${viewport.height})`,
        box.cw === kWidth && box.ch === kHeight && box.rendering === 'pixelated' && box.background === 'rgb(0, 0, 0)',
        `${box.cw}x${box.ch} ${box.rendering} ${box.background}`);
    }

    // Three moments: a second in, three seconds later, and ten more, after the first show cycle has
    // ended with its reset (frame 235). Each is a frame of newyear-render; between them the frames
    // advance at 18.2 a second.
    const moments = [];
    for (const wait of [1000, 3000, 10000]) {
      await page.waitForTimeout(wait);
      const shot = await readCanvas(page, colours);
      moments.push({ ...shot, frame: native.get(shot.hash) });
    }
    check('the canvas holds 320x200 pixels', moments[0].width === kWidth && moments[0].height === kHeight);
    check('every canvas pixel is a palette colour', moments.every((m) => m.unknown === 0),
      moments.map((m) => `${m.unknown} unknown`).join(', '));
    check('each moment shows a frame of newyear-render', moments.every((m) => m.frame !== undefined),
      moments.map((m) => `frame ${m.frame} at ${(m.at / 1000).toFixed(2)} s`).join(', '));
    check('the last moment is past the first show cycle', moments[2].frame > 235, `frame ${moments[2].frame}`);
    for (let k = 1; k < moments.length; ++k) {
      const [a, b] = [moments[k - 1], moments[k]];
      if (a.frame === undefined || b.frame === undefined) continue;
      const seconds = (b.at - a.at) / 1000;
      check(`frames advance at 18.2 per second (moments ${k} to ${k + 1})`,
        Math.abs((b.frame - a.frame) - seconds * kTicksPerSecond) <= 2,
        `frames ${a.frame} -> ${b.frame} in ${seconds.toFixed(3)} s: ` +
        `${((b.frame - a.frame) / seconds).toFixed(3)} per second`);
    }

    // Lone modifier keys do not end the show.
    for (const key of ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock']) {
      await page.keyboard.press(key);
    }
    await page.waitForTimeout(400);
    const afterModifiers = native.get((await readCanvas(page, colours)).hash);
    const endedHidden = await page.locator('#ended').isHidden();
    check('after lone Shift, Control, Alt, Meta and lock keys the show goes on',
      afterModifiers > moments[2].frame && endedHidden, `frame ${afterModifiers}`);

    // A page frozen for two seconds (as a hidden tab is) resumes with one frame, then one a tick:
    // the canvas changes about 18 times in the next second, never in two animation callbacks running.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await new Promise((resolve) => setTimeout(resolve, 2000));
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    const changes = await page.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById('screen');
      const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d', { willReadFrequently: true });
      const times = [];
      const start = performance.now();
      let last;
      function poll() {
        copy.drawImage(canvas, 0, 0);
        const d = copy.getImageData(0, 0, canvas.width, canvas.height).data;
        let sum = 0;
        for (let i = 0; i < d.length; i += 4) sum = (Math.imul(sum, 31) + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) | 0;
        if (last !== undefined && sum !== last) times.push(performance.now() - start);
        last = sum;
        if (performance.now() - start < 1000) requestAnimationFrame(poll);
        else resolve(times);
      }
      requestAnimationFrame(poll);
    }));
    const gaps = changes.slice(1).map((t, i) => t - changes[i]);
    check('after two seconds frozen the page resumes with one frame a tick, not a burst',
      changes.length >= 15 && changes.length <= 21 && Math.min(...gaps) >= 30,
      `${changes.length} frames in the first second, shortest gap ${Math.min(...gaps).toFixed(1)} ms`);

    // Any other key: the loop stops, the canvas goes black and the end line shows.
    await page.keyboard.press('x');
    await page.locator('#ended').waitFor({ state: 'visible', timeout: 2000 }).catch(() => {});
    const endText = await page.locator('#ended').isVisible() ? (await page.locator('#ended').textContent()).trim() : '';
    check('after a key press the end line shows', /the show has ended/i.test(endText), JSON.stringify(endText));
    const ended = await readCanvas(page, colours);
    await page.waitForTimeout(500);
    const later = await readCanvas(page, colours);
    check('after a key press the canvas is black and stays black',
      [ended, later].every((shot) => shot.unknown === 0 && shot.lit === 0), `${ended.lit}, ${later.lit} lit pixels`);

    // Other years, each on a fresh page: ?year=2027 shows newyear-render --year 2027's frames, which
    // differ from the default show's from frame 23 on; ?year=2000 is the default show.
    for (const [query, frames, other] of [['?year=2027', native2027, native], ['?year=2000', native, null]]) {
      const yearPage = await context.newPage();
      yearPage.on('console', (m) => {
        if (m.type() === 'error' || m.type() === 'warning') problems.push(`${query} console ${m.type()}: ${m.text()}`);
      });
      yearPage.on('pageerror', (e) => problems.push(`${query} page error: ${e.message}`));
      await yearPage.goto(url + query);
      await yearPage.waitForTimeout(3000);
      const shot = await readCanvas(yearPage, colours);
      const frame = frames.get(shot.hash);
      check(`${query} shows a frame of newyear-render --year ${query.slice(6)}, past frame 22`,
        frame !== undefined && frame > 22 && (other === null || !other.has(shot.hash)), `frame ${frame}`);
      await yearPage.close();
    }
    // A parameter that is not four digits from 1000 to 9999: the line saying so, and no show.
    for (const query of ['?year=27', '?year=0999', '?year=20271', '?year=', '?year=2o27']) {
      const refusedPage = await context.newPage();
      refusedPage.on('console', (m) => {
        if (m.type() === 'error' || m.type() === 'warning') problems.push(`${query} console ${m.type()}: ${m.text()}`);
      });
      refusedPage.on('pageerror', (e) => problems.push(`${query} page error: ${e.message}`));
      await refusedPage.goto(url + query);
      await refusedPage.locator('#refused').waitFor({ state: 'visible', timeout: 5000 }).catch(() => {});
      const text = await refusedPage.locator('#refused').isVisible()
        ? (await refusedPage.locator('#refused').textContent()).trim() : '';
      await refusedPage.waitForTimeout(300);
      const shot = await readCanvas(refusedPage, colours);
      check(`${query} is refused with one line and no show`,
        /four digits from 1000 to 9999/.test(text) && shot.lit === 0, `${JSON.stringify(text)}, ${shot.lit} lit pixels`);
      await refusedPage.close();
    }

    check('no console errors, page errors or failed requests', problems.length === 0, problems.join('; '));
  } finally {
    await cleanUp();
  }
}

// The browser and the server, for the clean-up on every way out.
let server;
let browser;
async function cleanUp() {
  const closing = browser ? browser.close().catch(() => {}) : Promise.resolve();
  browser = undefined;
  await Promise.race([closing, new Promise((resolve) => setTimeout(resolve, 5000))]);
  if (server) {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    server = undefined;
  }
}

const watchdog = setTimeout(async () => {
  console.error(`FAIL - the test did not finish within ${kWatchdogMs / 1000} s`);
  await cleanUp();
  process.exit(1);
}, kWatchdogMs);

main().then(
  () => {
    clearTimeout(watchdog);
    if (failures.length) console.error(`${failures.length} check(s) failed: ${failures.join('; ')}`);
    process.exitCode = failures.length ? 1 : 0;
  },
  (error) => {
    clearTimeout(watchdog);
    console.error(`FAIL - ${error.stack || error}`);
    process.exitCode = 1;
  });
