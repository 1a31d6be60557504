// Benchmarks the web page in headless Chromium with painting: ticks held per
// second with both sides handed to the computer, the WebAssembly time to paint
// a tick's frame (median and 99th percentile), the time from loading the page
// to its first frame, and the page's size gzip-compressed.
//   node tools/bench/web_bench.js [WEB_BUILD_DIR] [SECONDS]   (build/web, 60)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { sleep, withBrowser } = require('../../web/chromium');

const USAGE = 'usage: node tools/bench/web_bench.js [WEB_BUILD_DIR [SECONDS]]   (build/web, 60)';

// The folder and the seconds, or a refusal with status 2: with the usage for
// an argument it does not take, in one line for seconds it cannot use.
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
  const option = args.find((arg) => arg.startsWith('-'));
  if (option !== undefined) refuse(`unknown option ${option}`);
  if (args.length > 2) refuse(`extra argument ${args[2]}`);
  const [folder = 'build/web', secondsText = '60'] = args;
  if (!/^[0-9]{1,6}$/.test(secondsText) || Number(secondsText) === 0) {
    refuse(`SECONDS ${JSON.stringify(secondsText)}: a whole number from 1 to 999999`, false);
  }
  return { pageDir: path.join(path.resolve(folder), 'page'), seconds: Number(secondsText) };
}

const { pageDir, seconds } = readCommandLine(process.argv.slice(2));
const LOADS = 5;
const KEPT_PAINT_TIMES = 8192;  // PaintTimes::kKept in web/main.cpp

const median = (values) => quantile(values, 0.5);
function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function openGame(session) {
  const page = session.watch(await session.browser.newPage());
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

async function tickRate(session) {
  const page = await openGame(session);
  await page.click('#game');
  await handToComputer(page, 'Digit9', 'left');
  await handToComputer(page, 'Digit0', 'right');
  const start = await paintTimes(page);
  await sleep(seconds * 1000);
  const end = await paintTimes(page);
  const ticks = end.count - start.count;
  const kept = Math.min(ticks, KEPT_PAINT_TIMES);
  const recent = [];
  for (let i = 1; i <= kept; ++i) recent.push(end.seconds[(end.count - i) % KEPT_PAINT_TIMES] * 1000);
  await page.close();
  return { ticks, elapsed: (end.now - start.now) / 1000, paints: recent };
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

withBrowser(pageDir, async (session) => {
  const loads = await loadTimes(session);
  console.log(`load to first frame: median ${median(loads).toFixed(0)} ms over ${LOADS} loads ` +
    `(${loads.map((t) => t.toFixed(0)).join(', ')})`);
  const run = await tickRate(session);
  console.log(`ticks: ${run.ticks} in ${run.elapsed.toFixed(1)} s, ${(run.ticks / run.elapsed).toFixed(1)} a second`);
  console.log(`painting a tick's frame in WebAssembly, last ${run.paints.length} ticks: ` +
    `median ${median(run.paints).toFixed(3)} ms, 99th percentile ${quantile(run.paints, 0.99).toFixed(3)} ms`);
  const size = pageSize();
  console.log(`page: ${size.raw} bytes, ${(size.gzipped / 1024).toFixed(0)} KiB gzip-compressed ` +
    `(${size.files.join('; ')})`);
  if (session.problems.length) console.log(`the page reported:\n  ${session.problems.join('\n  ')}`);
}).catch((error) => {
  console.error(`web_bench: ${error.stack || error}`);
  process.exitCode = 1;
});
