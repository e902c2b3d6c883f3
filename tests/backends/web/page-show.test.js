#!/usr/bin/env node
// The show on the web page at a desktop, in English, on New Year's Eve 1999
// (so the page greets 2000, the show as defined):
//   - the first visit: what it downloads, the files and their types, the
//     worker taking over;
//   - newyear-render's frames (read back from the canvas and mapped to palette
//     indices) at 18.2 per second, across the first show cycle's reset, also
//     after two seconds frozen;
//   - the hint in the visitor's language, gone after a while;
//   - keys: lone modifiers, F11 and Ctrl/Meta combinations leave the show
//     running, a letter ends it; the end line and "Show again", which starts
//     the show anew, with newyear-render's frames from frame 1;
//   - fullscreen by double-click and by its control, Escape leaving it.
'use strict';

const {
  check, checkShownAgain, heldUp, pageState, readCanvas, runPageTest, sampleFrames, waitForShow, watchProblems, within,
} = require('./page-runner');

const kFirstVisitLimit = 260000;  // bytes
const kEve1999 = new Date(1999, 11, 31, 20, 0);

async function test({ browser, url, colours, native: { plain: native }, problems, served }) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
  await context.clock.setFixedTime(kEve1999);
  watchProblems(context, problems, 'desktop');
  const page = await context.newPage();
  page.setDefaultTimeout(within(10000));
  const types = new Map();
  page.on('response', (r) => types.set(new URL(r.url()).pathname.split('/').pop() || 'index.html',
    r.headers()['content-type']));

  // Load time: from navigation to the first frame on the canvas (frame 1 has stars).
  const loadStart = Date.now();
  await page.goto(url);
  const firstShot = await readCanvas(page, colours, { waitForLit: true });
  console.log(`load time: ${Date.now() - loadStart} ms to the first frame`);
  check('the page loads index.html, page.js, newyear.js and newyear.wasm (as application/wasm)',
    ['index.html', 'page.js', 'newyear.js'].every((f) => types.has(f)) &&
    types.get('newyear.wasm') === 'application/wasm', JSON.stringify(Object.fromEntries(types)));
  // (A page held up as it starts is read back only some frames later.)
  const heldAtFirst = await heldUp(page);
  check('the first frame on the canvas is newyear-render\'s frame 1 (or 2)',
    native.get(firstShot.hash) <= 2 || heldAtFirst !== '', `frame ${native.get(firstShot.hash)}${heldAtFirst}`);

  const opening = await pageState(page);
  check('at first the hint shows, in English for an English browser',
    opening.hint.shown && /any key ends the show/i.test(opening.hintText) && opening.hintLang === 'en',
    JSON.stringify(opening.hintText));

  // The first visit: the page, and the worker caching its files, until the worker is ready.
  await page.evaluate(() => navigator.serviceWorker.ready);
  const controlled = await page.waitForFunction(() => navigator.serviceWorker.controller !== null)
    .then(() => true, () => false);
  const firstVisit = served.slice();
  const bytes = firstVisit.reduce((sum, r) => sum + r.bytes, 0);
  const byFile = new Map();
  for (const r of firstVisit) byFile.set(r.path, (byFile.get(r.path) || 0) + r.bytes);
  console.log(`first visit: ${bytes} bytes in ${firstVisit.length} responses (` +
    `${Array.from(byFile, ([file, n]) => `${file} ${n}`).join(', ')})`);
  check(`a first visit downloads at most ${kFirstVisitLimit} bytes`, bytes <= kFirstVisitLimit, `${bytes} bytes`);
  check('the worker takes over the page', controlled);

  // The show at 18.2 frames a second, across the first show cycle's reset (frame 235).
  const moments = await sampleFrames(page, colours, native, [500, 3000, 10000], 'the show');
  let held = await heldUp(page);
  check('the last moment is past the first show cycle', moments[2].frame > 235 || held,
    `frame ${moments[2].frame}${held}`);
  const hintLater = await pageState(page);
  check('a few seconds in, the hint has gone', !hintLater.hint.shown && hintLater.show === 'running');

  // Keys the browser and the system keep, and lone modifiers, leave the show running.
  const keptKeys = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock', 'ScrollLock', 'F11',
    'Control+Equal', 'Control+Minus', 'Control+c', 'Control+Shift+KeyV', 'Meta+c', 'Meta+Equal'];
  for (const key of keptKeys) await page.keyboard.press(key);
  await page.waitForTimeout(400);
  const afterKept = native.get((await readCanvas(page, colours)).hash);
  held = await heldUp(page);
  check(`after ${keptKeys.join(', ')} the show goes on`,
    (afterKept > moments[2].frame || held) && (await pageState(page)).show === 'running', `frame ${afterKept}${held}`);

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
  held = await heldUp(page);
  check('Escape leaves fullscreen and the show goes on',
    left.fullscreen === null && left.show === 'running' && (afterEscape > afterKept || held),
    `frame ${afterEscape}${held}`);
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
  const endedByKey = await waitForShow(page, 'ended');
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
  check('"Show again" starts the show', await waitForShow(page, 'running'));
  await checkShownAgain(page, colours, native, 'desktop');
  const again = await pageState(page);
  check('"Show again" shows the hint again and hides the end line',
    again.hint.shown && !again.endedShown && again.endControlShown);
  await page.click('#end');
  check('the end control ends the show', await waitForShow(page, 'ended'));
  await context.close();
}

// 1000 frames: 55 s of the show, more than the test watches.
runPageTest(test, { frames: { plain: [1000, []] }, watchdogMs: 240000 });
