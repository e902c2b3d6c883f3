#!/usr/bin/env node
// The web page's layout: at desktop and phone sizes the picture is 320x200
// pixels, unsmoothed, in a centred 4:3 box as large as the panel lets it be,
// with the hint and the controls in the black border; the controls say what
// they do in words of the visitor's language, light and clearly edged on the
// black; the year control shows its whole choice (2000 and "original", the
// longest); a video's progress stays on one line on an upright phone.
'use strict';

const { check, checkLayout, inside, overlaps, pageState, readCanvas, runPageTest, watchProblems, within } =
  require('./page-runner');

const kLabels = {
  en: { year: 'Year', share: 'Share', save: 'Save video', fullscreen: 'Fullscreen', end: 'End the show' },
  ru: { year: 'Год', share: 'Поделиться', save: 'Сохранить видео', fullscreen: 'Во весь экран',
    end: 'Завершить показ' },
};
// Contrast ratios (WCAG's): a label's text on its ground, and a control's edge
// or ground on the black page.
const kTextContrast = 10;
const kEdgeContrast = 3;

// Each shown control: its words, their language, their contrast on the
// control's ground, and the control's edge against the black page; the year
// control's width against the width its longest choice needs.
async function controlLooks(page) {
  return page.evaluate(() => {
    const channels = (colour) => colour.match(/[\d.]+/g).map(Number);
    // A colour with alpha, over the page's black.
    const onBlack = (colour) => {
      const [r, g, b, a = 1] = channels(colour);
      return [r * a, g * a, b * a];
    };
    const luminance = (rgb) => {
      const [r, g, b] = rgb.map((c) => {
        const v = c / 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const contrast = (a, b) => {
      const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (high + 0.05) / (low + 0.05);
    };
    const controls = [];
    for (const element of document.querySelectorAll('#controls button, #controls select')) {
      const box = element.getBoundingClientRect();
      if (element.hidden || box.width === 0) continue;
      const style = getComputedStyle(element);
      const ground = onBlack(style.backgroundColor);
      const holder = element instanceof HTMLSelectElement ? element.closest('label') : element;
      const words = holder && holder.querySelector('span');
      const wordsBox = words ? words.getBoundingClientRect() : { width: 0 };
      controls.push({
        id: element.id,
        words: words ? words.textContent.trim() : '',
        lang: words ? words.lang : '',
        wordsShown: wordsBox.width > 0,
        text: contrast(onBlack(style.color), ground),
        edge: Math.max(contrast(onBlack(style.borderTopColor), [0, 0, 0]), contrast(ground, [0, 0, 0])),
      });
    }
    const year = document.getElementById('year');
    const shown = year.getBoundingClientRect().width;
    const saved = [year.style.width, year.style.maxWidth, year.style.minWidth];
    Object.assign(year.style, { width: 'max-content', maxWidth: 'none', minWidth: '0' });
    const needed = year.getBoundingClientRect().width;
    [year.style.width, year.style.maxWidth, year.style.minWidth] = saved;
    return { controls, year: { shown, needed, choice: year.options[year.selectedIndex].textContent } };
  });
}

async function checkControls(page, label, language) {
  const looks = await controlLooks(page);
  const words = kLabels[language];
  const wanted = { year: words.year, share: words.share, save: words.save, fullscreen: words.fullscreen,
    end: words.end };
  check(`${label}: every control says what it does, in words of the page's language`,
    looks.controls.length >= 4 && looks.controls.every((c) => c.words === wanted[c.id] && c.lang === language &&
      c.wordsShown), JSON.stringify(looks.controls.map((c) => [c.id, c.words, c.lang])));
  check(`${label}: the controls are light on their ground (${kTextContrast}:1) and edged against the black ` +
    `(${kEdgeContrast}:1)`, looks.controls.every((c) => c.text >= kTextContrast && c.edge >= kEdgeContrast),
  looks.controls.map((c) => `${c.id} ${c.text.toFixed(1)}/${c.edge.toFixed(1)}`).join(', '));
  check(`${label}: the year control shows its whole choice`,
    /^2000 — /.test(looks.year.choice) && looks.year.shown >= looks.year.needed - 0.5,
    `${JSON.stringify(looks.year.choice)}: ${looks.year.shown.toFixed(1)} px of ${looks.year.needed.toFixed(1)}`);
}

async function test({ browser, url, colours, problems }) {
  // At a desktop, the picture at every shape of window.
  const desktop = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
  watchProblems(desktop, problems, 'desktop');
  const page = await desktop.newPage();
  page.setDefaultTimeout(within(10000));
  await page.goto(`${url}?year=2000`);
  await readCanvas(page, colours, { waitForLit: true });
  for (const [viewport, fills] of [[{ width: 1280, height: 960 }, false], [{ width: 1000, height: 600 }, false],
    [{ width: 640, height: 900 }, true], [{ width: 1920, height: 1080 }, true], [{ width: 844, height: 390 }, true],
    [{ width: 1280, height: 800 }, false]]) {
    await checkLayout(page, viewport, { fills });
    await checkControls(page, `${viewport.width}x${viewport.height}`, 'en');
  }
  await desktop.close();

  // The controls in each language, at a desktop and on an upright phone; there a video's progress on one line.
  for (const [language, locale] of [['ru', 'ru-RU'], ['en', 'en-US']]) {
    for (const phone of [false, true]) {
      const viewport = phone ? { width: 390, height: 844 } : { width: 1280, height: 800 };
      const label = `${phone ? 'a phone' : 'a desktop'} in ${locale}`;
      const context = await browser.newContext({ viewport, locale, hasTouch: phone, isMobile: phone });
      watchProblems(context, problems, label);
      const visit = await context.newPage();
      visit.setDefaultTimeout(within(10000));
      await visit.goto(`${url}?year=2000`);
      await readCanvas(visit, colours, { waitForLit: true });
      await checkControls(visit, label, language);
      if (phone) {
        await visit.click('#save');
        // Two digits of per cent, the widest the line is for most of the time.
        const going = await visit.waitForFunction(() => document.getElementById('video-progress').value >= 0.4 &&
          /%$/.test(document.getElementById('video-text').textContent), null, { timeout: within(20000), polling: 20 })
          .then(() => true, () => false);
        const progress = await visit.evaluate(() => {
          const text = document.getElementById('video-text');
          const range = document.createRange();
          range.selectNodeContents(text);
          const box = document.getElementById('video').getBoundingClientRect();
          return { text: text.textContent, lines: range.getClientRects().length,
            box: { x: box.x, y: box.y, width: box.width, height: box.height } };
        });
        const state = await pageState(visit);
        check(`${label}: a video's progress ("${progress.text}") is one line in the border`,
          going && progress.lines === 1 && inside(progress.box, state.viewport) &&
          !overlaps(progress.box, state.canvas),
          JSON.stringify(progress));
        await visit.click('#video-cancel');
      }
      await context.close();
    }
  }
}

runPageTest(test, { frames: { plain: [50, []] }, watchdogMs: 180000 });
