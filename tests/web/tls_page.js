// The page served over https through the TLS front (tests/web/tls_page.sh
// starts volley-server and nginx before it): it opens a room by wss:// to the
// host it came from, and volley-player joins the room by wss:// with --ca.
// The computer plays both sides; both stop at the same tick on the same world.
// Chromium cannot be handed the test's certificate, so it ignores certificate
// errors: the player's side is the one that verifies.
//   node tls_page.js BUILD_DIR HTTPS_URL CERT [SECONDS]   (game time; 10 unless told)
'use strict';
const path = require('path');
const { withBrowser } = require('../../web/chromium');

const { check, runChecks } = require('./checks');
const { playRoomAgainstPlayer } = require('./page_against_player');

const buildDir = path.resolve(process.argv[2]);
const url = process.argv[3];
const cert = process.argv[4];
const seconds = Number(process.argv[5] || 10);
const CHROMIUM_FLAGS = ['--ignore-certificate-errors', '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];

const children = [];
process.once('exit', () => children.forEach((child) => child.kill('SIGKILL')));

async function match(session) {
  const page = session.watch(await session.browser.newPage());
  await page.goto(url);
  await page.waitForFunction(() => /score \d+ : \d+/.test(document.getElementById('game').getAttribute('aria-label')),
    { timeout: 60000 });
  check('the page came over https', await page.evaluate(() => location.protocol) === 'https:');
  const { lastTick, switched, status, final, output, end } = await playRoomAgainstPlayer(page, {
    player: path.join(buildDir, 'volley-player'), address: `wss://127.0.0.1:${new URL(url).port}`,
    playerArgs: ['--ca', cert], seconds, children,
  });
  check('the computer plays the page\'s side', switched);
  check(`the player by wss:// played to tick ${lastTick}`, status === 0 && final && Number(final[1]) === lastTick,
    output.slice(-400));
  check(`the page settled at tick ${lastTick}`, end.tick === lastTick);
  check(`the page and the player end on the same world (${end.checksum})`,
    final !== null && end.checksum === final[2], final?.[2]);
  const errors = session.problems.splice(0);
  check('no error in the page', errors.length === 0, errors.join(' | '));
}

runChecks(() => withBrowser(null, match, { url, chromiumFlags: CHROMIUM_FLAGS }),
  () => children.forEach((child) => child.kill()));
