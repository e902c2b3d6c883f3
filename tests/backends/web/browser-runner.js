// What the tests that drive Debian's Chromium share: the checks they print,
// finding and starting the browser, closing it and their server, and the run
// itself with its watchdog and exit status.
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

// No GPU, no network of the browser's own, no first-run dialogs.
const kChromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'];

const failures = [];
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} - ${name}${detail ? `: ${detail}` : ''}`);
  if (!ok) failures.push(name);
  return ok;
}

// NEWYEAR_CHROMIUM, else Debian's /usr/lib/chromium/chromium, else chromium on PATH.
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

function launchChromium(extraFlags = []) {
  return chromium.launch({ executablePath: findChromium(), args: [...kChromiumFlags, ...extraFlags], timeout: 30000 });
}

// Closes the browser (giving it 5 s) and the server, either of which may be undefined.
async function closeBrowserAndServer(browser, server) {
  const closing = browser ? browser.close().catch(() => {}) : Promise.resolve();
  await Promise.race([closing, new Promise((resolve) => setTimeout(resolve, 5000))]);
  if (server) {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
}

// Runs `main`; the exit status is 1 when a check failed, main threw, or the
// run took longer than `watchdogMs` (then `cleanUp` runs first).
function run(main, cleanUp, watchdogMs) {
  const watchdog = setTimeout(async () => {
    console.error(`FAIL - the test did not finish within ${watchdogMs / 1000} s`);
    await cleanUp();
    process.exit(1);
  }, watchdogMs);
  main().then(
    () => {
      clearTimeout(watchdog);
      if (failures.length) console.error(`${failures.length} check(s) failed: ${failures.join('; ')}`);
      process.exitCode = failures.length ? 1 : 0;
    },
    (error) => {
      clearTimeout(watchdog);
      console.error(`FAIL - ${error.stack || error}`);
      cleanUp().then(() => { process.exitCode = 1; });
    });
}

module.exports = { check, findChromium, launchChromium, closeBrowserAndServer, run };
