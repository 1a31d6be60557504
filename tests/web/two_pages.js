// Two pages of one online match, in headless Chromium (required by the online
// page tests): a page opened and its game awaited, the online panel's
// choices, and the check that a key held on one page moves its side on both.
'use strict';
const { sleep } = require('../../web/chromium');

const { check } = require('./checks');
const { statusOf, waitForStatus } = require('./page_lib');

const playerX = (page, side) => page.evaluate((s) => Module._volley_player_x(s), side);
const scoreOf = (page) => page.evaluate(() => `${Module._volley_score(0)} : ${Module._volley_score(1)}`);

const shown = (page, selector) => page.$eval(selector, (element) => element.getClientRects().length > 0);
const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);

async function openPage(session, context, url) {
  const page = session.watch(await context.newPage());
  await page.goto(url);
  await page.waitForFunction(() => typeof Module !== 'undefined' && typeof Module._volley_frame === 'function' &&
    /score \d+ : \d+/.test(document.getElementById('game').getAttribute('aria-label')), { timeout: 60000 });
  return page;
}

// The local game's "Play online", then one of its choices.
async function chooseOnline(page, button) {
  await page.click('#keys .show-online');
  await page.click(button);
}

// The page's panel says `words` (a regular expression) and offers the way
// back; taking it, the local game plays again.
async function checkWayBack(page, what, words) {
  await page.waitForFunction(() => document.getElementById('online-words').textContent !== '' &&
    !document.getElementById('online-choices').hidden, { timeout: 20000 }).catch(() => {});
  const sentence = await textOf(page, '#online-words');
  check(`${what}: the page says "${sentence}"`, words.test(sentence), `expected ${words}`);
  check(`${what}: the way back to the local game shows`, await shown(page, '#play-here'));
  await page.click('#play-here');
  await sleep(300);
  const panelGone = !(await shown(page, '#online'));
  const local = await page.evaluate(() => Module.UTF8ToString(Module._volley_online_status()) === '' &&
    /score \d+ : \d+/.test(document.getElementById('game').getAttribute('aria-label')));
  check(`${what}: back on the local game`, panelGone && local);
}

// Polls test() until it gives a value other than null, for up to `seconds`;
// the value, or null.
async function waitUntil(test, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value !== null || Date.now() > end) return value;
    await sleep(50);
  }
}

// Where the side's player stands on both courts once both agree and it has
// stood still for a fifth of a second; null if it never does in 10 s.
const standingOnBoth = (pages, sideIndex) => {
  let last = null;
  return waitUntil(async () => {
    const xs = await Promise.all(pages.map(({ page }) => playerX(page, sideIndex)));
    const still = last !== null && xs.every((x, i) => x === last[i]);
    last = xs;
    if (!still || Math.abs(xs[0] - xs[1]) >= 0.001) return null;
    await sleep(200);
    return xs;
  }, 10);
};

// A key held on one page moves that page's player on both courts, and the
// other player stays. The key is held until the holder's own court shows it
// moved (a busy machine can stall a page longer than any fixed hold), then let
// go, and both courts are read once the partner's copy has caught up. A point
// scored meanwhile puts both players back at their start, and a page stalled
// for the whole hold shows no run at all: such a try is made again, five times
// at most, so a key that never moves the player still fails.
async function checkKeyMovesBoth(pages, row) {
  const holderIndex = pages.findIndex((page) => page.side === row.side);
  const holder = pages[holderIndex].page;
  const sideIndex = row.side === 'left' ? 0 : 1;
  const untried = [];
  for (let attempt = 1; attempt <= 5; ++attempt) {
    // The players go back to their start only when a point's pause (a quarter
    // second) ends, so the try starts after 40 ticks with the score unchanged.
    const score = await scoreOf(pages[0].page);
    const { tick } = await statusOf(holder);
    await waitForStatus(holder, (s) => s.tick >= tick + 40, 20);
    if (await scoreOf(pages[0].page) !== score) {
      untried.push('a point was scored before the key');
      continue;
    }
    const before = await Promise.all(pages.map(({ page }) => playerX(page, sideIndex)));
    const otherBefore = await Promise.all(pages.map(({ page }) => playerX(page, 1 - sideIndex)));
    // The keys go to the page in front, as a person's would.
    await holder.bringToFront();
    await holder.focus('#game');
    await holder.keyboard.down(row.key);
    const ranOnHolder = async () => (await playerX(holder, sideIndex) - before[holderIndex]) * row.direction > 60;
    const ran = await waitUntil(async () => (await ranOnHolder() ? true : null), 10);
    await holder.keyboard.up(row.key);
    if (!ran) {
      untried.push('the holder\'s own court showed no run in 10 s');
      continue;
    }
    const after = await standingOnBoth(pages, sideIndex) ||
      await Promise.all(pages.map(({ page }) => playerX(page, sideIndex)));
    const otherAfter = await Promise.all(pages.map(({ page }) => playerX(page, 1 - sideIndex)));
    if (await scoreOf(pages[0].page) !== score) {
      untried.push('a point was scored while the key was held');
      continue;
    }
    const moved = after.map((x, i) => (x - before[i]) * row.direction);
    check(`${row.key} held on the ${row.side} page moves the ${row.side} player on both courts ` +
      `(${moved.map((d) => d.toFixed(0)).join(' and ')} pixels)`, moved.every((d) => d > 40));
    check(`the ${row.side} player stands at the same place on both courts (${after.map((x) => x.toFixed(1))})`,
      Math.abs(after[0] - after[1]) < 0.001);
    check(`the other player stays where it stood on both courts`,
      otherAfter.every((x, i) => Math.abs(x - otherBefore[i]) < 0.001), `${otherBefore} -> ${otherAfter}`);
    return;
  }
  check(`${row.key} on the ${row.side} page: a try that shows the key's effect`, false, untried.join('; '));
}

module.exports = { checkKeyMovesBoth, checkWayBack, chooseOnline, openPage, playerX, scoreOf, shown, textOf, waitUntil };
