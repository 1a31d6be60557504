// A page against the headless native player (volley-player) through delaying
// relays of the test's own (tools/net/relay.py): 50 ms each way for each of
// them, a 100 ms round trip between each player and volley-server, at real
// speed (the page keeps the browser's clock). The computer plays both sides.
// Both stop at the same tick on the same world, with no resync on the page
// and none counted by the referee.
//   node online_relay.js BUILD_DIR WEB_BUILD_DIR [SECONDS]   (game time; 60 unless told)
'use strict';
const { spawn } = require('child_process');
const path = require('path');
const readline = require('readline');
const { sleep, withBrowser } = require('../../web/chromium');

const { check, runChecks } = require('./checks');
const { playRoomAgainstPlayer } = require('./page_against_player');

const buildDir = path.resolve(process.argv[2] || 'build/test');
const webBuild = path.resolve(process.argv[3] || 'build/web');
const seconds = Number(process.argv[4] || 60);
const relayScript = path.join(__dirname, '../../tools/net/relay.py');
// A busy machine may stall a player past the usual second: five seconds of
// silence before a side is gone, as the other whole-match tests allow.
const matchServer = {
  program: path.join(buildDir, 'volley-server'),
  args: ['--gone-after', '5'],
  cwd: path.join(buildDir, 'run'),
};
const BOTH_IN_VIEW = ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows'];

const children = [];
process.once('exit', () => children.forEach((child) => child.kill('SIGKILL')));

// Starts a program; resolves to { child, lines } once a line matching `ready`
// is printed (lines: every line printed so far).
function start(program, args, ready, options = {}) {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'pipe'], ...options });
  children.push(child);
  const lines = [];
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${path.basename(program)}: nothing in 20 s`)), 20000);
    const take = (line) => {
      lines.push(line);
      if (ready.test(line)) {
        clearTimeout(timer);
        resolve({ child, lines });
      }
    };
    readline.createInterface({ input: child.stdout }).on('line', take);
    readline.createInterface({ input: child.stderr }).on('line', take);
    child.once('exit', (code) => reject(new Error(`${path.basename(program)} ended (${code}): ${lines.join(' | ')}`)));
  });
}

// A relay to the server at 50 ms each way, for as long as the test may take.
async function startRelay(serverPort, seed) {
  const relay = await start('python3', [relayScript, '--target', serverPort, '--delay-min', '50',
    '--delay-max', '50', '--seed', String(seed), '--seconds', String(seconds + 120)], /^relay: listening/);
  return /:(\d+)$/.exec(relay.lines.at(-1))[1];
}

async function match(session) {
  const serverPort = new URL(session.url).port;
  const pageRelay = await startRelay(serverPort, 21);
  const playerRelay = await startRelay(serverPort, 22);
  const page = session.watch(await session.browser.newPage());
  await page.goto(`${session.url}?server=127.0.0.1:${pageRelay}`);
  await page.waitForFunction(() => /score \d+ : \d+/.test(document.getElementById('game').getAttribute('aria-label')),
    { timeout: 60000 });
  const { lastTick, switched, status, final, output, end } = await playRoomAgainstPlayer(page, {
    player: path.join(buildDir, 'volley-player'), address: `127.0.0.1:${playerRelay}`, seconds, children,
  });
  check('the computer plays the page\'s side', switched);
  check(`the native player played to tick ${lastTick}`, status === 0 && final && Number(final[1]) === lastTick,
    output.slice(-400));
  check(`the page settled at tick ${lastTick}`, end.tick === lastTick);
  check(`the page and the native player end on the same world (${end.checksum})`,
    final !== null && end.checksum === final[2], final?.[2]);
  check('no resync on the page', end.resyncs === 0, String(end.resyncs));
  check(`the round trip the page measured is the relay's (${end.roundTripMs} ms)`, end.roundTripMs >= 95);
  const errors = session.problems.splice(0);
  check('no error in the page', errors.length === 0, errors.join(' | '));
  await session.stopServer();
  const counters = session.serverOutput();
  const count = (name) => Number((new RegExp(`${name}=(\\d+)`).exec(counters) || [])[1]);
  check(`the referee compared ${count('checksums-compared')} checksums and resynced none`,
    count('checksums-compared') >= 2 * (seconds - 2) && count('resyncs') === 0, counters);
}

runChecks(() => withBrowser(path.join(webBuild, 'page'), match, { matchServer, chromiumFlags: BOTH_IN_VIEW }),
  () => children.forEach((child) => child.kill()));
