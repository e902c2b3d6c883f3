// The page around the show: the picture's size and the black border with the
// hint and the controls, the visitor's keys, taps and presses, fullscreen,
// "Show again" and the offline cache. The show itself is newyear.js with
// newyear.wasm: once loaded it calls Module.moduleReady with the functions
// the page may call, and Module.showEnded when a key press has ended a show.
'use strict';

(() => {
  const kHintMs = 6000;          // the hint stays this long after the show starts
  const kLongPressMs = 700;      // a press held this long ends the show...
  const kPressSlopPx = 16;       // ...if it moves no further than this
  const kDoubleTapMs = 350;      // two taps this close in time...
  const kDoubleTapSlopPx = 40;   // ...and place toggle fullscreen
  const kEscapeAfterFullscreenMs = 500;

  // Lone modifier and lock keys: on the PC they put nothing in the keyboard
  // buffer. "OS" is what older browsers report for the Windows and Super keys.
  const kLoneModifiers = new Set(['Alt', 'AltGraph', 'CapsLock', 'Control', 'Fn', 'FnLock', 'Hyper', 'Meta',
    'NumLock', 'OS', 'ScrollLock', 'Shift', 'Super', 'Symbol', 'SymbolLock']);

  const kTexts = {
    ru: {
      endByKeys: 'Любая клавиша завершает показ.',
      endByTouch: 'Нажмите и удерживайте, чтобы завершить показ.',
      fullscreenByKeys: 'Двойной щелчок — во весь экран.',
      fullscreenByTouch: 'Двойное касание — во весь экран.',
      picture: 'Новогоднее поздравление: звёзды, кометы и надпись «С новым годом»',
      fullscreen: 'Во весь экран',
      end: 'Завершить показ',
      ended: 'Показ окончен.',
      again: 'Показать ещё раз',
    },
    en: {
      endByKeys: 'Any key ends the show.',
      endByTouch: 'Press and hold to end the show.',
      fullscreenByKeys: 'Double\u2011click for fullscreen.',
      fullscreenByTouch: 'Double\u2011tap for fullscreen.',
      picture: 'A New Year greeting: stars, comets and the words С новым годом (Happy New Year) written in light',
      fullscreen: 'Fullscreen',
      end: 'End the show',
      ended: 'The show has ended.',
      again: 'Show again',
    },
  };

  // The first of the browser's languages that the page speaks, else English.
  function chooseLanguage(tags) {
    for (const tag of tags) {
      const language = String(tag).toLowerCase().split('-')[0];
      if (language in kTexts) return language;
    }
    return 'en';
  }

  const language = chooseLanguage(navigator.languages && navigator.languages.length
    ? navigator.languages : [navigator.language || 'en']);
  const texts = kTexts[language];
  // Phones and tablets: nothing to point with but a finger.
  const touchOnly = matchMedia('(any-pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const hint = document.getElementById('hint');
  const fullscreenButton = document.getElementById('fullscreen');
  const endButton = document.getElementById('end');
  const ended = document.getElementById('ended');
  const againButton = document.getElementById('again');

  function applyTexts() {
    for (const element of document.querySelectorAll('[data-text]')) {
      element.textContent = texts[element.dataset.text];
      element.lang = language;
    }
    for (const element of document.querySelectorAll('[data-label]')) {
      element.setAttribute('aria-label', texts[element.dataset.label]);
      if (element instanceof HTMLButtonElement) element.title = texts[element.dataset.label];
      element.lang = language;
    }
    // Where the browser has no fullscreen for a page (iPhone), the hint does not offer it.
    const hints = touchOnly ? [texts.endByTouch, texts.fullscreenByTouch] : [texts.endByKeys, texts.fullscreenByKeys];
    hint.textContent = document.fullscreenEnabled ? hints.join(' ') : hints[0];
    hint.lang = language;
  }

  // The largest 4:3 picture that leaves the panel room in a black border:
  // beside the picture when that border is wide enough, else below it.
  function layout() {
    const style = getComputedStyle(document.documentElement);
    const bar = parseFloat(style.getPropertyValue('--bar'));
    const side = parseFloat(style.getPropertyValue('--side'));
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    const fit = (w, h) => Math.max(0, Math.min(w, h * 4 / 3));
    const besideWidth = fit(width - 2 * side, height);
    const belowWidth = fit(width, height - 2 * bar);
    const pictureWidth = Math.max(besideWidth, belowWidth);
    const pictureHeight = pictureWidth * 3 / 4;
    canvas.style.width = `${pictureWidth}px`;
    canvas.style.height = `${pictureHeight}px`;
    stage.dataset.layout = besideWidth > belowWidth ? 'side' : 'below';
    stage.style.setProperty('--border-x', `${(width - pictureWidth) / 2}px`);
    stage.style.setProperty('--border-y', `${(height - pictureHeight) / 2}px`);
  }

  // The show's state on the page: 'loading' until the module is ready, then
  // 'running' or 'ended'.
  let state = 'loading';
  let show = null;  // {startShow, keyPress} from the module
  let hintTimer = 0;

  function setState(next) {
    state = next;
    document.documentElement.dataset.show = next;
  }

  function showHint() {
    clearTimeout(hintTimer);
    hint.classList.remove('gone');
    hintTimer = setTimeout(() => hint.classList.add('gone'), kHintMs);
  }

  // Start-up of the show, as when the program is run: the first time when the
  // module has loaded, then at "Show again".
  function startShow() {
    if (!show || state === 'running' || !show.startShow()) return;
    setState('running');
    ended.hidden = true;
    endButton.hidden = false;
    showHint();
  }

  function keyPress() {
    if (state === 'running') show.keyPress();
  }

  window.Module = {
    moduleReady(exports) {
      show = exports;
      startShow();
    },
    showEnded() {
      setState('ended');
      clearTimeout(hintTimer);
      hint.classList.add('gone');
      endButton.hidden = true;
      ended.hidden = false;
    },
  };

  // Fullscreen: the stage with the picture and its panel, black around.
  let fullscreenLeftAt = -Infinity;

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.fullscreenEnabled) {
      stage.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    }
  }

  document.addEventListener('fullscreenchange', () => {
    const on = document.fullscreenElement !== null;
    if (!on) fullscreenLeftAt = performance.now();
    fullscreenButton.setAttribute('aria-pressed', String(on));
  });

  // What a key press is for. The browser and the system keep F11 and the
  // combinations with Ctrl or Meta (zoom, copy, reload, tabs) for themselves,
  // as the window manager keeps Alt-Tab on the desktop; Escape leaves
  // fullscreen (a browser that leaves it on its own and still passes the key
  // on is given a moment's grace). Every other key is a key for the show.
  function keyRole(event) {
    if (kLoneModifiers.has(event.key)) return 'none';
    if (event.key === 'Escape' &&
        (document.fullscreenElement || performance.now() - fullscreenLeftAt < kEscapeAfterFullscreenMs)) {
      return 'leave-fullscreen';
    }
    if (event.key === 'F11') return 'none';
    // AltGr is reported as Ctrl+Alt on Windows; what it types is a key for the show.
    if ((event.ctrlKey || event.metaKey) && !event.getModifierState('AltGraph')) return 'none';
    return 'show';
  }

  addEventListener('keydown', (event) => {
    const role = keyRole(event);
    if (role === 'leave-fullscreen') {
      event.preventDefault();
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    } else if (role === 'show' && state === 'running') {
      // A key for the show does not also press a control that has the focus.
      if (event.target instanceof HTMLButtonElement) event.preventDefault();
      keyPress();
    }
  });

  // Pointers: a long press ends the show, a double-click or a double tap
  // toggles fullscreen; a single tap does nothing. The controls are buttons
  // of their own.
  let press = null;  // the press that may become a long one
  let lastTap = null;
  let lastPointerType = '';

  function cancelPress() {
    if (press) clearTimeout(press.timer);
    press = null;
  }

  stage.addEventListener('pointerdown', (event) => {
    lastPointerType = event.pointerType;
    if (!event.isPrimary || event.button > 0 || event.target.closest('button')) return;
    cancelPress();
    press = {
      id: event.pointerId,
      x: event.clientX,
      y: event.clientY,
      timer: setTimeout(() => {
        press = null;
        lastTap = null;
        keyPress();
      }, kLongPressMs),
    };
  });
  stage.addEventListener('pointermove', (event) => {
    if (press && event.pointerId === press.id &&
        Math.hypot(event.clientX - press.x, event.clientY - press.y) > kPressSlopPx) {
      cancelPress();
    }
  });
  stage.addEventListener('pointerup', (event) => {
    if (!press || event.pointerId !== press.id) return;
    cancelPress();
    if (event.pointerType === 'mouse') return;  // the mouse has dblclick
    const now = performance.now();
    if (lastTap && now - lastTap.at < kDoubleTapMs &&
        Math.hypot(event.clientX - lastTap.x, event.clientY - lastTap.y) < kDoubleTapSlopPx) {
      lastTap = null;
      toggleFullscreen();
    } else {
      lastTap = { at: now, x: event.clientX, y: event.clientY };
    }
  });
  stage.addEventListener('pointercancel', cancelPress);
  // A long touch would open the context menu.
  stage.addEventListener('contextmenu', (event) => {
    if (lastPointerType !== 'mouse') event.preventDefault();
  });
  stage.addEventListener('dblclick', (event) => {
    if (lastPointerType === 'mouse' && !event.target.closest('button')) toggleFullscreen();
  });

  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', toggleFullscreen);
  endButton.addEventListener('click', keyPress);
  againButton.addEventListener('click', startShow);

  applyTexts();
  layout();
  new ResizeObserver(layout).observe(stage);

  // The offline cache (sw.js); browsers keep service workers to secure
  // origins, which include 127.0.0.1 and localhost.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((error) => {
        console.warn(`The page will not work offline: ${error.message}`);
      });
    });
  }
})();
