#!/usr/bin/env node
// The web page on a phone (touch only, 390x844, Russian), on New Year's Eve
// 1999: the hint says to press and hold; the page is as tall as the visible
// window, with a note to turn the phone while it is upright and the year
// control in the border; a tap does nothing, a double tap toggles
// fullscreen, a short press does nothing, a long press and the end control
// end the show; the greeting at the end in Russian, and "Show again" by a
// tap, with newyear-render's frames from frame 1.
'use strict';

const {
  check, checkLayout, checkShownAgain, inside, overlaps, pageState, readCanvas, runPageTest, touchPress, waitForShow,
  watchProblems, within,
} = require('./page-runner');

async function test({ browser, url, colours, native: { plain: native }, problems }) {
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true,
    locale: 'ru-RU' });
  await phone.clock.setFixedTime(new Date(1999, 11, 31, 20, 0));
  watchProblems(phone, problems, 'phone');
  const touch = await phone.newPage();
  touch.setDefaultTimeout(within(10000));
  await touch.goto(url);
  await readCanvas(touch, colours, { waitForLit: true });
  const phoneState = await pageState(touch);
  check('on a phone in Russian the hint says to press and hold, in Russian',
    phoneState.hint.shown && /удерживайте/.test(phoneState.hintText) && phoneState.hintLang === 'ru',
    JSON.stringify(phoneState.hintText));
  check('on a phone the page is as tall as the visible window',
    Math.abs(phoneState.stage.height - phoneState.viewport.height) <= 1,
    `${phoneState.stage.height} of ${phoneState.viewport.height}`);
  check('on an upright phone a note in the border says to turn it, in Russian',
    phoneState.turnShown && phoneState.turn.shown && !overlaps(phoneState.turn, phoneState.canvas) &&
    inside(phoneState.turn, phoneState.viewport) &&
    /Поверните телефон/.test(await touch.locator('#turn').textContent()), JSON.stringify(phoneState.turn));
  check('on a phone the year control is in the border, not on the picture',
    phoneState.yearBox.shown && !overlaps(phoneState.yearBox, phoneState.canvas) &&
    inside(phoneState.yearBox, phoneState.viewport), JSON.stringify(phoneState.yearBox));
  await checkLayout(touch, { width: 844, height: 390 }, { fills: true });
  check('held sideways, the note to turn the phone goes', !(await pageState(touch)).turnShown);
  await checkLayout(touch, { width: 390, height: 844 }, { fills: true });
  const centre = { x: phoneState.canvas.x + phoneState.canvas.width / 2,
    y: phoneState.canvas.y + phoneState.canvas.height / 2 };
  await touch.touchscreen.tap(centre.x, centre.y);
  await touch.waitForTimeout(1000);
  const afterTap = await pageState(touch);
  check('a single tap does not end the show', afterTap.show === 'running' && afterTap.fullscreen === null,
    JSON.stringify({ show: afterTap.show, fullscreen: afterTap.fullscreen }));
  await touch.touchscreen.tap(centre.x, centre.y);
  await touch.touchscreen.tap(centre.x, centre.y);
  await touch.waitForFunction(() => document.fullscreenElement !== null).catch(() => {});
  check('a double tap puts the picture in fullscreen', (await pageState(touch)).fullscreen === 'stage');
  await touch.touchscreen.tap(centre.x, centre.y);
  await touch.touchscreen.tap(centre.x, centre.y);
  await touch.waitForFunction(() => document.fullscreenElement === null).catch(() => {});
  const leftFullscreen = await pageState(touch);
  check('another double tap leaves it, the show going on',
    leftFullscreen.fullscreen === null && leftFullscreen.show === 'running');
  const touchCdp = await phone.newCDPSession(touch);
  await touchPress(touchCdp, touch, centre.x, centre.y, 300);
  await touch.waitForTimeout(700);
  check('a short press does not end the show', (await pageState(touch)).show === 'running');
  await touchPress(touchCdp, touch, centre.x, centre.y, 1000);
  const endedByPress = await waitForShow(touch, 'ended');
  const phoneEnd = await pageState(touch);
  check('a long press ends the show, with the greeting and its controls in Russian',
    endedByPress && phoneEnd.endedShown && phoneEnd.endedText === 'С Новым 2000 годом!' && phoneEnd.endedLang === 'ru' &&
    phoneEnd.endActions.join() === 'Показать ещё раз,Поделиться,Сохранить видео' && !/mono/.test(phoneEnd.endedFont),
    JSON.stringify([phoneEnd.endedText, phoneEnd.endActions, phoneEnd.endedFont]));
  await touch.tap('#again');
  check('a tap on "Show again" starts the show', await waitForShow(touch, 'running'));
  await checkShownAgain(touch, colours, native, 'phone');
  await touch.tap('#end');
  check('a tap on the end control ends the show', await waitForShow(touch, 'ended'));
  await phone.close();
}

runPageTest(test, { frames: { plain: [400, []] }, watchdogMs: 180000 });
