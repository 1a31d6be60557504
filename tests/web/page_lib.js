// What the page's tests in headless Chromium share (required): opening the
// game in a page, its score and ticks, where a player stands, read from the
// canvas's pixels, and the checks that a hold of some key, pad or button runs
// or jumps a player.
'use strict';
const { sleep } = require('../../web/chromium');

function fail(message) {
  console.log(`FAIL: ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

const ok = (message) => console.log(`ok: ${message}`);

const FLOOR_ROW = 595;  // a row through both domes, just above the floor
// Rows a dome standing on the floor never reaches (it stands from row 540 down)
// and a jumping one fills for most of its time in the air (it rises 156
// pixels, and is slowest near the top): a frame seldom looked at, on a busy
// machine, still finds it there.
const JUMP_ROWS = { top: 380, bottom: 530 };

// In the page: the canvas's pixel colour, the middle column of the pixels of a
// dome's colour along a row, and the widest run of pixels of that colour along
// any row of a band of rows, in one half of the court.
const IN_PAGE = `
  window.pixelAt = (x, y) => Array.from(
    document.getElementById('game').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3));
  window.isOrange = ([r, g, b]) => r >= 150 && r - g >= 50 && g - b >= 20;
  window.isBlue = ([r, g, b]) => b >= 150 && b - g >= 50 && g - r >= 20;
  window.domeMiddle = (test, row) => {
    const data = document.getElementById('game').getContext('2d').getImageData(0, row, 1024, 1).data;
    const columns = [];
    for (let x = 0; x < 1024; ++x) {
      if (test([data[4 * x], data[4 * x + 1], data[4 * x + 2]])) columns.push(x);
    }
    return columns.length ? columns.reduce((a, b) => a + b) / columns.length : -1;
  };
  window.widestRun = (test, left, top, bottom) => {
    const data = document.getElementById('game').getContext('2d').getImageData(left, top, 512, bottom - top).data;
    let widest = 0;
    let run = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (i % (512 * 4) === 0) run = 0;
      run = test([data[i], data[i + 1], data[i + 2]]) ? run + 1 : 0;
      widest = Math.max(widest, run);
    }
    return widest;
  };
`;

// Ticks painted so far, as the game counts them for its benchmark.
const ticksPainted = (page) => page.evaluate(() =>
  Number(new BigInt64Array(Module.HEAPU8.buffer, Module._volley_paint_times() + 8192 * 8, 1)[0]));
// The same, with the page's clock (ms) read at once: a test's own sleep may
// last longer than asked on a busy machine.
const ticksPaintedAt = (page) => page.evaluate(() => ({
  ticks: Number(new BigInt64Array(Module.HEAPU8.buffer, Module._volley_paint_times() + 8192 * 8, 1)[0]),
  ms: performance.now(),
}));

// Ticks a second, as the page's module plays them: the numbers the page reads
// of the game, so that no test restates them.
const ticksASecond = (page) => page.evaluate(() =>
  Math.round(1 / JSON.parse(Module.UTF8ToString(Module._volley_online_numbers())).tickSeconds));

// Waits for `ticks` ticks of game time (ticksASecond a second): on a loaded machine the
// game runs behind real time and drops what it cannot catch up, so waits that
// the game's rules set (a freeze, a run) are counted in its ticks. Gives up
// after wallSeconds.
async function waitTicks(page, ticks, wallSeconds = 60) {
  const start = await ticksPainted(page);
  const deadline = Date.now() + wallSeconds * 1000;
  while (await ticksPainted(page) - start < ticks && Date.now() < deadline) await sleep(50);
}

// Serves the page's document with these headers added, as another host might.
async function addDocumentHeaders(page, headers) {
  await page.setRequestInterception(true);
  page.on('request', async (request) => {
    if (request.resourceType() !== 'document') {
      request.continue();
      return;
    }
    const response = await fetch(request.url());
    request.respond({ status: response.status, headers: { ...Object.fromEntries(response.headers), ...headers },
      body: Buffer.from(await response.arrayBuffer()) });
  });
}

const gameStarted = (page) => page.waitForFunction(() => /score \d+ : \d+/.test(
  document.getElementById('game').getAttribute('aria-label')), { timeout: 60000 }).catch(() =>
  fail('the game did not start within 60 s'));

// Opens the page at url (the server's own by default) and waits for the game;
// viewport, when given, is emulated (with isMobile and hasTouch, a phone or a
// tablet); prepare, when given, runs in the page before any of the page's own
// scripts; documentHeaders are added to the page's own; page, when given, is
// the browser's page to open it in (a new one otherwise).
async function openGame(session, { viewport, prepare, documentHeaders, url = session.url, page: given } = {}) {
  const page = session.watch(given || await session.browser.newPage());
  if (viewport) await page.emulate({ viewport, userAgent: await session.browser.userAgent() });
  if (prepare) await page.evaluateOnNewDocument(prepare);
  // The page's service worker, once a game has started, answers for the host
  // without the headers added: the page is asked of the host itself.
  if (documentHeaders) await page.setBypassServiceWorker(true);
  if (documentHeaders) await addDocumentHeaders(page, documentHeaders);
  await page.goto(url);
  await gameStarted(page);
  await page.evaluate(IN_PAGE);
  await sleep(1000);  // the court drawn over a few frames
  return page;
}

const courtLabel = (page) => page.$eval('#game', (canvas) => canvas.getAttribute('aria-label'));

async function score(page) {
  const label = await courtLabel(page);
  const match = /score (\d+) : (\d+)/.exec(label);
  if (!match) fail(`the court's label "${label}" gives no score`);
  return [Number(match[1]), Number(match[2])];
}

async function holdKey(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// Each player: its dome's colour, its keys, and how far it may run (the wall
// and the net stop it).
const PLAYERS = {
  left: { colour: 'orange', run: { '-1': 'KeyA', 1: 'KeyD' }, jump: 'KeyW', leftmost: 60, rightmost: 496 - 60 },
  right: { colour: 'blue', run: { '-1': 'ArrowLeft', 1: 'ArrowRight' }, jump: 'ArrowUp',
    leftmost: 528 + 60, rightmost: 1024 - 60 },
};
const ROOM = 60;  // pixels a player needs ahead of it to show a run

const colourTest = (colour) => (colour === 'orange' ? 'isOrange' : 'isBlue');

const domeMiddle = (page, side) => page.evaluate((test, row) => window.domeMiddle(window[test], row),
  colourTest(PLAYERS[side].colour), FLOOR_ROW);

// The widest run of the side's dome colour in the rows only a jump reaches.
const jumpRun = (page, side) => page.evaluate((test, left, { top, bottom }) =>
  window.widestRun(window[test], left, top, bottom), colourTest(PLAYERS[side].colour),
side === 'left' ? 0 : 512, JUMP_ROWS);

// Waits, up to two seconds of play, for the side's player to stand on the
// floor (a jump takes under one); whether it does.
async function landed(page, side) {
  for (let waited = 0; waited < 240; waited += 12) {
    if (await domeMiddle(page, side) >= 0) return true;
    await waitTicks(page, 12);
  }
  return false;
}

const keyHold = (page, key) => ({
  name: key,
  down: () => page.keyboard.down(key),
  up: () => page.keyboard.up(key),
});

// Play freezes a quarter second after a point, so an attempt during which the
// score changed is tried again. The attempt calls mark() where its measured
// part starts (after any getting ready, which a point may interrupt freely),
// so that only that part has to fall between two points: on a slow page the
// getting ready can take a point's worth of play by itself.
async function triedOutsidePoints(page, what, attempt) {
  for (let tries = 1; tries <= 5; ++tries) {
    let scoreBefore = (await score(page)).join(' : ');
    const mark = async () => { scoreBefore = (await score(page)).join(' : '); };
    const result = await attempt(mark);
    if ((await score(page)).join(' : ') === scoreBefore) return result;
  }
  return fail(`${what}: a point was scored during each of 5 tries`);
}

// A hold of hold (default: the side's key) runs the player that way, by more
// than 20 pixels in half a second of play; a player with no room ahead first
// runs the other way on its key. hold = { name, down(), up() }.
async function checkRun(page, side, direction, who, hold = keyHold(page, PLAYERS[side].run[direction])) {
  const { leftmost, rightmost, run } = PLAYERS[side];
  const way = direction > 0 ? 'right' : 'left';
  const [before, after] = await triedOutsidePoints(page, `${who}, ${hold.name}`, async (mark) => {
    await landed(page, side);
    const at = await domeMiddle(page, side);
    if (direction > 0 ? at > rightmost - ROOM : at >= 0 && at < leftmost + ROOM) {
      await page.keyboard.down(run[-direction]);
      await waitTicks(page, 60);
      await page.keyboard.up(run[-direction]);
    }
    await mark();
    const start = await domeMiddle(page, side);
    await hold.down();
    await waitTicks(page, 60);  // half a second of play
    const end = await domeMiddle(page, side);
    await hold.up();
    return [start, end];
  });
  if (before < 0 || after < 0) fail(`${who}: no ${PLAYERS[side].colour} dome along row ${FLOOR_ROW}`);
  if (!((after - before) * direction > 20)) fail(`${who}, ${hold.name} held: dome from x ${before} to ${after}`);
  ok(`${hold.name} held moves the ${who} ${way}, x ${before.toFixed(0)} -> ${after.toFixed(0)}`);
}

// A hold of hold jumps the player: in some frame of the half second held, a
// row a dome standing on the floor never reaches shows a run of its colour as
// wide as a dome, where the ball (40 pixels across) shows none so wide. The
// trails of a jump stay a while, so the rows are first clear of them.
async function checkJump(page, side, who, hold = keyHold(page, PLAYERS[side].jump)) {
  const DOME = 80;   // pixels: the dome's width 20 rows below its top
  const CLEAR = 50;  // pixels: wider than the ball
  const [before, most] = await triedOutsidePoints(page, `${who}, ${hold.name}`, async (mark) => {
    if (!await landed(page, side)) fail(`${who}: no ${PLAYERS[side].colour} dome along row ${FLOOR_ROW}`);
    const clear = Date.now() + 10000;
    while (await jumpRun(page, side) >= CLEAR && Date.now() < clear) await waitTicks(page, 12);
    await mark();
    const start = await jumpRun(page, side);
    await hold.down();
    const from = await ticksPainted(page);
    let highest = 0;
    const deadline = Date.now() + 60000;
    while (await ticksPainted(page) - from < 60 && Date.now() < deadline) {
      highest = Math.max(highest, await jumpRun(page, side));
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    }
    await hold.up();
    return [start, highest];
  });
  if (!(before < CLEAR && most >= DOME)) {
    fail(`${who}, ${hold.name} held: rows ${JUMP_ROWS.top} to ${JUMP_ROWS.bottom} showed runs of its colour ` +
      `${before} pixels wide before, at most ${most} while held`);
  }
  ok(`${hold.name} held jumps the ${who}: a run of its colour ${most} pixels wide where the widest was ${before}`);
}

// A switch is locked while play is frozen (a quarter second after a switch or
// a point), so a tap that found it locked is tapped again. tap() taps once;
// wanted: whether the computer is to play the side afterwards.
async function switchComputer(page, side, wanted, tap, what) {
  const plays = `the computer plays the ${side} side`;
  for (let taps = 1; taps <= 5; ++taps) {
    await tap();
    await waitTicks(page, 45);  // past the switch's quarter-second freeze
    if ((await courtLabel(page)).includes(plays) === wanted) return;
  }
  fail(`${what}: "${await courtLabel(page)}" after 5 taps`);
}

const handToComputer = (page, key, side) =>
  switchComputer(page, side, true, () => holdKey(page, key, 100), key);

// The page's online match as the game tells it (web/match_status.h), its
// phase also named (phaseName, by the game's own numbers); null before the
// game has loaded or with no match.
const statusOf = (page) => page.evaluate(() => {
  if (typeof Module === 'undefined' || !Module.calledRun || !Module._volley_online_status) return null;
  const text = Module.UTF8ToString(Module._volley_online_status());
  if (!text) return null;
  const status = JSON.parse(text);
  const { phases } = JSON.parse(Module.UTF8ToString(Module._volley_online_numbers()));
  status.phaseName = Object.keys(phases).find((name) => phases[name] === status.phase);
  return status;
});

// The page's match status once `test` holds of it, or null after `seconds`.
async function waitForStatus(page, test, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const status = await statusOf(page);
    if (status && test(status)) return status;
    await sleep(20);
  }
  return null;
}

module.exports = {
  fail, ok, FLOOR_ROW, PLAYERS, ticksASecond, ticksPainted, ticksPaintedAt, waitTicks, openGame, courtLabel, score,
  holdKey, domeMiddle, landed, keyHold, triedOutsidePoints, checkRun, checkJump, switchComputer, handToComputer, statusOf, waitForStatus,
};
