// The page on touch screens, in Chromium's device emulation (web/devices.js):
// a phone upright and sideways, a wider phone sideways, a tablet both ways.
// On each, the court keeps its shape and no button lies on it (nor on the
// rows where the players stand); every button is at least 44 x 44, on the
// screen and a thumb's room from the next; the document does not scroll; and
// a touch on each button does what it says: runs left, runs right, jumps, or
// hands the side to the computer, when its run and jump buttons give way and
// the other side's grow, and takes it back. Two fingers at once; a computer
// with a mouse shows the page with no buttons, as it always has.
//   node touch_layout.js WEB_BUILD_DIR
'use strict';
const path = require('path');
const { withBrowser } = require('../../web/chromium');
const { DEVICES } = require('../../web/devices');
const {
  fail, ok, ticksPainted, openGame, landed, checkRun, checkJump, switchComputer,
} = require('./page_lib');

const pageDir = path.join(path.resolve(process.argv[2] || 'build/web'), 'page');
const SMALLEST_BUTTON = 44;  // CSS pixels, the usual least for a finger
const THUMB_ROOM = 8;        // CSS pixels between two buttons at least
const COURT_SHAPE = 1024 / 600;

// What the page shows: the screen, the court's canvas, the buttons showing
// (each with its side and key), whether the line suggesting turning the
// screen and the keys' section show, and how far the document reaches.
const layout = (page) => page.evaluate(() => {
  const box = (element) => {
    const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  };
  const shows = (element) => element.getClientRects().length > 0;
  const buttons = [...document.querySelectorAll('#stage button')].filter(shows).map((button) => ({
    name: button.getAttribute('aria-label') || button.textContent,
    side: button.closest('.touch')?.classList.contains('left') ? 'left'
      : button.closest('.touch') ? 'right' : null,
    key: button.dataset.key,
    ...box(button),
  }));
  return {
    screen: { width: innerWidth, height: innerHeight },
    court: box(document.getElementById('game')),
    buttons,
    turnLine: shows(document.querySelector('#turn p')),
    keys: shows(document.getElementById('keys')),
    documentSize: { width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight },
  };
});

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const distance = (a, b) => Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
const describe = (r) => `${r.width.toFixed(0)} x ${r.height.toFixed(0)} at (${r.left.toFixed(0)}, ${r.top.toFixed(0)})`;

// Every button showing: off the court, large enough, on the screen, and a
// thumb's room from every other.
function checkButtons(what, { screen, court, buttons }) {
  for (const button of buttons) {
    if (overlaps(button, court)) fail(`${what}: ${button.name} (${describe(button)}) lies on the court (${describe(court)})`);
    if (button.width < SMALLEST_BUTTON || button.height < SMALLEST_BUTTON) {
      fail(`${what}: ${button.name} is ${describe(button)}, under ${SMALLEST_BUTTON} x ${SMALLEST_BUTTON}`);
    }
    if (button.left < 0 || button.top < 0 || button.right > screen.width || button.bottom > screen.height) {
      fail(`${what}: ${button.name} (${describe(button)}) is not all on the ${screen.width} x ${screen.height} screen`);
    }
    for (const other of buttons) {
      if (other !== button && distance(button, other) < THUMB_ROOM) {
        fail(`${what}: ${button.name} (${describe(button)}) and ${other.name} (${describe(other)}) are ` +
          `${distance(button, other).toFixed(1)} pixels apart`);
      }
    }
  }
}

// The court and the buttons where the device's layout wants them.
function checkPlaces(device, shown) {
  const { screen, court, buttons } = shown;
  const what = device.name;
  if (Math.abs(court.width / court.height - COURT_SHAPE) > 0.01) fail(`${what}: the court is ${describe(court)}`);
  const touchButtons = buttons.filter((button) => button.side);
  if (device.buttons === 'none') {
    if (touchButtons.length) fail(`${what}: touch buttons show: ${touchButtons.map((b) => b.name).join(', ')}`);
    const asEver = Math.min(screen.width, screen.height * COURT_SHAPE);
    if (Math.abs(court.width - asEver) > 1 || court.top > 1 || !shown.keys) {
      fail(`${what}: the court is ${describe(court)}, the keys ${shown.keys ? '' : 'not '}shown`);
    }
    ok(`${what}: no touch button, the court ${describe(court)} and the keys below it, as ever`);
    return;
  }
  if (touchButtons.length !== 8) fail(`${what}: ${touchButtons.length} touch buttons show, not 8`);
  if (shown.keys) fail(`${what}: the keys' section shows on a touch screen`);
  checkButtons(what, shown);
  const onTheirSide = touchButtons.every((button) => (device.buttons === 'beside'
    ? (button.side === 'left' ? button.right <= court.left : button.left >= court.right)
    : button.top >= court.bottom &&
      (button.side === 'left' ? button.right <= screen.width / 2 : button.left >= screen.width / 2)));
  if (!onTheirSide) fail(`${what}: not every side's buttons are ${device.buttons} the court, on its side`);
  if (device.buttons === 'beside' && court.height < screen.height - 1) {
    fail(`${what}: the court (${describe(court)}) does not take the height, ${screen.height}`);
  }
  if (device.buttons === 'below' && (court.top > 1 || court.width < screen.width - 1)) {
    fail(`${what}: the court (${describe(court)}) is not across the top`);
  }
  const upright = screen.height > screen.width;
  if (shown.turnLine !== upright) fail(`${what}: the line about turning the screen ${shown.turnLine ? 'shows' : 'is missing'}`);
  ok(`${what}: the court ${describe(court)}, each side's 4 buttons ${device.buttons} it, none on it, each at ` +
    `least ${SMALLEST_BUTTON} x ${SMALLEST_BUTTON} and ${THUMB_ROOM} pixels from the next` +
    `${upright ? ', the line about turning the screen showing' : ''}`);
}

// Nothing scrolls: the document fits the screen, and neither a script nor a
// finger dragged up across the buttons moves it.
async function checkNoScrolling(page, what, shown) {
  const { screen, documentSize, buttons } = shown;
  if (documentSize.width > screen.width || documentSize.height > screen.height) {
    fail(`${what}: the document is ${documentSize.width} x ${documentSize.height} on a ` +
      `${screen.width} x ${screen.height} screen`);
  }
  await page.evaluate(() => window.scrollTo(0, 10000));
  const from = buttons.find((button) => button.side === 'left' && /run left/.test(button.name));
  const finger = await page.touchscreen.touchStart(from.left + from.width / 2, from.bottom - 2);
  for (let step = 1; step <= 5; ++step) await finger.move(from.left + from.width / 2, from.bottom - 2 - step * 40);
  await finger.end();
  const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY]);
  if (scrolled[0] !== 0 || scrolled[1] !== 0) fail(`${what}: the page scrolled to (${scrolled})`);
  ok(`${what}: the document fits the screen and does not scroll`);
}

// A finger held on a button, found where it stands when the finger comes down.
function touchHold(page, selector, name) {
  let finger = null;
  return {
    name,
    async down() {
      const box = await (await page.$(selector)).boundingBox();
      if (!box) fail(`${name}: the button does not show`);
      finger = await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
    },
    up: () => finger.end(),
  };
}

const button = (side, role) => `.touch.${side} .${role}`;
const area = (shown, side, key) => {
  const found = shown.buttons.find((b) => b.side === side && b.key === key);
  return found ? found.width * found.height : 0;
};

// CPU hands the side to the computer: its run and jump buttons give way, its
// CPU button stays, the other side's buttons grow, and nothing lands on the
// court; CPU again takes the side back and the buttons return.
async function checkComputerButton(page, device, side) {
  const what = `${device.name}, the ${side} side's CPU`;
  const other = side === 'left' ? 'right' : 'left';
  const before = await layout(page);
  const tap = async () => {
    const hold = touchHold(page, button(side, 'computer'), what);
    await hold.down();
    await hold.up();
  };
  await switchComputer(page, side, true, tap, what);
  const after = await layout(page);
  const sideButtons = after.buttons.filter((b) => b.side === side);
  if (sideButtons.length !== 1 || !/computer or you/.test(sideButtons[0].name)) {
    fail(`${what}: the side shows ${sideButtons.map((b) => b.name).join(', ') || 'no button'}, not its CPU alone`);
  }
  const grown = after.buttons.filter((b) => b.side === other && !/computer/.test(b.name)).map((b) =>
    [b.name, area(before, other, b.key), area(after, other, b.key)]);
  const notGrown = grown.filter(([, was, is]) => !(is > was));
  if (grown.length !== 3 || notGrown.length) {
    fail(`${what}: the ${other} side's buttons did not all grow: ${grown.map(([n, w, i]) => `${n} ${w} -> ${i}`).join('; ')}`);
  }
  checkButtons(`${what} (the computer plays the ${side} side)`, after);
  ok(`${what} hands it to the computer: its run and jump buttons give way, the ${other} side's grow ` +
    `(${grown.map(([n, w, i]) => `${(i / w).toFixed(2)} times`).join(', ')})`);
  await switchComputer(page, side, false, tap, `${what} again`);
  const back = await layout(page);
  if (back.buttons.filter((b) => b.side === side).length !== 4) fail(`${what} again: the side's buttons did not return`);
  ok(`${what} again takes the side back, its buttons return`);
}

// Where both players stand and the score, read in one look at the page.
const bothPlayers = (page) => page.evaluate(() => ({
  score: document.getElementById('game').getAttribute('aria-label').replace(/,.*/s, ''),
  x: [window.domeMiddle(window.isOrange, 595), window.domeMiddle(window.isBlue, 595)],
}));

// Two fingers at once, one on each side: both players run, each towards the
// side of its half with more room. With both running off, the ball (served
// onto a player standing still) soon falls and a point puts them back where
// they started, so the players are measured from a look with the same score:
// the first, or the first after a point or after they were put back. However often the page is looked at,
// both must get 20 pixels ahead of that look while the fingers stay down.
async function checkTwoFingers(page, what) {
  const middles = [248, 776];
  const sides = ['left', 'right'];
  for (const side of sides) await landed(page, side);
  const first = await bothPlayers(page);
  const ways = first.x.map((x, i) => (x > middles[i] ? -1 : 1));
  const boxes = await Promise.all(sides.map(async (side, i) =>
    (await page.$(button(side, ways[i] < 0 ? 'run-left' : 'run-right'))).boundingBox()));
  const fingers = [];
  for (const box of boxes) fingers.push(await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2));
  let before = first;
  let after = null;
  const from = await ticksPainted(page);
  while (await ticksPainted(page) - from < 600) {
    const look = await bothPlayers(page);
    // A point, or players put back after one (they move against their way),
    // starts the measure again.
    const putBack = look.x.some((x, i) => x >= 0 && (x - before.x[i]) * ways[i] < -20);
    if (look.score !== before.score || putBack || before.x.some((x) => x < 0)) {
      before = look;
      continue;
    }
    if (look.x.every((x, i) => x >= 0 && (x - before.x[i]) * ways[i] > 20)) {
      after = look;
      break;
    }
  }
  for (const finger of fingers) await finger.end();
  const arrows = ways.map((way) => (way < 0 ? '◀' : '▶'));
  if (!after) fail(`${what}, two fingers on the left ${arrows[0]} and the right ${arrows[1]}: not both ran in 5 s of play`);
  ok(`${what}: two fingers at once (left ${arrows[0]}, right ${arrows[1]}) run both players, ` +
    `x ${before.x.map((x) => x.toFixed(0))} -> ${after.x.map((x) => x.toFixed(0))}`);
}

// A computer with a mouse whose screen also takes touches: its first touch
// brings the buttons, beside the court or below it, none on it.
async function checkFirstTouch(page, what) {
  await page.touchscreen.tap(10, 10);
  const shown = await layout(page);
  const touchButtons = shown.buttons.filter((b) => b.side);
  if (touchButtons.length !== 8) fail(`${what}: after a touch, ${touchButtons.length} touch buttons show`);
  checkButtons(`${what}, touched`, shown);
  ok(`${what}: a first touch brings the 8 buttons, none on the court`);
}

async function checkDevice(session, device) {
  const page = await openGame(session, { viewport: device.viewport });
  const what = device.name;
  const shown = await layout(page);
  checkPlaces(device, shown);
  if (device.buttons === 'none') {
    await checkFirstTouch(page, what);
    await page.close();
    return;
  }
  await checkNoScrolling(page, what, shown);
  for (const side of ['left', 'right']) {
    const finger = (role, label) => touchHold(page, button(side, role), `${what}: a finger on the ${side} ${label}`);
    await checkRun(page, side, -1, `${side} player`, finger('run-left', '◀'));
    await checkRun(page, side, 1, `${side} player`, finger('run-right', '▶'));
    await checkJump(page, side, `${side} player`, finger('jump', '▲'));
    await checkComputerButton(page, device, side);
  }
  await checkTwoFingers(page, what);
  await page.close();
}

withBrowser(pageDir, async (session) => {
  for (const device of DEVICES) await checkDevice(session, device);
  if (session.problems.length) fail(`the page reported:\n  ${session.problems.join('\n  ')}`);
  ok('no console error and no failed request');
}).catch((error) => {
  if (!process.exitCode) console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
