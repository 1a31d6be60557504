// Online play in the page, in headless Chromium, with volley-server on
// 127.0.0.1 serving the page and the matches: one page opens a room, another,
// in a browser context of its own, opens the room's link and joins at once; a
// key held in either moves that side's player on both courts and leaves the
// other where it stood; both pages stop at the same tick on the same world,
// which the server's record of the match replays to, and the referee counted
// no resync. Then what goes wrong, each a sentence and a way back to the
// local game, with no error of the page's: a code that is no room, a code no
// room has, a server that is not there, the server stopping mid-match, and
// the page served statically (web/serve.js), where no match server answers.
// Also prints the time from opening the link to the first shared tick.
//   node online.js BUILD_DIR WEB_BUILD_DIR
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { sleep, withBrowser } = require('../../web/chromium');

const { check, sayTally } = require('./checks');
const { statusOf, waitForStatus } = require('./page_lib');
const { checkKeyMovesBoth, checkWayBack, chooseOnline, openPage, shown, textOf } = require('./two_pages');

const buildDir = path.resolve(process.argv[2] || 'build/test');
const webBuild = path.resolve(process.argv[3] || 'build/web');
const pageDir = path.join(webBuild, 'page');
const records = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-online-'));
const matchServer = {
  program: path.join(buildDir, 'volley-server'),
  args: ['--record', records],
  cwd: path.join(buildDir, 'run'),  // the referee's ball
};

const BOTH_IN_VIEW = ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows'];

// The page as the browser leaves it when its tab is hidden or shown: its
// visibility, and the event. (Headless Chromium keeps every tab in view.)
const setHidden = (page, hidden) => page.evaluate((value) => {
  Object.defineProperty(document, 'hidden', { value, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: value ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// The host's tab hidden for two seconds: the guest plays on against the
// computer; shown again, the host is back in the match, at
// the guest's tick, and the guest is told.
async function checkHiddenTab(host, guest) {
  await setHidden(host, true);
  const away = await waitForStatus(guest, (s) => s.partnerAway, 5);
  check('the host\'s tab hidden: the guest plays on, the computer taking the host\'s side', away !== null);
  await sleep(2000);
  const before = await statusOf(guest);
  const shownAt = Date.now();
  await setHidden(host, false);
  // Coming back is a new connection and the server's state of the match: on a
  // busy machine that has taken over ten seconds, so the wait is generous.
  const back = await waitForStatus(host, (s) => s.phaseName === 'playing' && s.tick > before.tick, 40);
  // The time is reported; the check is that the host jumped to the guest's
  // tick rather than played the gap (measured: see the line printed).
  const took = Date.now() - shownAt;
  console.log(`time from the tab shown again to playing at the partner's tick: ${took} ms`);
  check('shown again, the host plays on from the guest\'s tick, on its own side',
    back !== null && back.side === 'left', back ? '' : `the host: ${JSON.stringify(await statusOf(host))}`);
  if (!back) return;
  // Both read at once; the pages may stand a round trip apart, and a busy
  // machine's stalls add to it, but half a second stays well short of the two
  // seconds hidden, which a host playing the gap would be behind.
  const [hostNow, guestNow] = await Promise.all([statusOf(host), statusOf(guest)]);
  check(`the host's tick is the guest's, give or take half a second (${hostNow.tick}, ${guestNow.tick})`,
    Math.abs(hostNow.tick - guestNow.tick) <= 60);
  check('the guest is told the host is back', await waitForStatus(guest, (s) => !s.partnerAway, 5) !== null);
}

// The same last tick on both pages: both settle on the same world, which the
// server's record replays to.
async function checkSameEnd(pages, session) {
  const ticks = await Promise.all(pages.map(({ page }) => statusOf(page).then((s) => s.tick)));
  const last = Math.max(...ticks) + 240;
  await Promise.all(pages.map(({ page }) => page.evaluate((t) => Module._volley_online_stop_at(t), last)));
  const settled = await Promise.all(pages.map(({ page }) =>
    waitForStatus(page, (s) => s.tick === last && s.phaseName === 'playing', 30)
      .then(() => page.waitForFunction(() => Module._volley_online_settled() === 1, { timeout: 30000 })
        .then(() => statusOf(page), () => null))));
  check(`both pages settle at tick ${last}`, settled.every(Boolean));
  if (!settled.every(Boolean)) return null;
  check(`both pages end on the same world (${settled.map((s) => s.checksum).join(', ')})`,
    settled[0].checksum === settled[1].checksum);
  check('no resync on either page', settled.every((s) => s.resyncs === 0), JSON.stringify(settled));
  console.log(`the match: ${settled.map((s) => `${s.side}: ${s.rollbacks} rollbacks (deepest ${s.deepest}), ` +
    `${s.holds} holds, ${s.skipped} skipped, round trip ${s.roundTripMs} ms`).join('; ')}`);
  return { last, checksum: settled[0].checksum, code: settled[0].code };
}

function checkRecord(end) {
  const record = fs.readdirSync(records).filter((name) => name.startsWith(`${end.code}-`));
  check(`the server recorded room ${end.code}`, record.length === 1, record.join(' '));
  if (record.length !== 1) return;
  const keys = fs.readFileSync(path.join(records, record[0]));
  const replay = spawnSync(path.join(buildDir, 'volley-replay'), ['--checksums'],
    { input: keys, cwd: matchServer.cwd, encoding: 'utf8', maxBuffer: 1 << 26 });
  const lines = replay.stdout.trim().split('\n');
  const wanted = `${end.last} ${end.checksum}`;
  check(`the server's record replays to the pages' world at tick ${end.last}`,
    replay.status === 0 && lines.includes(wanted), `${lines.slice(-1)[0]}, expected ${wanted}`);
}

// A port on 127.0.0.1 nothing listens on.
function closedPort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The page's own scripts raise no error; the browser's own line for a socket
// that found no server (its network log, not the page's) is allowed where a
// row makes one on purpose.
function checkNoErrors(session, what, allowSocketFailure = false) {
  const errors = session.problems.splice(0).filter((problem) =>
    !(allowSocketFailure && /WebSocket connection to .* failed/.test(problem)));
  check(`${what}: no error in the page`, errors.length === 0, errors.join(' | '));
}

async function matchOfTwoPages(session) {
  const hostContext = await session.browser.createBrowserContext();
  const guestContext = await session.browser.createBrowserContext();
  const host = await openPage(session, hostContext, session.url);
  await chooseOnline(host, '#open-room');
  await host.waitForFunction(() => document.getElementById('room-link').value !== '', { timeout: 20000 });
  const link = await host.$eval('#room-link', (input) => input.value);
  const code = await textOf(host, '#room-code');
  check(`the room's link names its code: ${link}`, link === `${session.url}?room=${code}`);
  check('the room shows with its code while the partner is awaited', await shown(host, '#online-room'));

  const opened = Date.now();
  const guest = session.watch(await guestContext.newPage());
  await guest.goto(link);
  const first = await waitForStatus(guest, (s) => s.phaseName === 'playing' && s.tick >= 1, 60);
  const elapsed = Date.now() - opened;
  check('the link joins the room at once', first !== null);
  if (!first) return;
  console.log(`time from opening the link to the first shared tick: ${elapsed} ms`);
  const hostStatus = await waitForStatus(host, (s) => s.phaseName === 'playing', 20);
  check('the room\'s opener plays the left side, the guest the right',
    hostStatus?.side === 'left' && first.side === 'right');
  await sleep(500);
  for (const [page, side, other] of [[host, 'left', 'right'], [guest, 'right', 'left']]) {
    check(`the ${side} page: its panel gone, the court in play`, !(await shown(page, '#online')));
    // The buttons a touch screen would show.
    const showing = await page.evaluate(() => {
      document.body.classList.add('touch-layout');
      const labels = [...document.querySelectorAll('.touch button')]
        .filter((button) => button.getClientRects().length > 0).map((button) => button.getAttribute('aria-label'));
      document.body.classList.remove('touch-layout');
      return labels;
    });
    const own = new RegExp(`^${side}`, 'i');
    check(`the ${side} page's touch buttons are its own side's four alone (${showing.join(', ')})`,
      showing.length === 4 && showing.every((label) => own.test(label)), `not the ${other} side's`);
  }
  const pages = [{ page: host, side: 'left' }, { page: guest, side: 'right' }];
  for (const row of [{ side: 'left', key: 'KeyD', direction: 1 }, { side: 'right', key: 'ArrowLeft', direction: -1 }]) {
    await checkKeyMovesBoth(pages, row);
  }
  await checkHiddenTab(host, guest);
  // The host came back on a new connection, measured from its first answered ping.
  const status = await waitForStatus(host, (s) => s.roundTripMs > 0, 10) || await statusOf(host);
  check(`the round trip is measured (${status.roundTripMs} ms)`, status.roundTripMs > 0);
  const end = await checkSameEnd(pages, session);
  checkNoErrors(session, 'the match');

  // The server stops mid-match: both pages say so.
  await session.stopServer();
  for (const [page, side] of [[host, 'left'], [guest, 'right']]) {
    // A page its server took for gone a moment before (a loaded machine can
    // stall one for a second) says that instead: its way back found no server.
    await checkWayBack(page, `the server gone mid-match, the ${side} page`,
      /server is stopping|connection to the server closed|not heard from for a second/i);
  }
  checkNoErrors(session, 'the server gone', true);  // each page tries once to come back
  const counters = session.serverOutput();
  const count = (name) => Number((new RegExp(`${name}=(\\d+)`).exec(counters) || [])[1]);
  check(`the referee compared the pages' checksums (${count('checksums-compared')}) and resynced none`,
    count('checksums-compared') > 0 && count('resyncs') === 0, counters);
  if (end) checkRecord(end);
}

// What goes wrong before a match: a code that is none, a code no room has, a
// server that is not there.
async function wrongTurns(session) {
  const other = await openPage(session, session.browser.defaultBrowserContext(), session.url);
  await other.click('#keys .show-online');
  await other.type('#join-code', 'abc');
  await other.click('#join-form button');
  await checkWayBack(other, 'a code that is no room code', /^"abc" is not a room code/);
  await other.goto(`${session.url}?room=ZZZZZZZ`);
  await checkWayBack(other, 'a code no room has', /^No room has that code/);
  checkNoErrors(session, 'the bad codes');
  const nowhere = await closedPort();
  await other.goto(`${session.url}?server=127.0.0.1:${nowhere}`);
  await other.waitForFunction(() => /score/.test(document.getElementById('game').getAttribute('aria-label')));
  await chooseOnline(other, '#quick-match');
  await checkWayBack(other, 'a server that is not there', /volley-server.*README/);
  checkNoErrors(session, 'a server that is not there', true);
}

async function staticallyServed(session) {
  const page = await openPage(session, session.browser.defaultBrowserContext(), session.url);
  await chooseOnline(page, '#open-room');
  await checkWayBack(page, 'served statically', /needs a match server, volley-server.*README's "Play online"/);
  checkNoErrors(session, 'served statically', true);
}

async function main() {
  try {
    // Two players' pages side by side, as two windows in view would be: none
    // slowed as a tab behind another.
    await withBrowser(pageDir, matchOfTwoPages, { matchServer, chromiumFlags: BOTH_IN_VIEW });
    await withBrowser(pageDir, wrongTurns, { matchServer });
    await withBrowser(pageDir, staticallyServed);
  } finally {
    fs.rmSync(records, { recursive: true, force: true });
  }
  sayTally();
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
