#!/usr/bin/env node
// scripts/web-serve as a visitor's helper runs it: it prints the address to
// open, for the loopback address by default and for every interface with
// --host 0.0.0.0; what it serves there is the site, with the types browsers
// insist on, and a file asked for again with its ETag comes back as 304.
// Wrong arguments end it at once with one line and status 2; a folder with no
// page, with status 1.
//
// Settings (environment): NEWYEAR_WEB_SITE, the built folder (required).
'use strict';

const childProcess = require('child_process');
const http = require('http');
const path = require('path');

const kServe = path.join(__dirname, '..', '..', '..', 'scripts', 'web-serve');

const failures = [];
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} - ${name}${detail ? `: ${detail}` : ''}`);
  if (!ok) failures.push(name);
}

// Starts web-serve with `args`; resolves with the child and the addresses of
// its first line once it has printed one.
function serve(args) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn(process.execPath, [kServe, ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error(`web-serve ${args.join(' ')} printed no address`));
    }, 10000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (!output.includes('\n')) return;
      clearTimeout(timer);
      resolve({ child, line: output.split('\n')[0], urls: output.match(/http:\/\/\S+\//g) || [] });
    });
    child.on('error', reject);
  });
}

// The status of a request for `rawPath`, sent as it is.
function rawStatus(base, rawPath) {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(base);
    http.get({ hostname, port, path: rawPath }, (response) => {
      response.resume();
      resolve(response.statusCode);
    }).on('error', reject);
  });
}

// Runs web-serve with `args` to its end.
function run(args) {
  const result = childProcess.spawnSync(process.execPath, [kServe, ...args], { encoding: 'utf8', timeout: 10000 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

async function main() {
  const site = process.env.NEWYEAR_WEB_SITE;
  if (!site) throw new Error('NEWYEAR_WEB_SITE is not set');

  for (const [args, label, wanted] of [
    [[site, '0'], 'by default', (urls) => urls.length === 1 && urls[0].startsWith('http://127.0.0.1:')],
    [['--host', '0.0.0.0', site, '0'], 'with --host 0.0.0.0',
      (urls) => urls.length >= 1 && urls[0].startsWith('http://127.0.0.1:')],
  ]) {
    const { child, line, urls } = await serve(args);
    try {
      check(`${label} it prints the addresses to open`, wanted(urls), line);
      const page = await fetch(urls[0]);
      const body = await page.text();
      const etag = page.headers.get('etag');
      check(`${label} the address serves the page`,
        page.status === 200 && page.headers.get('content-type') === 'text/html; charset=utf-8' &&
        body.includes('<canvas id="screen"') && etag !== null, `${page.status} ${page.headers.get('content-type')}`);
      const types = {};
      for (const file of ['newyear.wasm', 'manifest.webmanifest', 'sw.js', 'icons/icon-192.png']) {
        const response = await fetch(new URL(file, urls[0]));
        await response.arrayBuffer();
        types[file] = `${response.status} ${response.headers.get('content-type')}`;
      }
      check(`${label} the files go out with their types`,
        types['newyear.wasm'] === '200 application/wasm' &&
        types['manifest.webmanifest'] === '200 application/manifest+json' &&
        types['sw.js'] === '200 text/javascript; charset=utf-8' && types['icons/icon-192.png'] === '200 image/png',
        JSON.stringify(types));
      const again = await fetch(urls[0], { headers: { 'If-None-Match': etag } });
      const stale = await fetch(urls[0], { headers: { 'If-None-Match': '"another"' } });
      check(`${label} a file asked for with its ETag is not sent again`,
        again.status === 304 && (await again.text()) === '' && stale.status === 200, `${again.status}, ${stale.status}`);
      // The source tree's page.js, had the server let a request climb out of the folder.
      const outside = path.relative(site, path.join(__dirname, '..', '..', '..', 'src', 'backends', 'web', 'page.js'));
      const climbed = await rawStatus(urls[0], `/${outside.split(path.sep).join('%2f')}`);
      check(`${label} nothing outside the folder is served`, climbed === 404, `${climbed}`);
    } finally {
      child.kill();
    }
  }

  for (const [args, status, message] of [
    [['--hots', '0.0.0.0'], 2, /Unknown option '--hots'/],
    [['--host'], 2, /argument missing/],
    [[site, '70000'], 2, /not a port: 70000/],
    [[site, '0', 'more'], 2, /too many arguments/],
    [[path.join(site, 'icons'), '0'], 1, /no index\.html in/],
    [['--host', 'nosuch.invalid', site, '0'], 1, /web-serve: .*nosuch\.invalid/],
  ]) {
    const result = run(args);
    const lines = result.stderr.trim().split('\n');
    check(`web-serve ${args.join(' ')}: status ${status} and one line`,
      result.status === status && lines.length === 1 && message.test(lines[0]) && result.stdout === '',
      `status ${result.status}: ${JSON.stringify(result.stderr)}`);
  }
}

main().then(
  () => {
    if (failures.length) console.error(`${failures.length} check(s) failed: ${failures.join('; ')}`);
    process.exitCode = failures.length ? 1 : 0;
  },
  (error) => {
    console.error(`FAIL - ${error.stack || error}`);
    process.exitCode = 1;
  });
