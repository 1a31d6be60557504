// Takes the page's screenshots on touch screens, in headless Chromium's device
// emulation (web/devices.js): a game in play with the touch buttons showing,
// held sideways with the computer playing the right side, upright and on a
// tablet with two players. Writes NAME.png into OUT_DIR, as the browser shows
// them; scripts/page-screenshots makes them small.
//   node web/screenshots.js PAGE_DIR OUT_DIR
'use strict';
const path = require('path');
const { sleep, withBrowser } = require('./chromium');
const { DEVICES } = require('./devices');

const [pageDir, outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node web/screenshots.js PAGE_DIR OUT_DIR');
  process.exit(2);
}

const SHOTS = [
  { device: 'phone-sideways', computerPlays: 'right' },
  { device: 'phone-upright' },
  { device: 'tablet' },
];

const courtLabel = (page) => page.$eval('#game', (canvas) => canvas.getAttribute('aria-label'));

// Taps the side's CPU button until the computer plays that side (a switch is
// locked for a quarter second after the one before).
async function handToComputer(page, side) {
  for (let tap = 0; tap < 5 && !(await courtLabel(page)).includes(`computer plays the ${side}`); ++tap) {
    const box = await (await page.$(`.touch.${side} .computer`)).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await sleep(500);
  }
  if (!(await courtLabel(page)).includes(`computer plays the ${side}`)) throw new Error(`${side}: no computer`);
}

withBrowser(path.resolve(pageDir), async (session) => {
  for (const shot of SHOTS) {
    const { viewport } = DEVICES.find((device) => device.name === shot.device);
    const page = await session.browser.newPage();
    await page.emulate({ viewport, userAgent: await session.browser.userAgent() });
    await page.goto(session.url);
    await page.waitForFunction(() => /score \d+ : \d+/.test(
      document.getElementById('game').getAttribute('aria-label')), { timeout: 60000 });
    if (shot.computerPlays) await handToComputer(page, shot.computerPlays);
    await sleep(2500);  // the ball in play, its trail drawn
    const file = path.join(path.resolve(outDir), `${shot.device}.png`);
    await page.screenshot({ path: file });
    console.log(file);
    await page.close();
  }
}).catch((error) => {
  console.error(`screenshots.js: ${error.stack || error}`);
  process.exitCode = 1;
});
