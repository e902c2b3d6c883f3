#!/usr/bin/env node
// newyear-render's videos in Debian's Chromium, driven by playwright-core and
// served from 127.0.0.1: a <video> element loads the MP4 and the WebM without
// a decode error, plays (currentTime advances), shows a 4:3 picture (also
// when the file records 5:6 pixels instead of enlarging rows), and frame 180,
// drawn from the element onto a canvas, shows the show's colours.
//
// Settings (environment):
//   NEWYEAR_RENDER     the newyear-render program (required)
//   NEWYEAR_CHROMIUM   Chromium's executable (default: /usr/lib/chromium/chromium, then chromium on PATH)
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { check, closeBrowserAndServer, launchChromium, run } = require(path.join(__dirname, '..', 'web', 'browser-runner'));

const kFrameBytes = 320 * 200;
const kTickSeconds = 32768 / 596591;
const kShotFrame = 180;  // the whole greeting on the sky, a comet passing
const kWatchdogMs = 180000;
const kTypes = { '.html': 'text/html; charset=utf-8', '.mp4': 'video/mp4', '.webm': 'video/webm' };

// The files, the picture they must give, and how close the colours must be
// (the same bounds as the renderer's own video tests, for one frame).
const kVideos = [
  { file: 'greeting.mp4', args: [], width: 1280, height: 960, litFloor: 0.70 },
  { file: 'greeting.webm', args: [], width: 1280, height: 960, litFloor: 0.50 },
  { file: 'bare.mp4', args: ['--no-aspect'], width: 1280, height: 800, litFloor: 0.70 },
];

function render(args, cwd) {
  const program = process.env.NEWYEAR_RENDER;
  if (!program) throw new Error('NEWYEAR_RENDER is not set');
  const result = childProcess.spawnSync(program, args, { cwd, encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`newyear-render ${args.join(' ')}: ${result.stderr}`);
}

// Files of `root` with byte ranges, as a web server gives video to a browser.
function serve(root) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
    const type = kTypes[path.extname(name)];
    let body;
    try {
      body = type && fs.readFileSync(path.join(root, name));
    } catch {
      body = undefined;
    }
    if (!body) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
      return;
    }
    const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range || '');
    if (!range) {
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length, 'Accept-Ranges': 'bytes' });
      response.end(body);
      return;
    }
    const start = range[1] === '' ? body.length - Number(range[2]) : Number(range[1]);
    const end = range[1] !== '' && range[2] !== '' ? Math.min(Number(range[2]), body.length - 1) : body.length - 1;
    response.writeHead(206, { 'Content-Type': type, 'Content-Length': end - start + 1, 'Accept-Ranges': 'bytes',
      'Content-Range': `bytes ${start}-${end}/${body.length}` });
    response.end(body.subarray(start, end + 1));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// The show's colours: black, then four 16-step ramps from index 100 (grey,
// yellow, red, green) at 6-bit levels 4 * step, shown as round(v * 255 / 63).
function showColours() {
  const colours = [[0, 0, 0, -1, 0]];  // r, g, b, ramp, step
  for (let ramp = 0; ramp < 4; ++ramp) {
    for (let step = 0; step < 16; ++step) {
      const v = Math.floor((4 * step * 255 + 31) / 63);
      colours[100 + 16 * ramp + step] = [[v, v, v], [v, v, 0], [v, 0, 0], [0, v, 0]][ramp].concat([ramp, step]);
    }
  }
  return colours;
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'newyear-video-page-'));
  try {
    render(['--from', String(kShotFrame), '--frames', '1', '--raw', 'shot.raw'], folder);
    for (const video of kVideos) render(['--video', video.file, ...video.args], folder);
    fs.writeFileSync(path.join(folder, 'index.html'),
      '<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head>' +
      '<body style="background:#000"><video id="video" muted playsinline></video></body></html>\n');
    const frame = Array.from(fs.readFileSync(path.join(folder, 'shot.raw')));

    server = await serve(folder);
    const url = `http://127.0.0.1:${server.address().port}/`;
    browser = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
    const page = await browser.newPage();
    page.setDefaultTimeout(20000);
    const problems = [];
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warning') problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await page.goto(url);

    for (const video of kVideos) {
      const seen = await page.evaluate(async ({ file, frame, colours, shotTime }) => {
        const element = document.getElementById('video');
        const once = (event) => new Promise((resolve, reject) => {
          element.addEventListener(event, resolve, { once: true });
          element.addEventListener('error', () => reject(new Error(element.error && element.error.message)),
            { once: true });
        });
        element.src = file;
        await once('loadedmetadata');
        const result = { width: element.videoWidth, height: element.videoHeight, duration: element.duration };
        await element.play();
        const started = element.currentTime;
        await new Promise((resolve) => setTimeout(resolve, 1500));
        result.advanced = element.currentTime - started;
        element.pause();
        // The middle of the frame's tick, then the picture as the element shows it.
        const seeked = once('seeked');
        element.currentTime = shotTime;
        await seeked;
        const canvas = new OffscreenCanvas(element.videoWidth, element.videoHeight);
        const context = canvas.getContext('2d', { willReadFrequently: true });
        context.drawImage(element, 0, 0, canvas.width, canvas.height);
        const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
        let exact = 0;
        let lit = 0;
        let litNear = 0;
        for (let y = 0; y < 200; ++y) {
          for (let x = 0; x < 320; ++x) {
            const sx = Math.floor((2 * x + 1) * canvas.width / 640);
            const sy = Math.floor((2 * y + 1) * canvas.height / 400);
            const p = 4 * (sy * canvas.width + sx);
            let nearest = 0;
            let best = Infinity;
            colours.forEach((c, index) => {
              if (!c) return;
              const d = (pixels[p] - c[0]) ** 2 + (pixels[p + 1] - c[1]) ** 2 + (pixels[p + 2] - c[2]) ** 2;
              if (d < best) {
                best = d;
                nearest = index;
              }
            });
            const want = colours[frame[y * 320 + x]];
            const got = colours[nearest];
            const same = want[0] === got[0] && want[1] === got[1] && want[2] === got[2];
            exact += same ? 1 : 0;
            if (want[4] === 0) continue;
            ++lit;
            const near = same || (want[4] <= 1 && got[4] <= 1) || (want[3] === got[3] && Math.abs(want[4] - got[4]) <= 1);
            litNear += near ? 1 : 0;
          }
        }
        result.exact = exact / 64000;
        result.litNear = litNear / lit;
        result.error = element.error ? element.error.message : null;
        return result;
      }, { file: video.file, frame, colours: showColours(), shotTime: (kShotFrame - 1 + 0.5) * kTickSeconds });

      check(`${video.file}: loads in <video> without an error`, seen.error === null, String(seen.error));
      check(`${video.file}: a 4:3 picture`, seen.width * 3 === seen.height * 4 && seen.width === 1280,
        `${seen.width}x${seen.height}`);
      check(`${video.file}: one show cycle long`, Math.abs(seen.duration - 235 * kTickSeconds) < 0.002,
        `${seen.duration} s`);
      check(`${video.file}: plays (currentTime advances)`, seen.advanced > 1.0, `${seen.advanced.toFixed(3)} s in 1.5 s`);
      check(`${video.file}: frame ${kShotFrame} in the show's colours`,
        seen.exact >= 0.93 && seen.litNear >= video.litFloor,
        `${(100 * seen.exact).toFixed(2)} % of pixels exact, ${(100 * seen.litNear).toFixed(2)} % of lit ones ` +
        'within a step');
    }
    check('no console errors or page errors', problems.length === 0, problems.join('; '));
  } finally {
    await cleanUp();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

let server;
let browser;
async function cleanUp() {
  const [closingBrowser, closingServer] = [browser, server];
  browser = undefined;
  server = undefined;
  await closeBrowserAndServer(closingBrowser, closingServer);
}

run(main, cleanUp, kWatchdogMs);
