#!/usr/bin/env node
// What the web page's address asks for:
//   - ?year=YYYY: newyear-render --year's frames, also after "Show again";
//   - with no year the coming New Year's by the visitor's date (injected),
//     also ?year=next: the year of the coming 1 January, the year just begun
//     until 14 January;
//   - ?at=HH:MM: the number written at that time of the visitor's clock, as
//     newyear-render --start-time ... --at HH:MM writes it;
//   - a year or a time that is none: one line saying so, in the page's
//     language, and no show; the year control then asks for a choice, and a
//     year chosen there starts its show and leaves the refused parameter out
//     of the address.
'use strict';

const {
  kTicksPerSecond, check, checkShownAgain, heldUp, pageState, pollUntil, readCanvas, runPageTest, sampleFrames,
  waitForShow, watchProblems, within,
} = require('./page-runner');

const kEve = new Date(2026, 11, 31, 20, 0);

// The frame of `frames` the canvas shows once it is past `after`, polled for
// within(waitMs); with `shot`, the canvas then ({frame, hash}).
async function frameAfter(page, colours, frames, after, { waitMs = 10000, shot = false } = {}) {
  const found = await pollUntil(async () => {
    const { hash } = await readCanvas(page, colours);
    const frame = frames.get(hash);
    return frame > after ? { frame, hash } : undefined;
  }, waitMs);
  return shot ? found || {} : found && found.frame;
}

async function checkYearPages(browser, url, colours, native, problems) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
  await context.clock.setFixedTime(kEve);
  watchProblems(context, problems, 'years');
  // ?year=2027 shows newyear-render --year 2027's frames, which differ from the default show's from frame 23
  // on; ?year=2000 is the default show.
  for (const [query, frames, other] of [['?year=2027', native.y2027, native.plain],
    ['?year=2000', native.plain, null]]) {
    const page = await context.newPage();
    page.setDefaultTimeout(within(10000));
    await page.goto(url + query);
    await readCanvas(page, colours, { waitForLit: true });
    const frame = await frameAfter(page, colours, frames, 22);
    const shot = await readCanvas(page, colours);
    check(`${query} shows a frame of newyear-render --year ${query.slice(6)}, past frame 22`,
      frame !== undefined && frames.has(shot.hash) && (other === null || !other.has(shot.hash)), `frame ${frame}`);
    if (other !== null) {
      // "Show again" shows the same year's show from frame 1.
      await page.keyboard.press('x');
      await waitForShow(page, 'ended');
      await page.click('#again');
      await checkShownAgain(page, colours, frames, query);
    }
    await page.close();
  }
  await context.close();
}

// With no year in the address the page greets the coming New Year's by the
// visitor's date, as ?year=next does.
async function checkComingYear(browser, url, colours, native, problems) {
  for (const [date, query, year, frames] of [
    [kEve, '', 2027, native.y2027],
    [kEve, '?year=next', 2027, native.y2027],
    [new Date(2027, 0, 10, 12, 0), '', 2027, native.y2027],
    [new Date(2027, 0, 20, 12, 0), '', 2028, native.y2028]]) {
    const label = `on ${date.toDateString()} ${query || 'the page'}`;
    const dated = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
    await dated.clock.setFixedTime(date);
    watchProblems(dated, problems, label);
    const page = await dated.newPage();
    await page.goto(url + query);
    await readCanvas(page, colours, { waitForLit: true });
    const frame = await frameAfter(page, colours, frames, 22);
    const state = await pageState(page);
    check(`${label} greets ${year}: newyear-render --year ${year}'s frames, past frame 22`,
      frame !== undefined && state.year === String(year), `frame ${frame}, year control ${state.year}`);
    await dated.close();
  }
}

// ?at=00:00 29 seconds before midnight: the frames of newyear-render started
// at that moment with --at 00:00, at the show's pace, which after the cycle
// started for the number are no longer the plain show's. 29 s is 527.99
// ticks: the tick the number is written in stays the same however late (up
// to 54 ms) the page's first frame comes after its start.
async function checkAt(browser, url, colours, native, problems) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
  await context.clock.setFixedTime(new Date(2026, 11, 31, 23, 59, 31));
  watchProblems(context, problems, '?at=00:00');
  const page = await context.newPage();
  page.setDefaultTimeout(within(10000));
  await page.goto(`${url}?at=00:00&year=2027`);
  await readCanvas(page, colours, { waitForLit: true });
  await sampleFrames(page, colours, native.at, [1000, 3000], '?at=00:00');
  // Past midnight by the show's own clock (frame 529 is the first of tick 528).
  const last = await frameAfter(page, colours, native.at, 29 * kTicksPerSecond + 10, { waitMs: 40000, shot: true });
  const held = await heldUp(page);
  check('?at=00:00: at midnight the show is in the cycle started for the number, not the plain show',
    (last.frame !== undefined && !native.y2027.has(last.hash)) || held,
    `frame ${last.frame}, ${native.y2027.has(last.hash) ? 'also' : 'not'} a frame of the plain show${held}`);
  await context.close();
}

// A time of day with its seconds, as --at takes it: taken, and the show runs.
async function checkAtWithSeconds(browser, url, colours, problems) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 } });
  watchProblems(context, problems, '?at=00:00:30');
  const page = await context.newPage();
  await page.goto(`${url}?at=00:00:30`);
  const shot = await readCanvas(page, colours, { waitForLit: true });
  const state = await pageState(page);
  check('?at=00:00:30 is taken and the show runs',
    shot.lit > 0 && state.show === 'running' && !(await page.locator('#refused').isVisible()), `${shot.lit} lit pixels`);
  await context.close();
}

// Addresses the page refuses, in each language: the line, no show, and the
// year control asking for a choice; then a year chosen there.
async function checkRefused(browser, url, colours, native, problems) {
  const kYearLine = { en: /four digits from 1000 to 9999/, ru: /четырёх цифр от 1000 до 9999/ };
  const kTimeLine = { en: /hours and minutes/, ru: /часов и минут/ };
  const kChoose = { en: 'choose', ru: 'выбрать' };
  for (const [locale, language, queries] of [
    ['en-US', 'en', [['?year=27', kYearLine], ['?year=0999', kYearLine], ['?year=20271', kYearLine],
      ['?year=', kYearLine], ['?year=2o27', kYearLine], ['?at=24:00', kTimeLine], ['?at=7:05', kTimeLine],
      ['?at=00:60', kTimeLine], ['?at=', kTimeLine], ['?at=12:00:60', kTimeLine], ['?at=2027-01-01T00:00', kTimeLine],
      ['?at=00:00:00:00:00:00', kTimeLine]]],
    ['ru-RU', 'ru', [['?year=12345', kYearLine], ['?year=bad', kYearLine], ['?at=24:00&from=family', kTimeLine]]]]) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale });
    await context.clock.setFixedTime(kEve);
    watchProblems(context, problems, `refused, ${locale}`);
    for (const [query, line] of queries) {
      const page = await context.newPage();
      page.setDefaultTimeout(within(10000));
      await page.goto(url + query);
      await page.locator('#refused').waitFor({ state: 'visible', timeout: within(5000) }).catch(() => {});
      const refused = await page.evaluate(() => {
        const element = document.getElementById('refused');
        const year = document.getElementById('year');
        return { text: element.hidden ? '' : element.textContent.trim(), lang: element.lang,
          choice: year.selectedIndex < 0 ? '' : year.options[year.selectedIndex].textContent,
          years: Array.from(year.options, (o) => o.value).filter(Boolean) };
      });
      await page.waitForTimeout(300);
      const shot = await readCanvas(page, colours);
      const state = await pageState(page);
      check(`${locale}: ${query} is refused with one line in the page's language and no show`,
        line[language].test(refused.text) && refused.lang === language && shot.lit === 0 && !state.hint.shown &&
        !state.endControlShown, `${JSON.stringify(refused.text)} (${refused.lang}), ${shot.lit} lit pixels`);
      check(`${locale}: after ${query} the year control asks for a choice of the years`,
        refused.choice === kChoose[language] && refused.years.includes('2000') && refused.years.includes('2027'),
        JSON.stringify(refused));
      if (query === queries[queries.length - 1][0]) {
        // With no show there is no video to make either.
        await page.click('#save');
        await page.waitForTimeout(500);
        const saving = await page.evaluate(() => [document.getElementById('video').hidden,
          document.getElementById('note').hidden]);
        check(`${locale}: after ${query} Save video does nothing`, saving.every(Boolean), JSON.stringify(saving));
        await page.selectOption('#year', '2027');
        await checkShownAgain(page, colours, native.y2027, `${locale}: 2027 chosen after ${query}`);
        const after = await page.evaluate(() => ({ address: location.href,
          refusedShown: !document.getElementById('refused').hidden }));
        const kept = query.includes('from=family') ? '?from=family' : '';
        check(`${locale}: choosing 2027 after ${query} hides the line and names the year's page, ` +
          'without the refused parameter', !after.refusedShown && after.address === `${url}2027/${kept}`,
        JSON.stringify(after));
      }
      await page.close();
    }
    await context.close();
  }
}

async function test({ browser, url, colours, native, problems }) {
  await checkYearPages(browser, url, colours, native, problems);
  await checkComingYear(browser, url, colours, native, problems);
  await checkAt(browser, url, colours, native, problems);
  await checkRefused(browser, url, colours, native, problems);
  await checkAtWithSeconds(browser, url, colours, problems);
}

runPageTest(test, {
  frames: {
    plain: [300, []],
    y2027: [700, ['--year', '2027']],
    y2028: [300, ['--year', '2028']],
    at: [700, ['--year', '2027', '--start-time', '2026-12-31T23:59:31', '--at', '00:00']],
  },
  watchdogMs: 300000,
});
