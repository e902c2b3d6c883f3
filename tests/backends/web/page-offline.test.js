#!/usr/bin/env node
// The web page offline: once a visit has let the worker cache the site, a
// reload with the network gone and the server stopped shows the show from
// the cache; a new build of the site on the same server replaces the offline
// cache at the next visit, and the visit after shows the new page, offline
// too.
//
// Settings (environment), besides page-runner.js's:
//   NEWYEAR_WEB_SOURCE  src/backends/web, for a second build of the folder (required)
//   NEWYEAR_CMAKE       cmake, which runs that build's Site.cmake (default: cmake on PATH)
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { check, pollUntil, readCanvas, requiredSetting, runPageTest, sampleFrames, watchProblems, within } =
  require('./page-runner');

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

async function cacheNames(page) {
  return page.evaluate(() => caches.keys());
}

async function test({ browser, url, site, colours, native: { plain: native }, problems, serve }) {
  const source = requiredSetting('NEWYEAR_WEB_SOURCE');
  const cmake = process.env.NEWYEAR_CMAKE || 'cmake';
  let another;
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
  try {
    await context.clock.setFixedTime(new Date(1999, 11, 31, 20, 0));
    watchProblems(context, problems, 'offline');
    const page = await context.newPage();
    page.setDefaultTimeout(within(10000));
    await page.goto(url);
    await readCanvas(page, colours, { waitForLit: true });
    await page.evaluate(() => navigator.serviceWorker.ready);
    const controlled = await pollUntil(async () => (await page.evaluate(() =>
      navigator.serviceWorker.controller !== null)) || undefined, 10000);
    check('the worker takes over the page', controlled === true);

    // Offline: the network gone and the server stopped, a reload shows the show from the worker's cache.
    await context.setOffline(true);
    await serve(null);
    await page.reload();
    const offline = await readCanvas(page, colours, { waitForLit: true });
    check('offline, a reload shows the show again', native.get(offline.hash) <= 2 &&
      await page.evaluate(() => document.documentElement.dataset.show === 'running'),
    `frame ${native.get(offline.hash)}`);
    await sampleFrames(page, colours, native, [1000], 'offline');

    // A new build on the same server: the next visit finds the new worker, which caches the new
    // files and removes the old cache; the visit after shows the new page, offline too.
    const oldCaches = await cacheNames(page);
    another = buildAnotherSite(site, source, cmake);
    await serve(path.join(another, 'site'));
    await context.setOffline(false);
    await page.reload();
    const replaced = await pollUntil(async () => {
      const names = await cacheNames(page);
      return names.length === 1 && !oldCaches.includes(names[0]) ? names : undefined;
    }, 10000);
    check('a new build replaces the offline cache', replaced !== undefined && oldCaches.length === 1,
      `before ${JSON.stringify(oldCaches)}, after ${JSON.stringify(replaced || await cacheNames(page))}`);
    await context.setOffline(true);
    await page.reload();
    await readCanvas(page, colours, { waitForLit: true });
    check('offline, the next visit shows the new build',
      await page.evaluate(() => document.querySelector('meta[name=build][content=another]') !== null));
  } finally {
    await context.close();
    if (another) fs.rmSync(another, { recursive: true, force: true });
  }
}

runPageTest(test, { frames: { plain: [300, []] }, watchdogMs: 120000 });
