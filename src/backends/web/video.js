// The video behind the page's Save video control, loaded only when asked
// for. One show cycle of the chosen year from a scene of its own (the show's
// exact frames, not the canvas), 1280x960 like newyear-render --video: each
// show pixel 4 wide and 4 or 5 high, without smoothing; frame n shown from
// tick n - 1 (the module gives the length of a tick). WebCodecs encodes it
// faster than real time, H.264 in MP4 where the browser can, else VP9 in
// WebM; mediabunny writes the file. Without WebCodecs a canvas of the same
// frames is recorded by MediaRecorder, one frame a tick, in real time.
import {
  BufferTarget, Mp4OutputFormat, Output, VideoSample, VideoSampleSource, WebMOutputFormat, canEncodeVideo,
} from 'mediabunny';

const kShowWidth = 320;
const kShowHeight = 200;
const kWidth = 1280;
const kHeight = 960;
const kBitrate = 4000000;
const kKeyFrameSeconds = 2;

// Row y of the video repeats show row floor(y * 200 / 960), as newyear-render's scaler.
const kSourceRows = Uint16Array.from({ length: kHeight }, (_, y) => Math.floor(y * kShowHeight / kHeight));

// 320x200 RGBA into 1280x960 (`out`, one 32-bit word a pixel).
function enlarge(rgba, out) {
  const pixels = new Uint32Array(rgba.buffer, rgba.byteOffset, kShowWidth * kShowHeight);
  const row = new Uint32Array(kWidth);
  let built = -1;
  for (let y = 0; y < kHeight; ++y) {
    const source = kSourceRows[y];
    if (source !== built) {
      const from = source * kShowWidth;
      for (let x = 0; x < kShowWidth; ++x) row.fill(pixels[from + x], 4 * x, 4 * x + 4);
      built = source;
    }
    out.set(row, y * kWidth);
  }
}

// The same enlargement as 4:2:0 YUV in BT.709's limited range, the colours
// newyear-render's H.264 and VP9 files have, so that the video looks the same
// whichever made it. `out` holds the Y plane, then U, then V. A chroma sample
// covers 2x2 video pixels: one show column (each is 4 wide) and one or two
// show rows.
const kChromaWidth = kWidth / 2;
const kChromaHeight = kHeight / 2;
function luma(r, g, b) {
  return Math.round(16 + 219 * (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255);
}
function chroma(r, g, b) {
  return [Math.round(128 + 224 * (-0.2126 * r - 0.7152 * g + 0.9278 * b) / 1.8556 / 255),
    Math.round(128 + 224 * (0.7874 * r - 0.7152 * g - 0.0722 * b) / 1.5748 / 255)];
}
function enlargeYuv(rgba, out) {
  const lumaRow = new Uint8Array(kWidth);
  let built = -1;
  for (let y = 0; y < kHeight; ++y) {
    const source = kSourceRows[y];
    if (source !== built) {
      for (let x = 0; x < kShowWidth; ++x) {
        const p = 4 * (source * kShowWidth + x);
        lumaRow.fill(luma(rgba[p], rgba[p + 1], rgba[p + 2]), 4 * x, 4 * x + 4);
      }
      built = source;
    }
    out.set(lumaRow, y * kWidth);
  }
  const u = kWidth * kHeight;
  const v = u + kChromaWidth * kChromaHeight;
  for (let cy = 0; cy < kChromaHeight; ++cy) {
    const top = kSourceRows[2 * cy] * kShowWidth;
    const bottom = kSourceRows[2 * cy + 1] * kShowWidth;
    for (let x = 0; x < kShowWidth; ++x) {
      const p = 4 * (top + x);
      const q = 4 * (bottom + x);
      const [cb, cr] = chroma((rgba[p] + rgba[q]) / 2, (rgba[p + 1] + rgba[q + 1]) / 2, (rgba[p + 2] + rgba[q + 2]) / 2);
      const at = cy * kChromaWidth + 2 * x;
      out[u + at] = cb;
      out[u + at + 1] = cb;
      out[v + at] = cr;
      out[v + at + 1] = cr;
    }
  }
}

// The video is made between the page's animation callbacks, a few
// milliseconds of each display frame, so that the show on the canvas keeps
// its ticks meanwhile (a loop of the encoder's promises alone would hold the
// page for the whole cycle, and back-to-back tasks put off its callbacks).
const kBudgetMs = 8;
let sliceStart = -Infinity;
async function yieldToPage() {
  if (performance.now() - sliceStart < kBudgetMs) return;
  await new Promise((resolve) => requestAnimationFrame(resolve));
  // After the page's own callbacks of this display frame.
  await new Promise((resolve) => setTimeout(resolve, 0));
  sliceStart = performance.now();
}

function aborted() {
  return new DOMException('The video was cancelled.', 'AbortError');
}

// The first codec and file kind the browser encodes at this size and rate.
async function chooseKind(framesPerSecond) {
  const options = { width: kWidth, height: kHeight, bitrate: kBitrate, frameRate: framesPerSecond };
  if (await canEncodeVideo('avc', options)) {
    return { codec: 'avc', format: new Mp4OutputFormat({ fastStart: 'in-memory' }), type: 'video/mp4', extension: 'mp4' };
  }
  if (await canEncodeVideo('vp9', options)) {
    return { codec: 'vp9', format: new WebMOutputFormat(), type: 'video/webm', extension: 'webm' };
  }
  return null;
}

async function encode({ show, year, signal, progress }, kind, { tickSeconds, framesPerSecond }) {
  const output = new Output({ format: kind.format, target: new BufferTarget() });
  const source = new VideoSampleSource({
    codec: kind.codec, bitrate: kBitrate, keyFrameInterval: kKeyFrameSeconds, latencyMode: 'quality',
  });
  output.addVideoTrack(source, { frameRate: framesPerSecond });
  await output.start();
  await yieldToPage();
  const picture = new Uint8Array(kWidth * kHeight + 2 * kChromaWidth * kChromaHeight);
  try {
    if (!show.recordStart(year)) throw new Error('the show could not start');
    for (let n = 0; ; ++n) {
      if (signal.aborted) throw aborted();
      const rgba = show.recordFrame();
      if (!rgba) break;
      enlargeYuv(rgba, picture);
      // VideoFrame copies the pixels, so the picture can be drawn anew at once.
      const frame = new VideoFrame(picture, {
        format: 'I420', codedWidth: kWidth, codedHeight: kHeight,
        colorSpace: { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false },
        timestamp: Math.round(n * tickSeconds * 1e6), duration: Math.round(tickSeconds * 1e6),
      });
      const sample = new VideoSample(frame);
      try {
        await source.add(sample);
      } finally {
        sample.close();
      }
      progress(n + 1);
      await yieldToPage();
    }
    source.close();
    await output.finalize();
  } catch (error) {
    await output.cancel().catch(() => {});
    throw error;
  } finally {
    show.recordEnd();
  }
  return { blob: new Blob([output.target.buffer], { type: kind.type }), type: kind.type, extension: kind.extension };
}

// The same frames drawn on a canvas of their own at the show's pace, recorded.
async function record({ show, year, signal, progress }, { tickSeconds }) {
  const type = ['video/mp4;codecs=avc1', 'video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']
    .find((t) => MediaRecorder.isTypeSupported(t));
  if (!type) throw new Error('this browser records no video');
  const canvas = document.createElement('canvas');
  canvas.width = kWidth;
  canvas.height = kHeight;
  const context = canvas.getContext('2d', { alpha: false });
  const image = new ImageData(kWidth, kHeight);
  const picture = new Uint32Array(image.data.buffer);
  const stream = canvas.captureStream(0);
  const [track] = stream.getVideoTracks();
  const recorder = new MediaRecorder(stream, { mimeType: type, videoBitsPerSecond: kBitrate });
  const chunks = [];
  recorder.ondataavailable = (event) => { if (event.data.size) chunks.push(event.data); };
  const stopped = new Promise((resolve) => { recorder.onstop = resolve; });
  if (!show.recordStart(year)) throw new Error('the show could not start');
  try {
    recorder.start();
    const start = performance.now();
    for (let n = 0; ; ++n) {
      if (signal.aborted) throw aborted();
      const rgba = show.recordFrame();
      if (!rgba) break;
      enlarge(rgba, picture);
      context.putImageData(image, 0, 0);
      track.requestFrame();
      progress(n + 1);
      const due = start + (n + 1) * tickSeconds * 1000;
      await new Promise((resolve) => setTimeout(resolve, Math.max(0, due - performance.now())));
    }
  } finally {
    show.recordEnd();
    recorder.stop();
    track.stop();
  }
  await stopped;
  const kind = type.split(';')[0];
  return { blob: new Blob(chunks, { type: kind }), type: kind, extension: kind === 'video/mp4' ? 'mp4' : 'webm' };
}

// `show` is the module's page interface, with the length of a tick in
// seconds as a fraction (tickNumerator / tickDenominator, 32768 / 596591);
// `progress(framesDone)` is told of each frame. Resolves to {blob, type,
// extension}; rejects with an AbortError when `signal` is aborted.
export async function makeVideo(request) {
  const { tickNumerator, tickDenominator } = request.show;
  const rate = { tickSeconds: tickNumerator / tickDenominator, framesPerSecond: tickDenominator / tickNumerator };
  await yieldToPage();
  const kind = typeof VideoEncoder === 'undefined' ? null : await chooseKind(rate.framesPerSecond);
  await yieldToPage();
  return kind ? encode(request, kind, rate) : record(request, rate);
}
