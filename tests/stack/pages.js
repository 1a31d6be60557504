// The page through the whole stack's front (tests/stack/serve.sh starts it),
// in headless Chromium, which cannot be handed the test's certificate and so
// ignores certificate errors (the native players are the ones that verify).
//   node pages.js link URL      two pages play each other by the room's link,
//                               and a key on each moves its side on the other
//   node pages.js desktop URL   a page opens a room and prints "room CODE";
//                               whoever joins it (the desktop game) must play
//                               four seconds of the page's match with it
'use strict';
const { withBrowser } = require('../../web/chromium');

const { check, runChecks } = require('../web/checks');
const { statusOf, waitForStatus } = require('../web/page_lib');
const { checkKeyMovesBoth, chooseOnline, openPage, textOf } = require('../web/two_pages');

const [mode, url] = process.argv.slice(2);
const CHROMIUM_FLAGS = ['--ignore-certificate-errors', '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];
// Game time the page plays with the desktop game: long enough for its ticks
// to be confirmed by the partner many times over.
const DESKTOP_TICKS = 480;

// A page of its own browser context, which opens a room; its code and link.
async function openRoom(session) {
  const host = await openPage(session, await session.browser.createBrowserContext(), url);
  check('the page came over https', await host.evaluate(() => location.protocol) === 'https:');
  await chooseOnline(host, '#open-room');
  await host.waitForFunction(() => document.getElementById('room-link').value !== '', { timeout: 30000 });
  return { host, code: await textOf(host, '#room-code'), link: await host.$eval('#room-link', (input) => input.value) };
}

function checkNoErrors(session, what) {
  const errors = session.problems.splice(0);
  check(`${what}: no error in the pages`, errors.length === 0, errors.join(' | '));
}

async function byLink(session) {
  const { host, code, link } = await openRoom(session);
  console.log(`room ${code}`);
  check(`the room's link names its code: ${link}`, link === `${url}?room=${code}`);
  const guest = await openPage(session, await session.browser.createBrowserContext(), link);
  const first = await waitForStatus(guest, (s) => s.phaseName === 'playing' && s.tick >= 1, 60);
  check('the link joins the room', first !== null && first.side === 'right');
  if (!first) return;
  const opener = await waitForStatus(host, (s) => s.phaseName === 'playing', 30);
  check('the room\'s opener plays the left side', opener?.side === 'left');
  const pages = [{ page: host, side: 'left' }, { page: guest, side: 'right' }];
  for (const row of [{ side: 'left', key: 'KeyD', direction: 1 }, { side: 'right', key: 'ArrowLeft', direction: -1 }]) {
    await checkKeyMovesBoth(pages, row);
  }
  checkNoErrors(session, 'the match by link');
}

async function withDesktop(session) {
  const { host, code } = await openRoom(session);
  console.log(`room ${code}`);
  const joined = await waitForStatus(host, (s) => s.phaseName === 'playing', 120);
  check('a partner joined the page\'s room', joined !== null);
  if (!joined) return;
  const last = joined.tick + DESKTOP_TICKS;
  // Confirmed ticks need the partner's keys: a partner who is not there
  // leaves the page predicting, then handing the side to the computer.
  const played = await waitForStatus(host, (s) => s.tick >= last, 120);
  const now = await statusOf(host);
  check(`the page played to tick ${last} with its partner (${JSON.stringify(now)})`,
    played !== null && !now.partnerAway && now.phaseName === 'playing');
  checkNoErrors(session, 'the match with the desktop game');
}

const bodies = { link: byLink, desktop: withDesktop };
if (!bodies[mode] || !url) {
  console.log('usage: node pages.js (link|desktop) URL');
  process.exit(2);
}
runChecks(() => withBrowser(null, bodies[mode], { url, chromiumFlags: CHROMIUM_FLAGS }));
