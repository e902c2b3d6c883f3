#!/usr/bin/env node
// Sending the greeting from the web page, on New Year's Eve 2026 at a
// desktop: the year control (the years with pages, 2000 as the original;
// choosing a year restarts the show with that year's frames from frame 1,
// puts the year's page in the address, keeping the address's other
// parameters, and titles the tab as that page); Share without the share
// sheet copies the year's link; Save video gives one show cycle at the
// show's rate that looks like newyear-render --video's (ffprobe, ffmpeg's
// SSIM), named for the year, and cancelled gives none; without WebCodecs the
// video is recorded in real time; the greeting at the end names the year.
// ffmpeg and ffprobe are taken from PATH.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {
  kShowCycle, kTicksPerSecond, check, checkShownAgain, inside, overlaps, pageState, readCanvas, runPageTest, runTool,
  waitForShow, watchProblems, within,
} = require('./page-runner');

const kMinimumSsim = 0.98;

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
// here: the link is copied), Save video and its cancelling, also without
// WebCodecs.
async function test({ browser, url, colours, native: { y2030: native2030 }, render, problems }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'newyear-sending-'));
  const eve = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US',
    acceptDownloads: true });
  try {
    await eve.clock.setFixedTime(new Date(2026, 11, 31, 20, 0));
    await eve.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
    watchProblems(eve, problems, 'New Year\'s Eve');
    const page = await eve.newPage();
    page.setDefaultTimeout(within(10000));
    await page.goto(`${url}?year=2027&from=family`);
    await readCanvas(page, colours, { waitForLit: true });
    const options = await page.$$eval('#year option', (all) => all.map((o) => [o.value, o.textContent]));
    check('the year control offers the years with pages, 2000 as the original, the year shown chosen',
      options.some(([v, t]) => v === '2000' && /original/.test(t)) && options.some(([v]) => v === '2036') &&
      (await pageState(page)).year === '2027', JSON.stringify(options));

    await page.waitForTimeout(1500);
    await page.selectOption('#year', '2030');
    await checkShownAgain(page, colours, native2030, 'choosing 2030');
    const [address, title] = await page.evaluate(() => [location.href, document.title]);
    check('choosing 2030 puts its page in the address, keeping the other parameters, and titles the tab as that page',
      address === `${url}2030/?from=family` && title === 'С Новым 2030 годом!', `${address}, ${title}`);
    const chosen = await pageState(page);
    check('the year control is in the border, not on the picture',
      chosen.yearBox.shown && !overlaps(chosen.yearBox, chosen.canvas) && inside(chosen.yearBox, chosen.viewport),
      JSON.stringify(chosen.yearBox));

    await page.click('#share');
    await page.waitForFunction(() => !document.getElementById('note').hidden, null, { timeout: within(10000) })
      .catch(() => {});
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
    const downloading = page.waitForEvent('download', { timeout: within(60000) });
    await page.click('#save');
    const progress = await page.waitForFunction(() => !document.getElementById('video').hidden &&
      document.getElementById('video-progress').value > 0, null, { timeout: within(20000) })
      .then(() => true, () => false);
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
    plain.setDefaultTimeout(within(10000));
    await plain.addInitScript(() => { delete window.VideoEncoder; });
    await plain.goto(`${url}2030/`);
    await readCanvas(plain, colours, { waitForLit: true });
    const recording = plain.waitForEvent('download', { timeout: within(60000) });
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
    await waitForShow(page, 'ended');
    const end = await pageState(page);
    check('the greeting at the end names the chosen year', end.endedText === 'Happy New Year 2030!', end.endedText);

  } finally {
    await eve.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

runPageTest(test, { frames: { y2030: [300, ['--year', '2030']] }, watchdogMs: 240000 });
