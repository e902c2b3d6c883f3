#!/usr/bin/env node
// The show's web page in Debian's Chromium, driven by playwright-core and
// served from 127.0.0.1, as a visitor meets it:
//   - the first visit: what it downloads, the files and their types;
//   - the picture: a 320x200 canvas in the largest 4:3 box that leaves the
//     hint and the controls room in a black border, at desktop and phone sizes;
//   - newyear-render's frames (read back from the canvas and mapped to palette
//     indices) at 18.2 per second, also after two seconds frozen;
//   - keys: lone modifiers, F11 and Ctrl/Meta combinations leave the show
//     running, a letter ends it; the end line and "Show again", which starts
//     the show anew, with newyear-render's frames from frame 1;
//   - fullscreen by double-click and by its control, Escape leaving it;
//   - on a phone (touch, 390x844, Russian): a tap does nothing, a double tap
//     gives fullscreen, a long press and the end control end the show;
//   - the hint in the visitor's language, in the border, gone after a while;
//   - the year: with no ?year= the coming New Year's by the visitor's date
//     (injected), also ?year=next; ?year=YYYY: newyear-render --year's frames,
//     also after "Show again"; a parameter that is no year (or an ?at= that is no
//     time of day, HH:MM[:SS]) is refused with a
//     line and no show; the year control restarts the show with that year's
//     frames from frame 1 and puts the year's page in the address, keeping
//     the address's other parameters;
//   - Share without the share sheet copies the year's link; Save video gives
//     one show cycle at the show's rate that looks like newyear-render
//     --video's (ffprobe, ffmpeg's SSIM), named for the year;
//   - the years' pages: their titles and link previews, that year's picture;
//   - the greeting at the end, with Show again, Share and Save video; on an
//     upright phone a note to turn it;
//   - metadata: languages, favicon, description, link preview tags and image,
//     the manifest as Chromium parses it, with its icons;
//   - offline: with the network gone and the server stopped, a reload shows
//     the show; a new build of the site replaces the offline cache;
//   - no console errors, page errors or failed requests anywhere.
//
// Settings (environment):
//   NEWYEAR_WEB_SITE    the built folder (scripts/web-build's BUILD_DIR/site) (required)
//   NEWYEAR_WEB_SOURCE  src/backends/web, for a second build of the folder (required)
//   NEWYEAR_CMAKE       cmake, which runs that build's Site.cmake (default: cmake on PATH)
//   NEWYEAR_RENDER      the newyear-render program (required)
//   NEWYEAR_MAKE_ICONS  the newyear-make-icons program, which drew the years' previews (required)
//   NEWYEAR_FFMPEG      ffmpeg and ffprobe's folder prefix (default: on PATH)
//   NEWYEAR_CHROMIUM    Chromium's executable (default: /usr/lib/chromium/chromium, then chromium on PATH)
'use strict';

const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { check, closeBrowserAndServer, launchChromium, run } = require('./browser-runner');
const { startServer } = require(path.join(__dirname, '..', '..', '..', 'scripts', 'web-serve'));

const kWidth = 320;
const kHeight = 200;
const kFrameBytes = kWidth * kHeight;
const kNativeFrames = 1000;  // 55 s of the show, more than any one show the test watches
const kYearFrames = 300;  // for the pages of other years, watched for a few seconds
const kTicksPerSecond = 1193182 / 65536;
const kFirstVisitLimit = 260000;  // bytes
const kWatchdogMs = 400000;
// The desktop visitor's date: New Year's Eve 1999, so the page greets 2000, the show as defined.
const kEve1999 = new Date(1999, 11, 31, 20, 0);
const kMinimumSsim = 0.98;
const kShowCycle = 235;  // frames up to the show reset, a saved video's length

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
// `waitForLit`, it first waits (polling every animation frame) until the
// canvas is not all black.
async function readCanvas(page, colours, { waitForLit = false } = {}) {
  return page.evaluate(async ({ pairs, waitForLit }) => {
    const byColour = new Map(pairs);
    const canvas = document.getElementById('screen');
    // Copied 1:1 to a canvas of the test's own, so that reading back leaves the page's canvas as it is.
    const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d', { willReadFrequently: true });
    let at;
    let pixels;
    for (;;) {
      copy.drawImage(canvas, 0, 0);
      at = performance.now();
      pixels = copy.getImageData(0, 0, canvas.width, canvas.height).data;
      if (!waitForLit || pixels.some((v, i) => i % 4 !== 3 && v !== 0)) break;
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
  }, { pairs: colours, waitForLit });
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
  // never takes the size is left to the checks below after 5 s.
  await page.evaluate(({ width, height }) => new Promise((resolve) => {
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
    }, 5000);
  }), viewport);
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

async function waitForShow(page, state, timeout = 3000) {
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
  check(`${label}: each moment shows a frame of newyear-render`, moments.every((m) => m.frame !== undefined),
    moments.map((m) => `frame ${m.frame} at ${(m.at / 1000).toFixed(2)} s`).join(', '));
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

// A show started by "Show again": the first frame on the canvas is frame 1
// of newyear-render (or the next, if reading back came late), and later ones
// are counted from it.
async function checkShownAgain(page, colours, native, label) {
  const first = await readCanvas(page, colours, { waitForLit: true });
  const firstFrame = native.get(first.hash);
  check(`${label}: the show starts anew with newyear-render's frame 1`,
    firstFrame !== undefined && firstFrame <= 2, `first frame on the canvas: ${firstFrame}`);
  const later = await sampleFrames(page, colours, native, [1000, 1500], `${label}, after the restart`);
  const counted = later.filter((m) => m.frame !== undefined).map((m) => {
    const expected = firstFrame + (m.at - first.at) / 1000 * kTicksPerSecond;
    return { frame: m.frame, expected };
  });
  check(`${label}: frames after the restart are newyear-render's counted from the restart`,
    counted.length === later.length && counted.every((c) => Math.abs(c.frame - c.expected) <= 2),
    counted.map((c) => `frame ${c.frame}, expected ${c.expected.toFixed(1)}`).join('; '));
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

async function checkMetadata(page, cdp) {
  const meta = await page.evaluate(() => {
    const content = (selector) => {
      const element = document.querySelector(selector);
      return element ? element.getAttribute('content') : null;
    };
    const icon = document.querySelector('link[rel=icon][sizes="32x32"]');
    return {
      lang: document.documentElement.lang,
      title: document.title,
      description: content('meta[name=description]'),
      ogTitle: content('meta[property="og:title"]'),
      ogDescription: content('meta[property="og:description"]'),
      ogImage: content('meta[property="og:image"]'),
      ogImageWidth: content('meta[property="og:image:width"]'),
      ogImageHeight: content('meta[property="og:image:height"]'),
      twitterCard: content('meta[name="twitter:card"]'),
      twitterImage: content('meta[name="twitter:image"]'),
      icon: icon ? icon.href : null,
      manifest: document.querySelector('link[rel=manifest]').href,
    };
  });
  check('the page is in Russian, with the greeting as its title', meta.lang === 'ru' && meta.title === 'С новым годом!',
    `lang ${meta.lang}, title ${meta.title}`);
  check('the page has a description and link preview tags',
    [meta.description, meta.ogTitle, meta.ogDescription].every((text) => text && /[а-я]/.test(text)) &&
    meta.twitterCard === 'summary_large_image' && meta.ogImage && meta.twitterImage === meta.ogImage,
    JSON.stringify(meta));
  const previewUrl = new URL(meta.ogImage, page.url()).href;
  const preview = await imageSize(page, previewUrl);
  check('the preview image exists, a PNG of the size its tags give',
    preview.type === 'image/png' && preview.width === Number(meta.ogImageWidth) &&
    preview.height === Number(meta.ogImageHeight), `${previewUrl}: ${JSON.stringify(preview)}`);
  const favicon = meta.icon ? await imageSize(page, meta.icon) : { error: 'no icon link' };
  check('the favicon is a 32x32 PNG', favicon.width === 32 && favicon.height === 32 && favicon.type === 'image/png',
    JSON.stringify(favicon));

  const { url, errors, data } = await cdp.send('Page.getAppManifest');
  const manifest = data ? JSON.parse(data) : {};
  check('Chromium reads the manifest without errors',
    url === meta.manifest && errors.length === 0 && data !== undefined, `${url}: ${JSON.stringify(errors)}`);
  check('the manifest names the show, fullscreen on black',
    manifest.name && manifest.short_name && manifest.display === 'fullscreen' &&
    manifest.background_color === '#000000', JSON.stringify(manifest));
  const icons = [];
  for (const icon of manifest.icons || []) {
    const size = await imageSize(page, new URL(icon.src, url).href);
    icons.push({ sizes: icon.sizes, ...size });
  }
  check('the manifest\'s icons are 192 and 512 px PNGs of the sizes it gives',
    ['192x192', '512x512'].every((sizes) => icons.some((i) => i.sizes === sizes && `${i.width}x${i.height}` === sizes &&
      i.type === 'image/png')), JSON.stringify(icons));
}

// A second build of the site: the same files with another page, its worker
// written by the build's Site.cmake. Returns the folder.
function buildAnotherSite(site, source, cmake) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'newyear-site-'));
  const sources = path.join(dir, 'source');
  fs.cpSync(site, path.join(dir, 'site'), { recursive: true });
  fs.cpSync(source, sources, { recursive: true });
  const index = path.join(sources, 'index.html');
  const marked = fs.readFileSync(index, 'utf8').replace('</head>', '<meta name="build" content="another">\n</head>');
  fs.writeFileSync(index, marked);
  childProcess.execFileSync(cmake, [`-DSOURCE_DIR=${sources}`, `-DSITE_DIR=${path.join(dir, 'site')}`, '-DIMAGES=',
    '-P', path.join(sources, 'Site.cmake')], { stdio: 'inherit' });
  return dir;
}

// With no year in the address the page greets the coming New Year's by the
// visitor's date, as ?year=next does: the year of the coming 1 January, the
// year just begun until 14 January.
async function checkComingYear(browser, url, colours, { native2027, native2028 }, problems) {
  for (const [date, query, year, frames] of [
    [new Date(2026, 11, 31, 20, 0), '', 2027, native2027],
    [new Date(2026, 11, 31, 20, 0), '?year=next', 2027, native2027],
    [new Date(2027, 0, 10, 12, 0), '', 2027, native2027],
    [new Date(2027, 0, 20, 12, 0), '', 2028, native2028]]) {
    const label = `on ${date.toDateString()} ${query || 'the page'}`;
    const dated = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
    await dated.clock.setFixedTime(date);
    watchProblems(dated, problems, label);
    const page = await dated.newPage();
    await page.goto(url + query);
    await readCanvas(page, colours, { waitForLit: true });
    await page.waitForTimeout(2500);
    const shot = await readCanvas(page, colours);
    const frame = frames.get(shot.hash);
    const state = await pageState(page);
    check(`${label} greets ${year}: newyear-render --year ${year}'s frames, past frame 22`,
      frame !== undefined && frame > 22 && state.year === String(year), `frame ${frame}, year control ${state.year}`);
    await dated.close();
  }
}

function runTool(program, args) {
  return childProcess.execFileSync(program, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'],
    maxBuffer: 64 * 1024 * 1024 });
}

// The video a visitor saved: one show cycle of frames at the show's rate,
// each from its tick, and newyear-render --video's pictures (SSIM).
function checkVideoFile(file, year, render, dir) {
  const probe = JSON.parse(runTool('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v:0', '-show_entries',
    'stream=codec_name,width,height,r_frame_rate,time_base,nb_read_frames', '-of', 'json', file])).streams[0] || {};
  check(`the saved video of ${year} is 1280x960 H.264, ${kShowCycle} frames at 596591/32768 per second`,
    probe.codec_name === 'h264' && probe.width === 1280 && probe.height === 960 &&
    probe.r_frame_rate === '596591/32768' && Number(probe.nb_read_frames) === kShowCycle, JSON.stringify(probe));
  // In the file's time base of 1/596591 s frame n + 1 starts at n ticks of 32768 units.
  const starts = JSON.parse(runTool('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
    'frame=best_effort_timestamp', '-of', 'json', file])).frames.map((f) => Number(f.best_effort_timestamp));
  const off = starts.findIndex((t, n) => t !== n * 32768);
  check('each frame of the saved video starts exactly at its tick',
    probe.time_base === '1/596591' && starts.length === kShowCycle && off < 0,
    `${starts.length} frames${off < 0 ? '' : `, frame ${off + 1} at ${starts[off]}`}`);
  const reference = path.join(dir, `reference-${year}.mp4`);
  runTool(render, ['--year', String(year), '--video', reference]);
  const ssim = childProcess.spawnSync('ffmpeg', ['-v', 'info', '-nostats', '-i', file, '-i', reference,
    '-lavfi', 'ssim', '-f', 'null', '-'], { encoding: 'utf8' });
  const all = /SSIM .*All:([0-9.]+)/.exec(ssim.stderr);
  check(`the saved video looks like newyear-render --year ${year} --video's (SSIM at least ${kMinimumSsim})`,
    all !== null && Number(all[1]) >= kMinimumSsim, all ? `SSIM ${all[1]}` : ssim.stderr.slice(-300));
}

// New Year's Eve 2026 at a desktop: the year control, Share (no share sheet
// here: the link is copied), Save video and its cancelling, a year's page and
// its link preview.
async function checkSending(browser, url, colours, native2030, render, makeIcons, problems) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'newyear-sending-'));
  const eve = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US',
    acceptDownloads: true });
  try {
    await eve.clock.setFixedTime(new Date(2026, 11, 31, 20, 0));
    await eve.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
    watchProblems(eve, problems, 'New Year\'s Eve');
    const page = await eve.newPage();
    await page.goto(`${url}?year=2027&from=family`);
    await readCanvas(page, colours, { waitForLit: true });
    const options = await page.$$eval('#year option', (all) => all.map((o) => [o.value, o.textContent]));
    check('the year control offers the years with pages, 2000 as the original, the year shown chosen',
      options.some(([v, t]) => v === '2000' && /original/.test(t)) && options.some(([v]) => v === '2036') &&
      (await pageState(page)).year === '2027', JSON.stringify(options));

    await page.waitForTimeout(1500);
    await page.selectOption('#year', '2030');
    await checkShownAgain(page, colours, native2030, 'choosing 2030');
    const address = await page.evaluate(() => location.href);
    check('choosing 2030 puts its page in the address, keeping the other parameters',
      address === `${url}2030/?from=family`, address);
    const chosen = await pageState(page);
    check('the year control is in the border, not on the picture',
      chosen.yearBox.shown && !overlaps(chosen.yearBox, chosen.canvas) && inside(chosen.yearBox, chosen.viewport),
      JSON.stringify(chosen.yearBox));

    await page.click('#share');
    await page.waitForFunction(() => !document.getElementById('note').hidden).catch(() => {});
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    const note = await page.locator('#note').textContent();
    check('Share, where there is no share sheet, copies the year\'s link and says so',
      copied === `${url}2030/` && /copied/i.test(note), `${JSON.stringify(copied)}, ${JSON.stringify(note)}`);

    // Cancelled at once, no file comes.
    let cancelledFile = null;
    const onDownload = (d) => { cancelledFile = d.suggestedFilename(); };
    page.on('download', onDownload);
    await page.click('#save');
    await page.click('#video-cancel');
    await page.waitForTimeout(2500);
    page.off('download', onDownload);
    check('a cancelled video gives no file and leaves the border', cancelledFile === null &&
      await page.locator('#video').isHidden(), `file ${cancelledFile}`);

    const started = Date.now();
    const downloading = page.waitForEvent('download', { timeout: 60000 });
    await page.click('#save');
    const progress = await page.waitForFunction(() => !document.getElementById('video').hidden &&
      document.getElementById('video-progress').value > 0, null, { timeout: 20000 }).then(() => true, () => false);
    const download = await downloading;
    const seconds = (Date.now() - started) / 1000;
    const file = path.join(dir, download.suggestedFilename());
    await download.saveAs(file);
    check('Save video shows its progress and gives s-novym-2030-godom.mp4, faster than the show runs',
      progress && download.suggestedFilename() === 's-novym-2030-godom.mp4' &&
      seconds < kShowCycle / kTicksPerSecond, `${download.suggestedFilename()} in ${seconds.toFixed(1)} s`);
    const going = await readCanvas(page, colours);
    check('the show goes on while the video is made', native2030.has(going.hash) &&
      (await pageState(page)).show === 'running', `frame ${native2030.get(going.hash)}`);
    checkVideoFile(file, 2030, render, dir);

    // Without WebCodecs the same frames are recorded from a canvas in real time.
    const plain = await eve.newPage();
    await plain.addInitScript(() => { delete window.VideoEncoder; });
    await plain.goto(`${url}2030/`);
    await readCanvas(plain, colours, { waitForLit: true });
    const recording = plain.waitForEvent('download', { timeout: 60000 });
    await plain.click('#save');
    const recorded = await recording;
    const recordedFile = path.join(dir, `recorded-${recorded.suggestedFilename()}`);
    await recorded.saveAs(recordedFile);
    const recordedProbe = JSON.parse(runTool('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v:0',
      '-show_entries', 'stream=width,height,nb_read_frames:format=duration', '-of', 'json', recordedFile]));
    const recordedStream = recordedProbe.streams[0] || {};
    const cycleSeconds = kShowCycle / kTicksPerSecond;
    check('without WebCodecs Save video records one show cycle in real time, 1280x960',
      /^s-novym-2030-godom\.(mp4|webm)$/.test(recorded.suggestedFilename()) && recordedStream.width === 1280 &&
      recordedStream.height === 960 && Math.abs(Number(recordedStream.nb_read_frames) - kShowCycle) <= 5 &&
      // Real time, or later where the machine is busy: a frame is recorded when it is drawn.
      Number(recordedProbe.format.duration) > cycleSeconds - 0.5 && Number(recordedProbe.format.duration) < 2 * cycleSeconds,
      `${recorded.suggestedFilename()}: ${JSON.stringify(recordedProbe)}`);
    await plain.close();

    await page.keyboard.press('x');
    await waitForShow(page, 'ended', 2000);
    const end = await pageState(page);
    check('the greeting at the end names the chosen year', end.endedText === 'Happy New Year 2030!', end.endedText);

    // The year's page: its own title and link preview, the year's picture; the same show of its year.
    const yearPage = await eve.newPage();
    await yearPage.goto(`${url}2030/`);
    const meta = await yearPage.evaluate(() => {
      const content = (selector) => document.querySelector(selector).getAttribute('content');
      return { title: document.title, ogTitle: content('meta[property="og:title"]'),
        description: content('meta[name=description]'), ogImage: content('meta[property="og:image"]'),
        twitterImage: content('meta[name="twitter:image"]') };
    });
    const image = new URL(meta.ogImage, yearPage.url()).href;
    const served = Buffer.from(await (await fetch(image)).arrayBuffer());
    runTool(makeIcons, ['--previews', dir, '2030', '2000']);
    const drawn = fs.readFileSync(path.join(dir, '2030', 'preview.png'));
    check('the page of 2030 has its greeting as title and its picture as link preview',
      meta.title === 'С Новым 2030 годом!' && meta.ogTitle === meta.title && /2030/.test(meta.description) &&
      meta.twitterImage === meta.ogImage && image === `${url}2030/preview.png` && served.equals(drawn) &&
      !served.equals(fs.readFileSync(path.join(dir, '2000', 'preview.png'))), `${JSON.stringify(meta)}, ${image}`);
    await readCanvas(yearPage, colours, { waitForLit: true });
    await yearPage.waitForTimeout(2500);
    const yearFrame = native2030.get((await readCanvas(yearPage, colours)).hash);
    check('the page of 2030 shows newyear-render --year 2030\'s frames', yearFrame !== undefined && yearFrame > 22,
      `frame ${yearFrame}`);
  } finally {
    await eve.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

async function main() {
  const site = requiredSetting('NEWYEAR_WEB_SITE');
  const source = requiredSetting('NEWYEAR_WEB_SOURCE');
  const render = requiredSetting('NEWYEAR_RENDER');
  const makeIcons = requiredSetting('NEWYEAR_MAKE_ICONS');
  const cmake = process.env.NEWYEAR_CMAKE || 'cmake';
  const { byColour, canonical } = canonicalIndices(showPalette());
  const colours = Array.from(byColour.entries());

  const nativeStart = Date.now();
  const native = await renderNativeFrames(render, kNativeFrames, canonical);
  const native2027 = await renderNativeFrames(render, kYearFrames, canonical, ['--year', '2027']);
  const native2028 = await renderNativeFrames(render, kYearFrames, canonical, ['--year', '2028']);
  const native2030 = await renderNativeFrames(render, kYearFrames, canonical, ['--year', '2030']);
  console.log(`newyear-render: ${kNativeFrames} frames in ${Date.now() - nativeStart} ms`);

  try {
    const served = [];
    server = await startServer(site, 0, '127.0.0.1', { onResponse: (r) => served.push(r) });
    const port = server.address().port;
    const url = `http://127.0.0.1:${port}/`;
    browser = await launchChromium();
    const problems = [];

    // The desktop visitor, in English, on New Year's Eve 1999.
    const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
    await context.clock.setFixedTime(kEve1999);
    watchProblems(context, problems, 'desktop');
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    const types = new Map();
    page.on('response', (r) => types.set(path.basename(new URL(r.url()).pathname) || 'index.html',
      r.headers()['content-type']));

    // Load time: from navigation to the first frame on the canvas (frame 1 has stars).
    const loadStart = Date.now();
    await page.goto(url);
    const firstShot = await readCanvas(page, colours, { waitForLit: true });
    console.log(`load time: ${Date.now() - loadStart} ms to the first frame`);
    check('the page loads index.html, page.js, newyear.js and newyear.wasm (as application/wasm)',
      ['index.html', 'page.js', 'newyear.js'].every((f) => types.has(f)) &&
      types.get('newyear.wasm') === 'application/wasm', JSON.stringify(Object.fromEntries(types)));
    check('the first frame on the canvas is newyear-render\'s frame 1 (or 2)', native.get(firstShot.hash) <= 2,
      `frame ${native.get(firstShot.hash)}`);

    const opening = await pageState(page);
    check('at first the hint shows, in English for an English browser',
      opening.hint.shown && /any key ends the show/i.test(opening.hintText) && opening.hintLang === 'en',
      JSON.stringify(opening.hintText));

    // The first visit: the page, and the worker caching its files, until the worker is ready.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForTimeout(1000);
    const firstVisit = served.slice();
    const bytes = firstVisit.reduce((sum, r) => sum + r.bytes, 0);
    const byFile = new Map();
    for (const r of firstVisit) byFile.set(r.path, (byFile.get(r.path) || 0) + r.bytes);
    console.log(`first visit: ${bytes} bytes in ${firstVisit.length} responses (` +
      `${Array.from(byFile, ([file, n]) => `${file} ${n}`).join(', ')})`);
    check(`a first visit downloads at most ${kFirstVisitLimit} bytes`, bytes <= kFirstVisitLimit, `${bytes} bytes`);
    check('the worker takes over the page', await page.evaluate(() => navigator.serviceWorker.controller !== null));

    for (const [viewport, fills] of [[{ width: 1280, height: 960 }, false], [{ width: 1000, height: 600 }, false],
      [{ width: 640, height: 900 }, true], [{ width: 1920, height: 1080 }, true], [{ width: 844, height: 390 }, true]]) {
      await checkLayout(page, viewport, { fills });
    }
    await page.setViewportSize({ width: 1280, height: 960 });

    // The show at 18.2 frames a second, across the first show cycle's reset (frame 235).
    const moments = await sampleFrames(page, colours, native, [500, 3000, 10000], 'the show');
    check('the last moment is past the first show cycle', moments[2].frame > 235, `frame ${moments[2].frame}`);
    const hintLater = await pageState(page);
    check('a few seconds in, the hint has gone', !hintLater.hint.shown && hintLater.show === 'running');

    // Keys the browser and the system keep, and lone modifiers, leave the show running.
    const keptKeys = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock', 'ScrollLock', 'F11',
      'Control+Equal', 'Control+Minus', 'Control+c', 'Control+Shift+KeyV', 'Meta+c', 'Meta+Equal'];
    for (const key of keptKeys) await page.keyboard.press(key);
    await page.waitForTimeout(400);
    const afterKept = native.get((await readCanvas(page, colours)).hash);
    check(`after ${keptKeys.join(', ')} the show goes on`,
      afterKept > moments[2].frame && (await pageState(page)).show === 'running', `frame ${afterKept}`);

    // Fullscreen: a double-click, then Escape, then the control twice; the show goes on throughout.
    await page.dblclick('#screen');
    await page.waitForFunction(() => document.fullscreenElement !== null).catch(() => {});
    const full = await pageState(page);
    check('a double-click puts the picture in fullscreen, black around it, the show going on',
      full.fullscreen === 'stage' && full.show === 'running' &&
      Math.abs(full.canvas.width * 3 - full.canvas.height * 4) <= 3, JSON.stringify(full.fullscreen));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.fullscreenElement === null).catch(() => {});
    await page.waitForTimeout(300);
    const left = await pageState(page);
    const afterEscape = native.get((await readCanvas(page, colours)).hash);
    check('Escape leaves fullscreen and the show goes on',
      left.fullscreen === null && left.show === 'running' && afterEscape > afterKept, `frame ${afterEscape}`);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null).catch(() => {});
    const byControl = (await pageState(page)).fullscreen;
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null).catch(() => {});
    const byControlAgain = await pageState(page);
    check('the fullscreen control enters and leaves fullscreen, the show going on',
      byControl === 'stage' && byControlAgain.fullscreen === null && byControlAgain.show === 'running');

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

    // A letter: the loop stops, the canvas goes black, the end line and "Show again" show.
    await page.keyboard.press('x');
    const endedByKey = await waitForShow(page, 'ended', 2000);
    const end = await pageState(page);
    check('after a letter the show ends: the greeting in English, "Show again", Share and Save video, no end control',
      endedByKey && end.endedShown && end.endedText === 'Happy New Year 2000!' && end.endedLang === 'en' &&
      end.again === 'Show again' && end.endActions.join() === 'Show again,Share,Save video' && !end.endControlShown,
      JSON.stringify([end.endedText, end.endActions]));
    const ended = await readCanvas(page, colours);
    await page.waitForTimeout(500);
    const later = await readCanvas(page, colours);
    check('after the end the canvas is black and stays black',
      [ended, later].every((shot) => shot.unknown === 0 && shot.lit === 0), `${ended.lit}, ${later.lit} lit pixels`);
    await page.keyboard.press('y');
    check('keys after the end do not start the show', (await pageState(page)).show === 'ended');

    await page.click('#again');
    check('"Show again" starts the show', await waitForShow(page, 'running', 2000));
    await checkShownAgain(page, colours, native, 'desktop');
    const again = await pageState(page);
    check('"Show again" shows the hint again and hides the end line',
      again.hint.shown && !again.endedShown && again.endControlShown);
    await page.click('#end');
    check('the end control ends the show', await waitForShow(page, 'ended', 2000));

    await checkMetadata(page, cdp);

    // A phone, in Russian: touch only, 390x844.
    const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
      locale: 'ru-RU' });
    await phone.clock.setFixedTime(kEve1999);
    watchProblems(phone, problems, 'phone');
    const touch = await phone.newPage();
    touch.setDefaultTimeout(10000);
    await touch.goto(url);
    await readCanvas(touch, colours, { waitForLit: true });
    const phoneState = await pageState(touch);
    check('on a phone in Russian the hint says to press and hold, in Russian',
      phoneState.hint.shown && /удерживайте/.test(phoneState.hintText) && phoneState.hintLang === 'ru',
      JSON.stringify(phoneState.hintText));
    check('on a phone the page is as tall as the visible window',
      Math.abs(phoneState.stage.height - phoneState.viewport.height) <= 1,
      `${phoneState.stage.height} of ${phoneState.viewport.height}`);
    check('on an upright phone a note in the border says to turn it, in Russian',
      phoneState.turnShown && phoneState.turn.shown && !overlaps(phoneState.turn, phoneState.canvas) &&
      inside(phoneState.turn, phoneState.viewport) &&
      /Поверните телефон/.test(await touch.locator('#turn').textContent()), JSON.stringify(phoneState.turn));
    check('on a phone the year control is in the border, not on the picture',
      phoneState.yearBox.shown && !overlaps(phoneState.yearBox, phoneState.canvas) &&
      inside(phoneState.yearBox, phoneState.viewport), JSON.stringify(phoneState.yearBox));
    await checkLayout(touch, { width: 844, height: 390 }, { fills: true });
    check('held sideways, the note to turn the phone goes', !(await pageState(touch)).turnShown);
    await checkLayout(touch, { width: 390, height: 844 }, { fills: true });
    const centre = { x: phoneState.canvas.x + phoneState.canvas.width / 2, y: phoneState.canvas.y + phoneState.canvas.height / 2 };
    await touch.touchscreen.tap(centre.x, centre.y);
    await touch.waitForTimeout(1000);
    const afterTap = await pageState(touch);
    check('a single tap does not end the show', afterTap.show === 'running' && afterTap.fullscreen === null,
      JSON.stringify({ show: afterTap.show, fullscreen: afterTap.fullscreen }));
    await touch.touchscreen.tap(centre.x, centre.y);
    await touch.touchscreen.tap(centre.x, centre.y);
    await touch.waitForFunction(() => document.fullscreenElement !== null).catch(() => {});
    check('a double tap puts the picture in fullscreen', (await pageState(touch)).fullscreen === 'stage');
    await touch.touchscreen.tap(centre.x, centre.y);
    await touch.touchscreen.tap(centre.x, centre.y);
    await touch.waitForFunction(() => document.fullscreenElement === null).catch(() => {});
    check('another double tap leaves it, the show going on',
      (await pageState(touch)).fullscreen === null && (await pageState(touch)).show === 'running');
    const touchCdp = await phone.newCDPSession(touch);
    await touchPress(touchCdp, touch, centre.x, centre.y, 300);
    await touch.waitForTimeout(700);
    check('a short press does not end the show', (await pageState(touch)).show === 'running');
    await touchPress(touchCdp, touch, centre.x, centre.y, 1000);
    const endedByPress = await waitForShow(touch, 'ended', 2000);
    const phoneEnd = await pageState(touch);
    check('a long press ends the show, with the greeting and its controls in Russian',
      endedByPress && phoneEnd.endedShown && phoneEnd.endedText === 'С Новым 2000 годом!' && phoneEnd.endedLang === 'ru' &&
      phoneEnd.endActions.join() === 'Показать ещё раз,Поделиться,Сохранить видео' && !/mono/.test(phoneEnd.endedFont),
      JSON.stringify([phoneEnd.endedText, phoneEnd.endActions, phoneEnd.endedFont]));
    await touch.tap('#again');
    check('a tap on "Show again" starts the show', await waitForShow(touch, 'running', 2000));
    await checkShownAgain(touch, colours, native, 'phone');
    await touch.tap('#end');
    check('a tap on the end control ends the show', await waitForShow(touch, 'ended', 2000));
    await phone.close();

    // Other years, each on a fresh page: ?year=2027 shows newyear-render --year 2027's frames, which
    // differ from the default show's from frame 23 on; ?year=2000 is the default show.
    for (const [query, frames, other] of [['?year=2027', native2027, native], ['?year=2000', native, null]]) {
      const yearPage = await context.newPage();
      await yearPage.goto(url + query);
      await yearPage.waitForTimeout(3000);
      const shot = await readCanvas(yearPage, colours);
      const frame = frames.get(shot.hash);
      check(`${query} shows a frame of newyear-render --year ${query.slice(6)}, past frame 22`,
        frame !== undefined && frame > 22 && (other === null || !other.has(shot.hash)), `frame ${frame}`);
      if (other !== null) {
        // "Show again" shows the same year's show from frame 1.
        await yearPage.keyboard.press('x');
        await waitForShow(yearPage, 'ended', 2000);
        await yearPage.click('#again');
        await checkShownAgain(yearPage, colours, frames, query);
      }
      await yearPage.close();
    }
    // A parameter that is not four digits from 1000 to 9999, or no time of day as --at takes it: the line
    // saying so, and no show.
    const notAYear = /four digits from 1000 to 9999/;
    const notATime = /hours and minutes/;
    for (const [query, says] of [['?year=27', notAYear], ['?year=0999', notAYear], ['?year=20271', notAYear],
      ['?year=', notAYear], ['?year=2o27', notAYear], ['?at=24:00', notATime], ['?at=', notATime],
      ['?at=0:00', notATime], ['?at=12:00:60', notATime], ['?at=2027-01-01T00:00', notATime],
      ['?at=00:00:00:00:00:00', notATime]]) {
      const refusedPage = await context.newPage();
      await refusedPage.goto(url + query);
      await refusedPage.locator('#refused').waitFor({ state: 'visible', timeout: 5000 }).catch(() => {});
      const text = await refusedPage.locator('#refused').isVisible()
        ? (await refusedPage.locator('#refused').textContent()).trim() : '';
      await refusedPage.waitForTimeout(300);
      const shot = await readCanvas(refusedPage, colours);
      const refused = await pageState(refusedPage);
      check(`${query} is refused with one line and no show`,
        says.test(text) && shot.lit === 0 && !refused.hint.shown && !refused.endControlShown,
        `${JSON.stringify(text)}, ${shot.lit} lit pixels`);
      await refusedPage.close();
    }
    // A time of day with its seconds, as --at takes it: the show runs.
    const atPage = await context.newPage();
    await atPage.goto(`${url}?at=00:00:30`);
    const atShot = await readCanvas(atPage, colours, { waitForLit: true });
    check('?at=00:00:30 is taken and the show runs', atShot.lit > 0 && (await pageState(atPage)).show === 'running' &&
      !(await atPage.locator('#refused').isVisible()), `${atShot.lit} lit pixels`);
    await atPage.close();

    await checkComingYear(browser, url, colours, { native2027, native2028 }, problems);
    await checkSending(browser, url, colours, native2030, render, makeIcons, problems);

    // Offline: the network gone and the server stopped, a reload shows the show from the worker's cache.
    await context.setOffline(true);
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    server = undefined;
    await page.reload();
    const offline = await readCanvas(page, colours, { waitForLit: true });
    check('offline, a reload shows the show again', native.get(offline.hash) <= 2 &&
      (await pageState(page)).show === 'running', `frame ${native.get(offline.hash)}`);
    await sampleFrames(page, colours, native, [1000], 'offline');

    // A new build on the same server: the next visit finds the new worker, which caches the new
    // files and removes the old cache; the visit after shows the new page, offline too.
    const oldCaches = await cacheNames(page);
    another = buildAnotherSite(site, source, cmake);
    server = await startServer(path.join(another, 'site'), port);
    await context.setOffline(false);
    await page.reload();
    let replaced = null;
    for (const deadline = Date.now() + 10000; replaced === null && Date.now() < deadline;) {
      await page.waitForTimeout(200);
      const names = await cacheNames(page);
      if (names.length === 1 && !oldCaches.includes(names[0])) replaced = names;
    }
    check('a new build replaces the offline cache', replaced !== null && oldCaches.length === 1,
      `before ${JSON.stringify(oldCaches)}, after ${JSON.stringify(replaced || await cacheNames(page))}`);
    await context.setOffline(true);
    await page.reload();
    await readCanvas(page, colours, { waitForLit: true });
    check('offline, the next visit shows the new build',
      await page.evaluate(() => document.querySelector('meta[name=build][content=another]') !== null));

    check('no console errors, page errors or failed requests', problems.length === 0, problems.join('; '));
  } finally {
    await cleanUp();
  }
}

// The browser, the server and the second build, for the clean-up on every way out.
let server;
let browser;
let another;
async function cleanUp() {
  const [closingBrowser, closingServer] = [browser, server];
  browser = undefined;
  server = undefined;
  await closeBrowserAndServer(closingBrowser, closingServer);
  if (another) {
    fs.rmSync(another, { recursive: true, force: true });
    another = undefined;
  }
}

run(main, cleanUp, kWatchdogMs);
