// The page, in headless Chromium, joins a server that lies: the cases of
// volley-hostile-server's table that reach what the page alone does with a
// server's numbers and words (painting the world, the words of its panel,
// its clock), each on a server of its own on a free port of 127.0.0.1,
// each page in a browser context of its own. For each, the page's panel
// says why the match ended in a sentence a person can read, offers the way
// back, the local game plays again when it is taken, and the page raised no
// error: no hang, no abort of the WebAssembly.
//   node hostile_server.js BUILD_DIR WEB_BUILD_DIR [CASE...]
'use strict';
const { spawn } = require('child_process');
const path = require('path');
const readline = require('readline');
const { sleep, withBrowser } = require('../../web/chromium');

const { check, sayTally } = require('./checks');

const buildDir = path.resolve(process.argv[2] || 'build/test');
const webBuild = path.resolve(process.argv[3] || 'build/web');
const pageDir = path.join(webBuild, 'page');
const chosen = process.argv.slice(4);
const cases = chosen.length ? chosen : ['resync-wrap', 'start-radius-zero', 'resync-radius-zero', 'start-denormal',
  'start-score-near-max', 'refusal-escapes', 'refusal-long', 'no-upgrade', 'no-answer', 'silent-mid-match'];
// A page under a busy machine loads in seconds; a server that falls silent
// is given up on within the page's own limits, far below this.
const OVER_SECONDS = 45;
const CODE = 'HSTKSRV';

// The fake servers still running end with this process, even one killed by a test's timeout.
const fakes = new Set();
process.once('exit', () => fakes.forEach((fake) => fake.kill('SIGKILL')));

// The lying server for one case; resolves to { port, output(), stop() }.
function startFake(name) {
  const fake = spawn(path.join(buildDir, 'volley-hostile-server'), [name, '--seconds', '90'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  fakes.add(fake);
  fake.once('exit', () => fakes.delete(fake));
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name}: the fake server gave no port in 10 s`)), 10000);
    readline.createInterface({ input: fake.stdout }).on('line', (line) => {
      output += `${line}\n`;
      const port = /^port (\d+)$/.exec(line);
      if (!port) return;
      clearTimeout(timer);
      resolve({ port: Number(port[1]), output: () => output, stop: () => fake.kill('SIGTERM') });
    });
    fake.once('exit', (status) => reject(new Error(`${name}: the fake server exited with status ${status}`)));
  });
}

// The promise's value, or `fallback` once `seconds` have passed: a page stuck
// in its WebAssembly answers no evaluation at all.
const within = (promise, seconds, fallback) => Promise.race([promise.catch(() => fallback),
  sleep(seconds * 1000).then(() => fallback)]);

// Whether the text is one a person can read: no control character of C0 or C1.
const readable = (text) => !/[\u0000-\u001f\u007f-\u009f]/.test(text);

async function oneCase(session, name) {
  const fake = await startFake(name);
  const context = await session.browser.createBrowserContext();
  try {
    const page = session.watch(await context.newPage());
    await page.goto(`${session.url}?server=127.0.0.1:${fake.port}&room=${CODE}`);
    const ended = await within(page.waitForFunction(() => document.getElementById('online-words').textContent !== '' &&
      !document.getElementById('online-choices').hidden, { timeout: OVER_SECONDS * 1000 }).then(() => true),
    OVER_SECONDS + 5, false);
    check(`${name}: the page says the match ended within ${OVER_SECONDS} s`, ended);
    if (!ended) return;
    const sentence = await page.$eval('#online-words', (element) => element.textContent);
    console.log(`${name}: the page says "${sentence.slice(0, 120)}"`);
    check(`${name}: the sentence has no control character`, readable(sentence), JSON.stringify(sentence));
    const fits = await page.$eval('#online-words', (element) => element.scrollWidth <= element.clientWidth + 1);
    check(`${name}: the sentence stays within its panel`, fits);
    check(`${name}: the fake server saw the page`, /^accepted$/m.test(fake.output()));
    await page.click('#play-here');
    const local = await within(page.waitForFunction(() => Module.UTF8ToString(Module._volley_online_status()) === '' &&
      /score \d+ : \d+/.test(document.getElementById('game').getAttribute('aria-label')), { timeout: 20000 })
      .then(() => true), 25, false);
    check(`${name}: the way back plays the local game`, local);
    // The browser's own line for a socket its way back found closed is no error of the page's.
    const errors = session.problems.splice(0).filter((problem) => !/WebSocket connection to .* failed/.test(problem));
    check(`${name}: no error in the page`, errors.length === 0, errors.join(' | '));
  } finally {
    fake.stop();
    // A page stuck in its WebAssembly may not close: it is left to the browser's end.
    await within(context.close(), 5, null);
  }
}

async function main() {
  await withBrowser(pageDir, async (session) => {
    for (const name of cases) await oneCase(session, name);
  });
  sayTally();
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack}`);
  process.exitCode = 1;
});
