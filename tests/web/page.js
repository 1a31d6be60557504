// The game's web page as a player meets it, in headless Chromium: the court,
// the keys, the computer players, Escape and "Play again" (keys let go after
// the end), a touch button, gamepads (and gamepads refused, throwing or
// changing at every look), and the arrows that must not scroll; no console
// error and no failed request throughout.
//   node page.js WEB_BUILD_DIR
'use strict';
const path = require('path');
const { sleep, withBrowser } = require('../../web/chromium');
const {
  fail, ok, ticksASecond, ticksPainted, ticksPaintedAt, waitTicks, openGame, courtLabel, score, holdKey, checkRun,
  handToComputer,
} = require('./page_lib');

const pageDir = path.join(path.resolve(process.argv[2] || 'build/web'), 'page');

async function checkCourt(page) {
  const size = await page.$eval('#game', (c) => [c.width, c.height, c.clientWidth, c.clientHeight]);
  if (size[0] !== 1024 || size[1] !== 600) fail(`the canvas is ${size[0]} x ${size[1]}`);
  if (Math.abs(size[2] / size[3] - 1024 / 600) > 0.01) fail(`shown ${size[2]} x ${size[3]}: shape lost`);
  ok(`the canvas is 1024 x 600, shown at ${size[2]} x ${size[3]}`);

  const net = await page.evaluate(() => {
    let pale = 0;
    for (let y = 545; y < 600; y += 2) {
      for (let x = 497; x < 528; x += 2) {
        const [r, g, b] = window.pixelAt(x, y);
        if (r >= 200 && g >= 200 && b >= 110 && r - b >= 25) ++pale;
      }
    }
    return pale;
  });
  if (net < 40) fail(`only ${net} pale yellow pixels where the net stands`);
  ok(`the net shows pale yellow (${net} sampled pixels)`);

  const left = await page.evaluate(() => window.pixelAt(256, 590));
  const right = await page.evaluate(() => window.pixelAt(768, 590));
  if (!await page.evaluate((p) => window.isOrange(p), left)) fail(`left dome is (${left}), not orange`);
  if (!await page.evaluate((p) => window.isBlue(p), right)) fail(`right dome is (${right}), not blue`);
  ok(`the left dome is orange (${left}), the right one blue (${right})`);
}

// The full-screen button shows the court as large as the screen allows, its
// shape kept and centred; leaving full screen brings the page back.
async function checkFullScreen(page) {
  await page.click('#full-screen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'court', { timeout: 10000 });
  const shown = await page.$eval('#game', (c) => {
    const box = c.getBoundingClientRect();
    return { x: box.x, y: box.y, width: box.width, height: box.height,
      screenWidth: window.innerWidth, screenHeight: window.innerHeight };
  });
  const fits = Math.abs(shown.width - Math.min(shown.screenWidth, shown.screenHeight * 1024 / 600)) < 2;
  const centred = Math.abs(2 * shown.x + shown.width - shown.screenWidth) < 2 &&
    Math.abs(2 * shown.y + shown.height - shown.screenHeight) < 2;
  if (!fits || !centred || Math.abs(shown.width / shown.height - 1024 / 600) > 0.01) {
    fail(`full screen shows the court at ${JSON.stringify(shown)}`);
  }
  ok(`full screen: the court at ${shown.width.toFixed(0)} x ${shown.height.toFixed(0)}, centred on ` +
    `${shown.screenWidth} x ${shown.screenHeight}`);
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => !document.fullscreenElement, { timeout: 10000 });
}

// Key 3 paints the court one plain colour taken from the tick's length. The
// page's ticks are stamped at the timer's due times, 1/120 s apart to within
// a rounding step, so held it paints the colour of a 1/120 s tick, (182, 0, 34),
// and the background laid over every frame settles on it.
const KEY_THREE_COLOUR = [182, 0, 34];

async function checkKeyThree(page) {
  await page.keyboard.down('Digit3');
  await sleep(1500);
  const colours = [];
  for (let frame = 0; frame < 12; ++frame) {
    colours.push(await page.evaluate(() => window.pixelAt(100, 150)));
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  }
  await page.keyboard.up('Digit3');
  await holdKey(page, 'Digit4', 100);  // the court's picture back
  // The ball may fly through the pixel now and then.
  const near = (c) => c.every((v, i) => Math.abs(v - KEY_THREE_COLOUR[i]) <= 3);
  const settled = colours.filter(near).length;
  if (settled < 10) {
    fail(`key 3 held: ${settled} of 12 frames show (${KEY_THREE_COLOUR}): ${colours.map((c) => `(${c})`).join(' ')}`);
  }
  ok(`key 3 held: ${settled} of 12 frames show the colour of a 1/120 s tick, (${KEY_THREE_COLOUR})`);
}

// Another tab in front hides the game's: no tick runs while it is hidden, and
// back in front the game goes on, without playing the time it was away.
async function checkHiddenTab(session, page) {
  const second = await ticksASecond(page);
  const other = await session.browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 10000 });
  const hiddenAt = await ticksPainted(page);
  await sleep(3000);
  const hiddenTicks = await ticksPainted(page) - hiddenAt;
  await page.bringToFront();
  await page.waitForFunction(() => !document.hidden, { timeout: 10000 });
  const back = await ticksPaintedAt(page);
  await sleep(1000);
  const later = await ticksPaintedAt(page);
  const firstSecond = later.ticks - back.ticks;
  const seconds = (later.ms - back.ms) / 1000;
  await waitTicks(page, 60, 30);
  const resumed = await ticksPainted(page) - back.ticks;
  await other.close();
  if (hiddenTicks > 2) fail(`${hiddenTicks} ticks ran in 3 s with the tab hidden`);
  // Not racing through the 3 s it missed (3 s of ticks, on top of those of
  // the real time that passed, and 10 for the frame under way), and going on.
  if (firstSecond > second * seconds + 10) fail(`${firstSecond} ticks in the ${seconds.toFixed(2)} s after coming back`);
  if (resumed < 60) fail(`only ${resumed} ticks in 30 s after coming back`);
  ok(`hidden for 3 s the game ran ${hiddenTicks} ticks; back in front, ${firstSecond} in the next ${seconds.toFixed(2)} s`);
}

async function checkNoScrolling(session) {
  const page = await openGame(session, { viewport: { width: 800, height: 400 } });
  await page.click('#game');
  for (const key of ['ArrowDown', 'Space', 'ArrowUp', 'PageDown']) await holdKey(page, key, 80);
  const scrolled = await page.evaluate(() => window.scrollY);
  if (scrolled !== 0) fail(`the arrows and space scrolled the page to ${scrolled}`);
  ok('with the game in focus, the arrows and space leave the page where it was');
  await page.close();
}

async function checkComputers(page) {
  await handToComputer(page, 'Digit9', 'left');
  await handToComputer(page, 'Digit0', 'right');
  const start = await score(page);
  ok(`9 and 0 hand both sides to the computer at ${start.join(' : ')}`);
  // Within 30 s of game time, however slowly it passes here.
  const second = await ticksASecond(page);
  const startTick = await ticksPainted(page);
  const deadline = Date.now() + 180000;
  let now = start;
  while (Date.now() < deadline && await ticksPainted(page) - startTick < 30 * second) {
    await sleep(250);
    now = await score(page);
    if (now[0] !== start[0] || now[1] !== start[1]) break;
  }
  if (now[0] === start[0] && now[1] === start[1]) {
    fail(`the score stayed ${start.join(' : ')} for ${(await ticksPainted(page) - startTick) / second} s of play`);
  }
  ok(`the computers play: the score went ${start.join(' : ')} -> ${now.join(' : ')}`);
}

const gameOverShows = (page, what) => page.waitForSelector('#over:not([hidden])', { timeout: 10000 })
  .catch(() => fail(`${what}: the game did not end within 10 s`));

async function playAgain(page) {
  await page.click('#again');
  await sleep(300);
  const fresh = await score(page);
  if (fresh[0] !== 0 || fresh[1] !== 0) fail(`"Play again" starts at ${fresh.join(' : ')}`);
  if (!await page.$eval('#over', (o) => o.hidden)) fail('"Play again" left the notice up');
}

// Escape and D are let go only once the game has ended: the next game sees
// their next presses all the same.
async function checkEscapeAndAgain(page) {
  await page.keyboard.down('KeyD');
  await page.keyboard.down('Escape');
  await gameOverShows(page, 'Escape held');
  await page.keyboard.up('Escape');
  await page.keyboard.up('KeyD');
  const label = await page.$eval('#again', (b) => b.textContent);
  if (label !== 'Play again') fail(`the button after Escape reads "${label}"`);
  ok('Escape ends the game and the page offers "Play again"');
  await playAgain(page);
  ok('"Play again" starts a fresh game at 0 : 0');
  await holdKey(page, 'Escape', 100);
  await gameOverShows(page, 'Escape pressed again after "Play again"');
  ok('Escape pressed again ends the next game too');
  await playAgain(page);
  await checkRun(page, 'left', 1, 'left player (D held when the game before ended)');
}

async function checkTouch(session) {
  const page = await openGame(session, { viewport: { width: 1024, height: 700, hasTouch: true, isMobile: true } });
  const button = await page.$('.touch.left button[data-key="4"]');
  const box = button && await button.boundingBox();
  if (!box) fail('no touch button for the left player running right');
  await checkRun(page, 'left', 1, 'left player', {
    name: "a touch on the left player's run-right button",
    down: () => page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2),
    up: () => page.touchscreen.touchEnd(),
  });
  await page.close();
}

// Two gamepads in the browser's list, in its first two slots, as the Gamepad
// API gives them (standard layout: buttons 12 to 15 the direction pad); the
// test presses them through window.fakePads.
function installFakePads() {
  const pad = (index) => ({
    id: 'test pad', index, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  });
  window.fakePads = [pad(0), pad(1), null, null];
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => window.fakePads });
}

const padHold = (page, name, press, release) => ({
  name, down: () => page.evaluate(press), up: () => page.evaluate(release),
});

// The first pad plays the left player, the second the right, and the second
// keeps its side when the first is unplugged.
async function checkGamepads(session) {
  const page = await openGame(session, { viewport: { width: 1100, height: 700 }, prepare: installFakePads });
  await page.click('#game');
  await checkRun(page, 'left', 1, 'left player', padHold(page, "the first gamepad's stick pushed right",
    () => { window.fakePads[0].axes[0] = 0.9; }, () => { window.fakePads[0].axes[0] = 0; }));
  await checkRun(page, 'right', 1, 'right player', padHold(page, "the second gamepad's direction pad right",
    () => { window.fakePads[1].buttons[15].pressed = true; }, () => { window.fakePads[1].buttons[15].pressed = false; }));
  await page.evaluate(() => { window.fakePads[0] = null; });
  await checkRun(page, 'right', 1, 'right player, the first gamepad unplugged',
    padHold(page, "the second gamepad's stick pushed right",
      () => { window.fakePads[1].axes[0] = 0.9; }, () => { window.fakePads[1].axes[0] = 0; }));
  await page.close();
}

// The gamepads the browser hands out, when it hands any out, go wrong in
// every way a browser or a page's host may make them: each case plays with
// the keyboard, the frames going on, and shows no notice.
const HOSTILE_PADS = [
  {
    what: 'the browser refuses the gamepads (Permissions-Policy: gamepad=())',
    headers: { 'Permissions-Policy': 'gamepad=()' },
    // Only then does the case test anything.
    async confirm(page) {
      const threw = await page.evaluate(() => {
        try {
          navigator.getGamepads();
          return false;
        } catch (error) {
          return true;
        }
      });
      if (!threw) fail('Chromium gave the gamepads all the same: nothing refused');
    },
  },
  {
    what: 'getGamepads throws once the game plays',
    prepare: `(${installFakePads})();
      const listed = navigator.getGamepads;
      Navigator.prototype.getGamepads = () => {
        if (window.padsRefused) throw new DOMException('refused', 'SecurityError');
        return listed();
      };`,
    async confirm(page) { await page.evaluate(() => { window.padsRefused = true; }); },
  },
  {
    what: 'getGamepads gives another set of pads at every call',
    prepare: `(${installFakePads})();
      let calls = 0;
      Navigator.prototype.getGamepads = () => (++calls % 2 ? [window.fakePads[0], null] : [null, window.fakePads[1]]);`,
    async confirm() {},
  },
];

async function checkHostilePads(session) {
  for (const { what, headers, prepare, confirm } of HOSTILE_PADS) {
    const page = await openGame(session, { viewport: { width: 1100, height: 700 }, prepare, documentHeaders: headers });
    await confirm(page);
    // A second of play within 20 s.
    const second = await ticksASecond(page);
    const before = await ticksPainted(page);
    await waitTicks(page, second, 20);
    const ticks = await ticksPainted(page) - before;
    if (ticks < second) fail(`${what}: ${ticks} ticks in 20 s`);
    await page.click('#game');
    await checkRun(page, 'left', 1, `left player (${what})`);
    if (!await page.$eval('#status', (line) => line.hidden)) {
      fail(`${what}: the page says "${await page.$eval('#status', (line) => line.textContent)}"`);
    }
    ok(`${what}: the game plays on, ${ticks} ticks played, and shows no notice`);
    await page.close();
  }
}

withBrowser(pageDir, async (session) => {
  const page = await openGame(session, { viewport: { width: 1100, height: 700 } });
  await checkCourt(page);
  await checkFullScreen(page);
  await page.click('#game');
  await checkRun(page, 'left', 1, 'left player');
  await checkRun(page, 'right', 1, 'right player');
  await checkComputers(page);
  await checkKeyThree(page);
  await checkHiddenTab(session, page);
  await checkEscapeAndAgain(page);
  await page.close();
  await checkTouch(session);
  await checkGamepads(session);
  await checkHostilePads(session);
  await checkNoScrolling(session);
  if (session.problems.length) fail(`the page reported:\n  ${session.problems.join('\n  ')}`);
  ok('no console error and no failed request');
}).catch((error) => {
  if (!process.exitCode) console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
