// The page served over https through the TLS front (tests/web/tls_page.sh
// starts volley-server and nginx before it): it opens a room by wss:// to the
// host it came from, and volley-player joins the room by wss:// with --ca.
// The computer plays both sides; both stop at the same tick on the same world.
// Chromium cannot be handed the test's certificate, so it ignores certificate
// errors: the player's side is the one that verifies.
//   node tls_page.js BUILD_DIR HTTPS_URL CERT [SECONDS]   (game time; 10 unless told)
'use strict';
const { spawn } = require('child_process');
const path = require('path');
const { withBrowser } = require('../../web/chromium');

const { check, sayTally } = require('./checks');
const { statusOf, ticksASecond, waitForStatus } = require('./page_lib');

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
  await page.click('#keys .show-online');
  await page.click('#open-room');
  await page.waitForFunction(() => document.getElementById('room-code').textContent !== '', { timeout: 20000 });
  const code = await page.$eval('#room-code', (element) => element.textContent);
  const lastTick = seconds * await ticksASecond(page);
  await page.evaluate((t) => Module._volley_online_stop_at(t), lastTick);

  const port = new URL(url).port;
  const player = spawn(path.join(buildDir, 'volley-player'), [`wss://127.0.0.1:${port}`, '--join', code,
    '--ca', cert, '--computer', '--ticks', String(lastTick), '--timeout', String(seconds + 90)],
  { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(player);
  let output = '';
  player.stdout.on('data', (chunk) => { output += chunk; });
  player.stderr.on('data', (chunk) => { output += chunk; });
  const ended = new Promise((resolve) => player.once('exit', resolve));

  await page.waitForFunction(() => JSON.parse(Module.UTF8ToString(Module._volley_online_status())).phase ===
    JSON.parse(Module.UTF8ToString(Module._volley_online_numbers())).phases.playing, { timeout: 30000 });
  // The computer plays the page's side too: 9 held until the page says so.
  await page.keyboard.down('Digit9');
  const switched = await waitForStatus(page, (status) => status.switchOn, 30);
  await page.keyboard.up('Digit9');
  check('the computer plays the page\'s side', switched !== null);

  const status = await ended;
  const final = /^final (\d+) ([0-9a-f]+)$/m.exec(output);
  check(`the player by wss:// played to tick ${lastTick}`, status === 0 && final && Number(final[1]) === lastTick,
    output.slice(-400));
  await page.waitForFunction(() => Module._volley_online_settled() === 1, { timeout: 30000 }).catch(() => {});
  const end = await statusOf(page);
  console.log(`page: ${JSON.stringify(end)}`);
  check(`the page settled at tick ${lastTick}`, end.tick === lastTick);
  check(`the page and the player end on the same world (${end.checksum})`,
    final !== null && end.checksum === final[2], final?.[2]);
  const errors = session.problems.splice(0);
  check('no error in the page', errors.length === 0, errors.join(' | '));
}

async function main() {
  await withBrowser(null, match, { url, chromiumFlags: CHROMIUM_FLAGS });
  sayTally();
  children.forEach((child) => child.kill());
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
  children.forEach((child) => child.kill());
});
