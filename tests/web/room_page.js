// A page that opens a room, for a test that drives the room's other side
// itself (desktop_joins.sh): volley-server on 127.0.0.1 serves the page and
// the match, headless Chromium shows it. Prints "room CODE HOST:PORT" once
// the page waits for its partner, then answers one line on standard output
// for each line read on standard input:
//   playing SECONDS   "SIDE TICK" once the match plays, or "none STATUS"
//   status            the match's status (web/match_status.h) as one line of JSON
//   places            "LEFT_X RIGHT_X LEFT_SCORE:RIGHT_SCORE" on the page's court
//   hold KEY MS       "held" once KEY was held that long on the page
//   run KEY SIDE PIXELS
//                     "held" once KEY, held on the page, ran SIDE's player
//                     (0 left, 1 right) PIXELS (negative: to the left) on
//                     the page's court, or "not run X" after 15 s
//   gone SECONDS      "gone COURT_LABEL" once the page says its partner is
//                     gone, or "none STATUS"
//   problems          "none", or the page's errors (the browser's own line
//                     for a WebSocket that failed is not one)
// Ends, stopping the browser and the server, when its input ends.
//   node room_page.js BUILD_DIR WEB_BUILD_DIR
'use strict';
const path = require('path');
const readline = require('readline');
const { sleep, withBrowser } = require('../../web/chromium');
const { holdKey, statusOf, waitForStatus } = require('./page_lib');

const buildDir = path.resolve(process.argv[2] || 'build/test');
const webBuild = path.resolve(process.argv[3] || 'build/web');
// A sanitized game in Xvfb on a busy machine may stall past the usual
// second: five seconds of silence before a side is gone, as the other
// whole-match tests allow.
const matchServer = {
  program: path.join(buildDir, 'volley-server'),
  args: ['--gone-after', '5'],
  cwd: path.join(buildDir, 'run'),  // the referee's ball
};

const courtLabel = (page) => page.$eval('#game', (canvas) => canvas.getAttribute('aria-label'));

const answers = {
  playing: async (page, seconds) => {
    const status = await waitForStatus(page, (s) => s.phaseName === 'playing' && s.tick >= 1, Number(seconds));
    return status ? `${status.side} ${status.tick}` : `none ${JSON.stringify(await statusOf(page))}`;
  },
  status: async (page) => JSON.stringify(await statusOf(page)),
  places: (page) => page.evaluate(() => [0, 1].map((side) => Module._volley_player_x(side).toFixed(1))
    .concat(`${Module._volley_score(0)}:${Module._volley_score(1)}`).join(' ')),
  hold: async (page, key, ms) => {
    await holdKey(page, key, Number(ms));
    return 'held';
  },
  // Held as long as the match needs to run the player so far: it runs no
  // faster than its slower end, which may be far behind real time.
  run: async (page, key, side, pixels) => {
    const at = () => page.evaluate((s) => Module._volley_player_x(s), Number(side));
    const start = await at();
    const deadline = Date.now() + 15000;
    let now = start;
    await page.keyboard.down(key);
    while ((now - start) * Math.sign(pixels) < Math.abs(pixels) && Date.now() < deadline) {
      await sleep(50);
      now = await at();
    }
    await page.keyboard.up(key);
    return (now - start) * Math.sign(pixels) >= Math.abs(pixels) ? 'held' : `not run ${now.toFixed(1)}`;
  },
  gone: async (page, seconds) => {
    const status = await waitForStatus(page, (s) => s.partnerAway, Number(seconds));
    return status ? `gone ${await courtLabel(page)}` : `none ${JSON.stringify(await statusOf(page))}`;
  },
};

async function room(session) {
  const page = session.watch(await session.browser.newPage());
  await page.goto(session.url);
  await page.waitForFunction(() => typeof Module !== 'undefined' && typeof Module._volley_frame === 'function' &&
    /score \d+ : \d+/.test(document.getElementById('game').getAttribute('aria-label')), { timeout: 60000 });
  await page.click('#keys .show-online');
  await page.click('#open-room');
  await page.waitForFunction(() => document.getElementById('room-code').textContent !== '', { timeout: 20000 });
  const code = await page.$eval('#room-code', (element) => element.textContent);
  console.log(`room ${code} ${new URL(session.url).host}`);
  // The keys go to the court, as a player's would.
  await page.focus('#game');
  for await (const line of readline.createInterface({ input: process.stdin })) {
    const [command, ...args] = line.trim().split(/\s+/);
    if (command === 'problems') {
      const errors = session.problems.splice(0).filter((problem) => !/WebSocket connection to .* failed/.test(problem));
      console.log(errors.length ? errors.join(' | ') : 'none');
    } else if (answers[command]) {
      console.log(await answers[command](page, ...args));
    } else {
      console.log(`unknown command "${line}"`);
    }
  }
}

// Stopped from outside, it still stops the server (web/chromium.js kills it
// on exit) and the browser (its pipe closes).
process.once('SIGTERM', () => process.exit(1));
withBrowser(path.join(webBuild, 'page'), room, { matchServer }).catch((error) => {
  console.error(`room_page.js: ${error.stack || error}`);
  process.exitCode = 1;
});
