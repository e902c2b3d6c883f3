#!/usr/bin/env node
// The web page's own description and its years' pages: languages, title,
// favicon, description, link preview tags and image, the manifest as
// Chromium parses it, with its icons; a year's page with its greeting as
// title and that year's picture (newyear-make-icons --previews) as its link
// preview, showing newyear-render --year's frames.
//
// Settings (environment), besides page-runner.js's:
//   NEWYEAR_MAKE_ICONS  the newyear-make-icons program, which drew the years' previews (required)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { check, imageSize, pollUntil, readCanvas, requiredSetting, runPageTest, runTool, watchProblems, within } =
  require('./page-runner');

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


async function test({ browser, url, colours, native: { y2030: native2030 }, problems }) {
  const makeIcons = requiredSetting('NEWYEAR_MAKE_ICONS');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'newyear-pages-'));
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, locale: 'en-US' });
  try {
    await context.clock.setFixedTime(new Date(2026, 11, 31, 20, 0));
    watchProblems(context, problems, 'pages');
    const page = await context.newPage();
    page.setDefaultTimeout(within(10000));
    await page.goto(url);
    await readCanvas(page, colours, { waitForLit: true });
    await checkMetadata(page, await context.newCDPSession(page));

    // The year's page: its own title and link preview, the year's picture; the same show of its year.
    const yearPage = await context.newPage();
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
    const yearFrame = await pollUntil(async () => {
      const frame = native2030.get((await readCanvas(yearPage, colours)).hash);
      return frame > 22 ? frame : undefined;
    }, 10000);
    check('the page of 2030 shows newyear-render --year 2030\'s frames', yearFrame !== undefined && yearFrame > 22,
      `frame ${yearFrame}`);
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

runPageTest(test, { frames: { y2030: [300, ['--year', '2030']] }, watchdogMs: 120000 });
