// The page with one of the game's files missing or damaged, as a careless
// upload leaves it: within a few seconds the page says which file is wrong,
// in place of "Loading the court…", and the browser reports nothing beyond
// that file's own failure (its failed request, or its syntax error).
//   node broken_page.js WEB_BUILD_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { sleep, withBrowser } = require('../../web/chromium');

const pageDir = path.join(path.resolve(process.argv[2] || 'build/web'), 'page');
const SAY_WITHIN_MS = 5000;

const { check, sayTally } = require('./checks');

const remove = (file) => (folder) => fs.rmSync(path.join(folder, file));
const empty = (file) => (folder) => fs.writeFileSync(path.join(folder, file), '');
const cutInHalf = (file) => (folder) => {
  const whole = fs.readFileSync(path.join(folder, file));
  fs.writeFileSync(path.join(folder, file), whole.subarray(0, whole.length >> 1));
};
// A file missing: its 404, the browser's console line for it, and for a
// script (whose error page the browser blocks) its failed request.
const missingRequest = (file) => [
  new RegExp(`^HTTP 404: .*/${file.replace('.', '\\.')}$`),
  new RegExp(`^request failed: .*/${file.replace('.', '\\.')} `),
  /^console error: Failed to load resource: the server responded with a status of 404 \(Not Found\)$/,
];

// Each row: the case, how the page's folder is damaged, and what the browser
// may report of it; the sentence must name the file.
const CASES = [
  { what: 'volley.js missing', file: 'volley.js', damage: remove('volley.js'), allowed: missingRequest('volley.js') },
  { what: 'volley.js empty', file: 'volley.js', damage: empty('volley.js'), allowed: [] },
  { what: 'volley.js cut in half', file: 'volley.js', damage: cutInHalf('volley.js'),
    allowed: [/^page error: .*(SyntaxError|Unexpected|missing|Invalid)/] },
  { what: 'volley.wasm missing', file: 'volley.wasm', damage: remove('volley.wasm'), allowed: missingRequest('volley.wasm') },
  { what: 'volley.wasm cut in half', file: 'volley.wasm', damage: cutInHalf('volley.wasm'), allowed: [] },
  { what: 'volley.data missing', file: 'volley.data', damage: remove('volley.data'), allowed: missingRequest('volley.data') },
  { what: 'volley.data cut in half', file: 'volley.data', damage: cutInHalf('volley.data'), allowed: [] },
  { what: 'volley.data empty', file: 'volley.data', damage: empty('volley.data'), allowed: [] },
];

// One copy of the page for each case, and one left whole, side by side.
function makeFolders() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-broken-page-'));
  const copy = (name) => {
    const folder = path.join(top, name);
    fs.cpSync(pageDir, folder, { recursive: true });
    return name;
  };
  copy('whole');
  CASES.forEach((row, i) => {
    row.folder = copy(`case-${i}`);
    row.damage(path.join(top, row.folder));
  });
  return top;
}

const statusShown = (page) => page.$eval('#status', (line) => (line.hidden ? null : line.textContent));

async function checkWholePage(session) {
  const problemsBefore = session.problems.length;
  const page = session.watch(await session.browser.newPage());
  await page.goto(`${session.url}whole/`);
  const started = await page.waitForFunction(() => /score \d+ : \d+/.test(
    document.getElementById('game').getAttribute('aria-label')), { timeout: 60000 }).then(() => true, () => false);
  check('the whole copy of the page starts the game', started, `the page says "${await statusShown(page)}"`);
  check('the whole copy: nothing reported', session.problems.length === problemsBefore,
    session.problems.slice(problemsBefore).join('; '));
  await page.close();
}

async function checkCase(session, { what, file, folder, allowed }) {
  const problemsBefore = session.problems.length;
  const page = session.watch(await session.browser.newPage());
  const start = Date.now();
  await page.goto(`${session.url}${folder}/`);
  const said = await page.waitForFunction(() => {
    const line = document.getElementById('status');
    return !line.hidden && !line.textContent.startsWith('Loading') ? line.textContent : null;
  }, { timeout: SAY_WITHIN_MS }).then((handle) => handle.jsonValue(), () => null);
  const seconds = ((Date.now() - start) / 1000).toFixed(1);
  check(`${what}: a sentence within ${SAY_WITHIN_MS / 1000} s`, said !== null,
    `the page still says "${await statusShown(page)}"`);
  if (said !== null) check(`${what}: "${said}" (${seconds} s) names ${file}`, said.includes(file));
  await sleep(1000);  // anything the browser reports late
  const reported = session.problems.slice(problemsBefore);
  const unexpected = reported.filter((problem) => !allowed.some((pattern) => pattern.test(problem)));
  check(`${what}: the browser reports ${reported.length ? `only the file's own failure: ${reported.join('; ')}` : 'nothing'}`,
    unexpected.length === 0, `not only that: ${unexpected.join('; ')}`);
  await page.close();
}

async function main() {
  const top = makeFolders();
  try {
    await withBrowser(top, async (session) => {
      await checkWholePage(session);
      for (const row of CASES) await checkCase(session, row);
    });
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
  sayTally();
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
