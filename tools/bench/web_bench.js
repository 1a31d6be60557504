// Benchmarks the web page in headless Chromium with painting: ticks held per
// second with both sides handed to the computer, the WebAssembly time to paint
// a tick's frame (median, 99th percentile, mean), what each of the page's
// animation frames costs (the game's call, and within it putting the frame on
// the canvas), the time from loading the page to its first frame, and the
// page's size gzip-compressed.
//   node tools/bench/web_bench.js [--throttle RATE] [WEB_BUILD_DIR] [SECONDS]   (build/web, 60)
// --throttle slows the page's processor RATE times (the developer tools' CPU
// throttling), as a phone would be: 4 for a mid-range one.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { sleep, withBrowser } = require('../../web/chromium');

const USAGE = 'usage: node tools/bench/web_bench.js [--throttle RATE] [WEB_BUILD_DIR [SECONDS]]   (build/web, 60)';

// The throttle, the folder and the seconds, or a refusal with status 2: with
// the usage for an argument it does not take, in one line for a value it
// cannot use.
function readCommandLine(args) {
  const refuse = (reason, withUsage = true) => {
    console.error(`web_bench.js: ${reason}`);
    if (withUsage) console.error(USAGE);
    process.exit(2);
  };
  if (args[0] === '--help') {
    console.log(USAGE);
    process.exit(0);
  }
  let throttle = 1;
  const positional = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--throttle') {
      const rateText = args[++i];
      if (rateText === undefined) refuse('--throttle needs a RATE');
      throttle = Number(rateText);
      if (!/^[0-9.]+$/.test(rateText) || !(throttle >= 1 && throttle <= 100)) {
        refuse(`--throttle ${JSON.stringify(rateText)}: a rate from 1 to 100`, false);
      }
    } else if (args[i].startsWith('-')) {
      refuse(`unknown option ${args[i]}`);
    } else {
      positional.push(args[i]);
    }
  }
  if (positional.length > 2) refuse(`extra argument ${positional[2]}`);
  const [folder = 'build/web', secondsText = '60'] = positional;
  if (!/^[0-9]{1,6}$/.test(secondsText) || Number(secondsText) === 0) {
    refuse(`SECONDS ${JSON.stringify(secondsText)}: a whole number from 1 to 999999`, false);
  }
  return { pageDir: path.join(path.resolve(folder), 'page'), seconds: Number(secondsText), throttle };
}

const options = readCommandLine(process.argv.slice(2));
const { pageDir, seconds } = options;
const LOADS = 5;
const KEPT_PAINT_TIMES = 8192;  // PaintTimes::kKept in web/main.cpp

const median = (values) => quantile(values, 0.5);
const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function openGame(session) {
  const page = session.watch(await session.browser.newPage());
  if (options.throttle !== 1) {
    const devTools = await page.target().createCDPSession();
    await devTools.send('Emulation.setCPUThrottlingRate', { rate: options.throttle });
  }
  await page.setViewport({ width: 1100, height: 700 });
  await page.goto(session.url);
  await page.waitForFunction(() => performance.getEntriesByName('volley-first-frame').length > 0,
    { timeout: 60000 });
  return page;
}

async function loadTimes(session) {
  const times = [];
  for (let i = 0; i < LOADS; ++i) {
    const page = await openGame(session);
    times.push(await page.evaluate(() => performance.getEntriesByName('volley-first-frame')[0].startTime));
    await page.close();
  }
  return times;
}

// The paint times and the count of ticks painted, read from the game's memory.
const paintTimes = (page) => page.evaluate((kept) => {
  const at = Module._volley_paint_times();
  const count = Number(new BigInt64Array(Module.HEAPU8.buffer, at + kept * 8, 1)[0]);
  const seconds = Array.from(new Float64Array(Module.HEAPU8.buffer, at, kept));
  return { count, seconds, now: performance.now() };
}, KEPT_PAINT_TIMES);

async function handToComputer(page, key, side) {
  for (let tap = 0; tap < 10; ++tap) {
    await page.keyboard.down(key);
    await sleep(100);
    await page.keyboard.up(key);
    await sleep(500);
    const label = await page.$eval('#game', (canvas) => canvas.getAttribute('aria-label'));
    if (label.includes(`the computer plays the ${side} side`)) return;
  }
  throw new Error(`${key} did not hand the ${side} side to the computer`);
}

// Times, from the page's side, each call of the game at an animation frame
// and each frame it puts on the canvas, in milliseconds.
const watchFrameCosts = (page) => page.evaluate(() => {
  const costs = { frames: [], shows: [] };
  const timed = (name, into) => {
    const call = Module[name];
    Module[name] = (...args) => {
      const start = performance.now();
      const result = call(...args);
      into.push(performance.now() - start);
      return result;
    };
  };
  timed('_volley_frame', costs.frames);
  timed('showFrame', costs.shows);
  globalThis.volleyFrameCosts = costs;
});

const takeFrameCosts = (page) => page.evaluate(() => {
  const costs = globalThis.volleyFrameCosts;
  return { frames: costs.frames.splice(0), shows: costs.shows.splice(0) };
});

async function tickRate(session) {
  const page = await openGame(session);
  await page.click('#game');
  await handToComputer(page, 'Digit9', 'left');
  await handToComputer(page, 'Digit0', 'right');
  await watchFrameCosts(page);
  await takeFrameCosts(page);
  const start = await paintTimes(page);
  await sleep(seconds * 1000);
  const end = await paintTimes(page);
  const costs = await takeFrameCosts(page);
  const ticks = end.count - start.count;
  const kept = Math.min(ticks, KEPT_PAINT_TIMES);
  const recent = [];
  for (let i = 1; i <= kept; ++i) recent.push(end.seconds[(end.count - i) % KEPT_PAINT_TIMES] * 1000);
  await page.close();
  return { ticks, elapsed: (end.now - start.now) / 1000, paints: recent, ...costs };
}

function pageSize() {
  let raw = 0;
  let gzipped = 0;
  const files = fs.readdirSync(pageDir).sort().map((name) => {
    const body = fs.readFileSync(path.join(pageDir, name));
    const packed = zlib.gzipSync(body, { level: 9 }).length;
    raw += body.length;
    gzipped += packed;
    return `${name} ${body.length} -> ${packed}`;
  });
  return { raw, gzipped, files };
}

const summary = (values) => `median ${median(values).toFixed(3)} ms, ` +
  `99th percentile ${quantile(values, 0.99).toFixed(3)} ms, mean ${mean(values).toFixed(3)} ms`;
const total = (values) => values.reduce((sum, value) => sum + value, 0);

// Where each second of the run went, in milliseconds: the game's calls, and
// within them painting and putting frames on the canvas; the rest of the
// calls is the ticks' steps and copying the frame out.
function perSecond(run) {
  const share = (values) => (total(values) / run.elapsed).toFixed(1);
  const rest = (total(run.frames) - total(run.paints) - total(run.shows)) / run.elapsed;
  return `of each second: the game's calls ${share(run.frames)} ms, painting ${share(run.paints)} ms, ` +
    `putting frames on the canvas ${share(run.shows)} ms, the rest of the calls ${rest.toFixed(1)} ms`;
}

withBrowser(pageDir, async (session) => {
  if (options.throttle !== 1) console.log(`processor throttled ${options.throttle} times`);
  const loads = await loadTimes(session);
  console.log(`load to first frame: median ${median(loads).toFixed(0)} ms over ${LOADS} loads ` +
    `(${loads.map((t) => t.toFixed(0)).join(', ')})`);
  const run = await tickRate(session);
  console.log(`ticks: ${run.ticks} in ${run.elapsed.toFixed(1)} s, ${(run.ticks / run.elapsed).toFixed(1)} a second`);
  console.log(`painting a tick's frame in WebAssembly, last ${run.paints.length} ticks: ${summary(run.paints)}`);
  console.log(`each animation frame, ${run.frames.length} in ${run.elapsed.toFixed(1)} s: ` +
    `the game's call (ticks, paints, frame shown) ${summary(run.frames)}`);
  console.log(`  of which putting the frame on the canvas, ${run.shows.length} times: ${summary(run.shows)}`);
  if (run.paints.length === run.ticks) console.log(perSecond(run));
  const size = pageSize();
  console.log(`page: ${size.raw} bytes, ${(size.gzipped / 1024).toFixed(0)} KiB gzip-compressed ` +
    `(${size.files.join('; ')})`);
  if (session.problems.length) console.log(`the page reported:\n  ${session.problems.join('\n  ')}`);
}).catch((error) => {
  console.error(`web_bench: ${error.stack || error}`);
  process.exitCode = 1;
});
