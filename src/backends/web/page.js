// The page around the show: the picture's size and the black border with the
// hint and the controls, the visitor's keys, taps and presses, fullscreen,
// the year, sharing the link, saving a video, the greeting at the end and
// the offline cache. The show itself is newyear.js with newyear.wasm: once
// loaded it calls Module.moduleReady with the year the address names and the
// functions the page may call (year 0 when the address was refused, after
// Module.refused has said why), and Module.showEnded when a key press has
// ended a show. The video maker, video.js, is loaded only when asked for.
'use strict';

(() => {
  const kHintMs = 6000;          // the hint stays this long after the show starts
  const kLongPressMs = 700;      // a press held this long ends the show...
  const kPressSlopPx = 16;       // ...if it moves no further than this
  const kDoubleTapMs = 350;      // two taps this close in time...
  const kDoubleTapSlopPx = 40;   // ...and place toggle fullscreen
  const kEscapeAfterFullscreenMs = 500;
  const kNoteMs = 4000;          // "link copied" stays this long; a link to copy by hand longer
  const kLinkNoteMs = 20000;
  const kOriginalYear = 2000;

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
      again: 'Показать ещё раз',
      greeting: (year) => `С Новым ${year} годом!`,
      year: 'Год',
      original: 'оригинал',
      share: 'Поделиться',
      save: 'Сохранить видео',
      copied: 'Ссылка скопирована.',
      copyByHand: 'Ссылка:',
      making: (year, percent) => `Видео ${year}:\u00a0${percent}\u00a0%`,
      made: 'Видео готово.',
      failed: 'Видео не получилось.',
      cancel: 'Отменить',
      sendVideo: 'Отправить видео',
      turn: 'Поверните телефон — картинка станет больше.',
      choose: 'выбрать',
      refusedYear: 'Год в адресе страницы должен состоять из четырёх цифр от 1000 до 9999 (или быть словом next), ' +
        'например ?year=2027.',
      refusedAt: 'Время в адресе страницы должно быть в виде часов и минут (можно с секундами), например ?at=00:00.',
    },
    en: {
      endByKeys: 'Any key ends the show.',
      endByTouch: 'Press and hold to end the show.',
      fullscreenByKeys: 'Double\u2011click for fullscreen.',
      fullscreenByTouch: 'Double\u2011tap for fullscreen.',
      picture: 'A New Year greeting: stars, comets and the words С новым годом (Happy New Year) written in light',
      fullscreen: 'Fullscreen',
      end: 'End the show',
      again: 'Show again',
      greeting: (year) => `Happy New Year ${year}!`,
      year: 'Year',
      original: 'original',
      share: 'Share',
      save: 'Save video',
      copied: 'Link copied.',
      copyByHand: 'The link:',
      making: (year, percent) => `Video ${year}:\u00a0${percent}\u00a0%`,
      made: 'The video is ready.',
      failed: 'The video could not be made.',
      cancel: 'Cancel',
      sendVideo: 'Send the video',
      turn: 'Turn your phone for a bigger picture.',
      choose: 'choose',
      refusedYear: 'The year in the page address must be four digits from 1000 to 9999 (or next), as in ?year=2027.',
      refusedAt: 'The time in the page address must be hours and minutes (seconds may follow), as in ?at=00:00.',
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
  const greeting = document.getElementById('greeting');
  const againButton = document.getElementById('again');
  const yearChoice = document.getElementById('year');
  const turn = document.getElementById('turn');
  const note = document.getElementById('note');
  const videoBox = document.getElementById('video');
  const videoText = document.getElementById('video-text');
  const videoProgress = document.getElementById('video-progress');
  const videoSend = document.getElementById('video-send');
  const videoCancel = document.getElementById('video-cancel');
  const refused = document.getElementById('refused');

  // The folder of the site: this script's own, also from a year's page one below.
  const siteBase = new URL('./', document.currentScript.src);
  // The page's links to its icons and manifest, named relative to the page,
  // keep their files when another year's page takes the address.
  for (const link of document.querySelectorAll('link[href]')) link.href = link.href;
  // The years with pages of their own (for link previews that name the year).
  const pageYears = (document.documentElement.dataset.years || '').split(' ').filter(Boolean).map(Number);

  function applyTexts() {
    document.documentElement.dataset.lang = language;
    for (const element of document.querySelectorAll('[data-text]')) {
      element.textContent = texts[element.dataset.text];
      element.lang = language;
    }
    for (const element of document.querySelectorAll('[data-label]')) {
      element.setAttribute('aria-label', texts[element.dataset.label]);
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
  let show = null;  // {year, cycleFrames, startShow, keyPress, record...} from the module
  let year = 0;     // the year of the show on the canvas
  let hintTimer = 0;
  // Parameters of the address that a year's address leaves out: its year, and
  // a time the page refused.
  const dropped = new Set(['year']);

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
  // module has loaded, then at "Show again" or when another year is chosen
  // (which drops the show that runs).
  function startShow(chosen = year) {
    if (!show || !show.startShow(chosen)) return;
    year = chosen;
    setState('running');
    ended.hidden = true;
    refused.hidden = true;
    endButton.hidden = false;
    showYear();
    showHint();
  }

  // The year's link: its own page where the build made one, else the
  // folder's page with ?year=.
  function yearLink(chosen) {
    const link = new URL(pageYears.includes(chosen) ? `${chosen}/` : './', siteBase);
    if (!pageYears.includes(chosen)) link.searchParams.set('year', String(chosen));
    return link;
  }

  // The address of the year's page, keeping the address's other parameters
  // as they were written.
  function yearAddress(chosen) {
    const address = yearLink(chosen);
    const kept = location.search.slice(1).split('&').filter((part) => {
      if (!part) return false;
      const name = part.split('=')[0].replace(/\+/g, ' ');
      try {
        return !dropped.has(decodeURIComponent(name));
      } catch {
        return true;
      }
    });
    address.search = [address.search.slice(1), ...kept].filter(Boolean).join('&');
    address.hash = location.hash;
    return address;
  }

  // The year control lists the years with pages, and the year shown; with
  // no show yet (a refused address) it asks for a choice.
  function showYear() {
    const years = new Set(pageYears);
    if (year) years.add(year);
    yearChoice.textContent = '';
    if (!year) {
      const ask = document.createElement('option');
      ask.textContent = texts.choose;
      ask.value = '';
      ask.disabled = true;
      ask.selected = true;
      yearChoice.append(ask);
    }
    for (const option of Array.from(years).sort((a, b) => a - b)) {
      const element = document.createElement('option');
      element.value = String(option);
      element.textContent = option === kOriginalYear ? `${option} — ${texts.original}` : String(option);
      element.selected = option === year;
      yearChoice.append(element);
    }
    greeting.textContent = texts.greeting(year);
    greeting.lang = language;
  }

  // The tab is titled as the chosen year's own page is.
  function chooseYear(chosen) {
    if (!show || chosen === year && state === 'running') return;
    history.replaceState(history.state, '', yearAddress(chosen).href);
    document.title = kTexts.ru.greeting(chosen);
    startShow(chosen);
  }

  // A line in the border for a while: `text`, and a link to copy by hand.
  let noteTimer = 0;
  function showNote(text, link = null) {
    clearTimeout(noteTimer);
    note.textContent = text;
    if (link) {
      const a = document.createElement('a');
      a.href = link;
      a.textContent = link;
      note.append(' ', a);
    }
    note.lang = language;
    note.hidden = false;
    noteTimer = setTimeout(() => { note.hidden = true; }, link ? kLinkNoteMs : kNoteMs);
  }

  // The greeting in Russian, as the show writes it, with the year's link: the
  // share sheet where the browser has one, else the link copied, else shown
  // to copy by hand (a page opened over plain http on the local network has
  // neither).
  async function shareLink() {
    if (!year) return;
    const link = yearLink(year).href;
    const text = kTexts.ru.greeting(year);
    if (navigator.share) {
      try {
        await navigator.share({ title: text, text, url: link });
        return;
      } catch (error) {
        if (error.name === 'AbortError') return;  // the visitor closed the sheet
      }
    }
    if (navigator.clipboard && window.isSecureContext) {
      try {
        await navigator.clipboard.writeText(link);
        showNote(texts.copied);
        return;
      } catch {
        // shown to copy by hand below
      }
    }
    showNote(texts.copyByHand, link);
  }

  // A video of one show cycle of the year, made by video.js from the show's
  // own frames; then offered to the share sheet on a phone, else downloaded.
  let making = null;  // the AbortController of the video being made
  async function saveVideo() {
    if (!show || !year || making) return;
    const chosen = year;
    making = new AbortController();
    const { signal } = making;
    videoSend.hidden = true;
    videoCancel.hidden = false;
    videoProgress.hidden = false;
    videoProgress.value = 0;
    videoText.textContent = texts.making(chosen, 0);
    videoText.lang = language;
    videoBox.hidden = false;
    note.hidden = true;
    try {
      const maker = await import(new URL('video.js', siteBase).href);
      const video = await maker.makeVideo({
        show, year: chosen, frames: show.cycleFrames, signal,
        progress: (done) => {
          videoProgress.value = done / show.cycleFrames;
          videoText.textContent = texts.making(chosen, Math.floor(100 * done / show.cycleFrames));
        },
      });
      const file = new File([video.blob], `s-novym-${chosen}-godom.${video.extension}`, { type: video.type });
      videoCancel.hidden = true;
      videoProgress.hidden = true;
      videoText.textContent = texts.made;
      if (touchOnly && navigator.canShare && navigator.canShare({ files: [file] })) {
        // The share sheet wants a fresh tap; the one that asked is long past.
        videoSend.hidden = false;
        videoSend.onclick = () => {
          navigator.share({ files: [file], title: kTexts.ru.greeting(chosen) }).then(
            () => { videoBox.hidden = true; },
            (error) => { if (error.name !== 'AbortError') download(file); });
        };
      } else {
        download(file);
        setTimeout(() => { if (!making) videoBox.hidden = true; }, kNoteMs);
      }
    } catch (error) {
      videoBox.hidden = true;
      if (!signal.aborted) {
        console.warn(`The video could not be made: ${error.message}`);
        showNote(texts.failed);
      }
    } finally {
      making = null;
    }
  }

  function download(file) {
    const address = URL.createObjectURL(file);
    const a = document.createElement('a');
    a.href = address;
    a.download = file.name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(address), 60000);
  }

  function keyPress() {
    if (state === 'running') show.keyPress();
  }

  window.Module = {
    moduleReady(exports) {
      show = exports;
      if (exports.year) startShow(exports.year);
      else showYear();
    },
    // `what` the address got wrong: 'year' or 'at'.
    refused(what) {
      if (what === 'at') dropped.add('at');
      refused.textContent = what === 'at' ? texts.refusedAt : texts.refusedYear;
      refused.lang = language;
      refused.hidden = false;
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

  // On a phone, fullscreen also turns the picture landscape where the browser lets it.
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.fullscreenEnabled) {
      stage.requestFullscreen({ navigationUI: 'hide' }).then(() => {
        if (touchOnly && screen.orientation && screen.orientation.lock) {
          screen.orientation.lock('landscape').catch(() => {});
        }
      }, () => {});
    }
  }

  document.addEventListener('fullscreenchange', () => {
    const on = document.fullscreenElement !== null;
    if (!on) {
      fullscreenLeftAt = performance.now();
      // Out of fullscreen the phone turns freely again.
      if (touchOnly && screen.orientation && screen.orientation.unlock) {
        try {
          screen.orientation.unlock();
        } catch {
          // nothing was locked
        }
      }
    }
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
    } else if (role === 'show' && state === 'running' && !(event.target instanceof HTMLSelectElement)) {
      // A key for the show does not also press a control that has the focus.
      if (event.target instanceof HTMLButtonElement) event.preventDefault();
      keyPress();
    }
  });

  // Pointers: a long press ends the show, a double-click or a double tap
  // toggles fullscreen; a single tap does nothing. The controls are buttons
  // of their own.
  const kOwnInput = 'button, select, label, a, #note, #video';  // what a press there is for
  let press = null;  // the press that may become a long one
  let heldPointer = null;  // the pointer of the long press that ended the show
  let lastTap = null;
  let lastPointerType = '';

  function cancelPress() {
    if (press) clearTimeout(press.timer);
    press = null;
  }

  stage.addEventListener('pointerdown', (event) => {
    lastPointerType = event.pointerType;
    if (event.pointerId !== heldPointer) heldPointer = null;
    if (!event.isPrimary || event.button > 0 || event.target.closest(kOwnInput)) return;
    cancelPress();
    press = {
      id: event.pointerId,
      x: event.clientX,
      y: event.clientY,
      timer: setTimeout(() => {
        const id = press.id;
        press = null;
        lastTap = null;
        heldPointer = id;
        keyPress();
      }, kLongPressMs),
    };
  });
  // The finger that ended the show by holding still rests where the end's
  // controls appear: lifting it presses none of them (its click carries its
  // pointer's id; a new touch has a new one).
  stage.addEventListener('click', (event) => {
    if (heldPointer === null || event.pointerId !== heldPointer) return;
    heldPointer = null;
    event.stopPropagation();
    event.preventDefault();
  }, true);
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
    if (lastPointerType === 'mouse' && !event.target.closest(kOwnInput)) toggleFullscreen();
  });

  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', toggleFullscreen);
  endButton.addEventListener('click', keyPress);
  againButton.addEventListener('click', () => { if (state === 'ended') startShow(); });
  yearChoice.addEventListener('change', () => {
    // Keys are the show's again once the year is chosen.
    yearChoice.blur();
    chooseYear(Number(yearChoice.value));
  });
  for (const id of ['share', 'share-end']) document.getElementById(id).addEventListener('click', shareLink);
  for (const id of ['save', 'save-end']) document.getElementById(id).addEventListener('click', saveVideo);
  videoCancel.addEventListener('click', () => { if (making) making.abort(); });

  // A phone held upright: a note in the border to turn it.
  const portrait = matchMedia('(orientation: portrait)');
  const showTurn = () => { turn.hidden = !(touchOnly && portrait.matches); };
  portrait.addEventListener('change', showTurn);
  showTurn();

  applyTexts();
  layout();
  new ResizeObserver(layout).observe(stage);

  // The offline cache (sw.js); browsers keep service workers to secure
  // origins, which include 127.0.0.1 and localhost.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    addEventListener('load', () => {
      navigator.serviceWorker.register(new URL('sw.js', siteBase), { scope: siteBase.href }).catch((error) => {
        console.warn(`The page will not work offline: ${error.message}`);
      });
    });
  }
})();
