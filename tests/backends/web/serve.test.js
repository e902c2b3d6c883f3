#!/usr/bin/env node
// scripts/web-serve as a visitor's helper runs it: it prints the address to
// open, for the loopback address by default and for every interface with
// --host 0.0.0.0; what it serves there is the site, with the types browsers
// insist on, and a file asked for again with its ETag comes back as 304; a
// folder asked without its slash is redirected to it.
// Wrong arguments end it at once with one line and status 2; a folder with no
// page, with status 1. On a small folder of its own (links out of it, a
// named pipe, a file that fails to open) every request an adversary might
// send gets its status and none ends the server.
//
// Settings (environment): NEWYEAR_WEB_SITE, the built folder (without it,
// only the small folder is served).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const kServe = path.join(__dirname, '..', '..', '..', 'scripts', 'web-serve');

const failures = [];
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok' : 'FAIL'} - ${name}${detail ? `: ${detail}` : ''}`);
  if (!ok) failures.push(name);
}

// Starts web-serve with `args`; resolves with the child and the addresses of
// its first line once it has printed one. With `keepLog`, what it writes to
// standard error gathers in child.log instead of passing on.
function serve(args, keepLog = false) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn(process.execPath, [kServe, ...args],
      { stdio: ['ignore', 'pipe', keepLog ? 'pipe' : 'inherit'] });
    child.log = '';
    if (keepLog) child.stderr.on('data', (chunk) => { child.log += chunk; });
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

// Sends one request on a connection of its own; resolves with its status,
// headers and body, or with status 0 and the error when the connection fails.
function request(base, method, rawPath, headers = {}) {
  return new Promise((resolve) => {
    const { hostname, port } = new URL(base);
    const sent = http.request({ hostname, port, path: rawPath, method, headers, agent: false }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
    });
    sent.setTimeout(10000, () => sent.destroy(new Error('no answer within 10 s')));
    sent.on('error', (error) => resolve({ status: 0, headers: {}, body: String(error) }));
    sent.end();
  });
}

// Runs web-serve with `args` to its end.
function run(args) {
  const result = childProcess.spawnSync(process.execPath, [kServe, ...args], { encoding: 'utf8', timeout: 10000 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// A small site beside files it must not give away: `leak.html` and `out/`
// are links to them, `inner.html` a link that stays inside, `pipe.html` a
// named pipe that would block a plain read.
function makeFixture() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-serve-test-'));
  const site = path.join(dir, 'site');
  fs.mkdirSync(path.join(site, 'icons'), { recursive: true });
  fs.mkdirSync(path.join(dir, 'private'));
  fs.writeFileSync(path.join(site, 'index.html'), '<canvas id="screen"></canvas>\n');
  fs.writeFileSync(path.join(site, 'page.js'), 'page();\n');
  fs.writeFileSync(path.join(dir, 'private', 'secret.html'), 'secret\n');
  fs.symlinkSync(path.join(dir, 'private', 'secret.html'), path.join(site, 'leak.html'));
  fs.symlinkSync(path.join(dir, 'private'), path.join(site, 'out'));
  fs.symlinkSync('index.html', path.join(site, 'inner.html'));
  childProcess.execFileSync('mkfifo', [path.join(site, 'pipe.html')]);
  return { dir, site };
}

// The requests an adversary might send the small site, and their answers.
const kRequests = [
  { what: 'a NUL byte before a type', method: 'GET', path: '/index.html%00.png', status: 400 },
  { what: 'a NUL byte in a folder', method: 'GET', path: '/..%00/x.html', status: 400 },
  { what: 'a bad %-escape', method: 'GET', path: '/%zz.html', status: 400 },
  { what: 'a link to a file outside', method: 'GET', path: '/leak.html', status: 404 },
  { what: 'a file in a linked folder outside', method: 'GET', path: '/out/secret.html', status: 404 },
  { what: 'a link that stays inside', method: 'GET', path: '/inner.html', status: 200, body: /canvas/ },
  { what: 'a named pipe', method: 'GET', path: '/pipe.html', status: 404 },
  { what: 'a missing file', method: 'GET', path: '/missing.html', status: 404 },
  { what: 'climbing with ..', method: 'GET', path: '/../private/secret.html', status: 404 },
  { what: 'climbing with %2e%2e', method: 'GET', path: '/%2e%2e/private/secret.html', status: 404 },
  { what: 'a file of no served type', method: 'GET', path: '/icons/', status: 404 },
  { what: 'a folder without its slash', method: 'GET', path: '/icons', status: 301, location: '/icons/' },
  { what: 'a folder without its slash, with a query', method: 'GET', path: '/icons?year=2027&at=00:00', status: 301,
    location: '/icons/?year=2027&at=00:00' },
  { what: 'a folder without its slash, asked as another host', method: 'GET', path: 'http://localhost//icons',
    status: 301, location: '/icons/' },
  { what: 'a folder without its slash, HEAD', method: 'HEAD', path: '/icons', status: 301, location: '/icons/' },
  { what: 'a linked folder outside, without its slash', method: 'GET', path: '/out', status: 404 },
  { what: 'a file asked as a folder', method: 'GET', path: '/page.js/', status: 404 },
  { what: 'POST', method: 'POST', path: '/', status: 405, allow: 'GET, HEAD' },
  { what: 'PUT', method: 'PUT', path: '/index.html', status: 405, allow: 'GET, HEAD' },
  { what: 'DELETE', method: 'DELETE', path: '/index.html', status: 405, allow: 'GET, HEAD' },
  { what: 'OPTIONS', method: 'OPTIONS', path: '*', status: 405, allow: 'GET, HEAD' },
  { what: 'If-None-Match: *', method: 'GET', path: '/', headers: { 'If-None-Match': '*' }, status: 304 },
  { what: 'If-None-Match: * for a missing file', method: 'GET', path: '/nothing.html',
    headers: { 'If-None-Match': '*' }, status: 404 },
  { what: 'HEAD', method: 'HEAD', path: '/page.js', status: 200 },
];

// The lowest descriptor number `pid` has free.
function lowestFreeDescriptor(pid) {
  const open = new Set(fs.readdirSync(`/proc/${pid}/fd`).map(Number));
  let n = 0;
  while (open.has(n)) n += 1;
  return n;
}

async function checkAdversaryRequests(site) {
  const { child, urls } = await serve([site, '0'], true);
  try {
    for (const c of kRequests) {
      const answer = await request(urls[0], c.method, c.path, c.headers);
      check(`${c.what} (${c.method} ${c.path}) is ${c.status}`,
        answer.status === c.status && (!c.allow || answer.headers.allow === c.allow) &&
        answer.headers.location === c.location && (!c.body || c.body.test(answer.body)),
        `${answer.status} ${answer.headers.allow || ''} ${answer.headers.location || ''} ` +
        answer.body.trim().slice(0, 60));
    }
    const after = await request(urls[0], 'GET', '/');
    check('after them all the server still serves the page', after.status === 200 && /canvas/.test(after.body),
      `${after.status}`);

    // Out of descriptors (the soft limit lowered to the next free one, so
    // that the connection is accepted and the file cannot be opened): 503,
    // not "not found", and back to 200 once the limit is raised again.
    // (Tried again should a connection of the requests before close just
    // then and leave a lower descriptor free.)
    const limits = fs.readFileSync(`/proc/${child.pid}/limits`, 'utf8').match(/Max open files\s+(\d+)/);
    let starved;
    for (let attempt = 0; attempt < 5 && (!starved || starved.status === 200); attempt += 1) {
      await new Promise((resolve) => setTimeout(resolve, 100 * attempt));
      childProcess.execFileSync('prlimit', ['--pid', String(child.pid), `--nofile=${lowestFreeDescriptor(child.pid) + 1}:`]);
      starved = await request(urls[0], 'GET', '/index.html');
      childProcess.execFileSync('prlimit', ['--pid', String(child.pid), `--nofile=${limits[1]}:`]);
    }
    const fed = await request(urls[0], 'GET', '/index.html');
    check('a file that cannot be opened for want of descriptors is 503, then 200 again',
      starved.status === 503 && fed.status === 200, `${starved.status}, then ${fed.status}`);
  } finally {
    child.kill();
    await new Promise((resolve) => child.on('close', resolve));
  }
  const logged = child.log.trim().split('\n');
  check('the failure is logged on one line', logged.length === 1 && /^web-serve: 503 for GET \/index\.html: EMFILE/.test(logged[0]),
    JSON.stringify(child.log));
}

// An unexpected failure inside a request (injected into fs in this
// process): 500 and one line in the log, and the server goes on.
async function checkUnexpectedFailure(site) {
  const { startServer } = require(kServe);
  const lines = [];
  const server = await startServer(site, 0, '127.0.0.1', { log: (line) => lines.push(line) });
  const open = fs.promises.open;
  fs.promises.open = (file, ...rest) => {
    if (String(file).endsWith('boom.html')) throw new Error('injected\nfault');
    return open(file, ...rest);
  };
  try {
    const base = `http://127.0.0.1:${server.address().port}/`;
    const failed = await request(base, 'GET', '/boom.html');
    const after = await request(base, 'GET', '/');
    check('an unexpected failure in a request is 500, logged on one line, and the server goes on',
      failed.status === 500 && after.status === 200 && lines.length === 1 &&
      lines[0] === 'web-serve: 500 for GET /boom.html: injected\\nfault', `${failed.status}, ${after.status}, ${JSON.stringify(lines)}`);
  } finally {
    fs.promises.open = open;
    server.close();
  }
}

async function checkBuiltSite(site) {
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
      const year = await request(urls[0], 'GET', '/2027?from=family');
      check(`${label} a year's page asked without its slash is redirected to its folder`,
        year.status === 301 && year.headers.location === '/2027/?from=family', `${year.status} ${year.headers.location}`);
      // The source tree's page.js, had the server let a request climb out of the folder.
      const outside = path.relative(site, path.join(__dirname, '..', '..', '..', 'src', 'backends', 'web', 'page.js'));
      const climbed = await rawStatus(urls[0], `/${outside.split(path.sep).join('%2f')}`);
      check(`${label} nothing outside the folder is served`, climbed === 404, `${climbed}`);
    } finally {
      child.kill();
    }
  }
}

async function main() {
  const fixture = makeFixture();
  try {
    if (process.env.NEWYEAR_WEB_SITE) await checkBuiltSite(process.env.NEWYEAR_WEB_SITE);
    await checkAdversaryRequests(fixture.site);
    await checkUnexpectedFailure(fixture.site);

    const site = fixture.site;
    for (const [args, status, message] of [
      [['--hots', '0.0.0.0'], 2, /Unknown option '--hots'/],
      [['--host'], 2, /argument missing/],
      [['--host', '', site, '0'], 2, /not an address or host name: ''$/],
      [['--host', 'a\nb', site, '0'], 2, /not an address or host name: 'a\\nb'$/],
      [['--host', 'under_score', site, '0'], 2, /not an address or host name/],
      [[site, '70000'], 2, /not a port: '70000'/],
      [[site, '0x1f90'], 2, /not a port: '0x1f90'/],
      [[site, '1e3'], 2, /not a port: '1e3'/],
      [[site, '8e0'], 2, /not a port: '8e0'/],
      [[site, ' 80'], 2, /not a port: ' 80'/],
      [[site, ''], 2, /not a port: ''/],
      [[site, '0', 'more'], 2, /too many arguments/],
      [['', '0'], 2, /site folder is empty/],
      [[path.join(site, 'icons'), '0'], 1, /no index\.html in/],
      [[`${site}\n/icons`, '0'], 1, /no index\.html in .*\\n\/icons/],
      [['--host', 'nosuch.invalid', site, '0'], 1, /web-serve: .*nosuch\.invalid/],
    ]) {
      const result = run(args);
      const lines = result.stderr.trim().split('\n');
      check(`web-serve ${JSON.stringify(args)}: status ${status} and one line`,
        result.status === status && lines.length === 1 && message.test(lines[0]) && result.stdout === '',
        `status ${result.status}: ${JSON.stringify(result.stderr)}`);
    }
  } finally {
    fs.rmSync(fixture.dir, { recursive: true, force: true });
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
