// The page as an app: Chromium finds it installable (its manifest and icons),
// and once visited it loads and plays with the network gone, every file from
// its service worker. A new build replaces the kept files whole, never one
// file of it beside another of the build before; a host caught halfway
// through an upload leaves the build before playing.
//   node offline.js WEB_BUILD_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { withBrowser } = require('../../web/chromium');
const { DEVICES } = require('../../web/devices');
const { fail, ok, openGame, checkRun, ticksASecond, ticksPainted, waitTicks } = require('./page_lib');

const builtPage = path.join(path.resolve(process.argv[2] || 'build/web'), 'page');
const source = path.join(__dirname, '../../web');
const phone = DEVICES.find((device) => device.name === 'phone-sideways').viewport;

// The page's files as its service worker lists them.
const pageFiles = (dir) => Object.keys(JSON.parse(
  /const BUILD = (\{[\s\S]*?\n\});/.exec(fs.readFileSync(path.join(dir, 'service-worker.js'), 'utf8'))[1]).files);

// A copy of the built page that the test may change as a new build would.
function copyOfPage() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-offline-'));
  for (const name of fs.readdirSync(builtPage)) fs.copyFileSync(path.join(builtPage, name), path.join(dir, name));
  return dir;
}

// A new build: page.js changed and the service worker written anew for it.
function rebuild(dir, mark) {
  fs.appendFileSync(path.join(dir, 'page.js'), `// ${mark}\n`);
  execFileSync(process.execPath, [path.join(source, 'write-service-worker.js'),
    path.join(source, 'page/service-worker.js'), path.join(dir, 'service-worker.js'), dir, ...pageFiles(builtPage)]);
}

// Waits until the page's service worker controls it, its files kept.
async function keptForOffline(page, what) {
  const controlled = await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
    { timeout: 60000 }).then(() => true, () => false);
  if (!controlled) fail(`${what}: no service worker took the page within 60 s`);
}

// Asks the host for a new build of the service worker and waits for what
// became of it: 'installed' (it waits for the pages of the build before to
// close), 'redundant' (its install failed), or 'none' (no new build).
const updateWorker = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  await registration.update();
  const worker = registration.installing || registration.waiting;
  if (!worker) return 'none';
  if (worker.state !== 'installing') return worker.state;
  return new Promise((resolve) => worker.addEventListener('statechange', () => {
    if (worker.state !== 'installing') resolve(worker.state);
  }));
});

// The page opened once the new build's worker has taken over. The browser
// lets it take over when the last page of the build before has closed, which
// it learns a moment after that page's close returns (seconds on a busy
// machine): a page opened meanwhile is the old worker's and keeps the new one
// waiting, so such a page is closed and another opened, for a minute at most.
async function openOnceTakenOver(session, mark) {
  const until = Date.now() + 60000;
  for (;;) {
    const page = await openGame(session, { viewport: phone });
    await keptForOffline(page, 'the new build');
    const served = await page.evaluate(() => fetch('page.js').then((r) => r.text()));
    const waiting = await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.waiting !== null));
    if ((served.includes(mark) && !waiting) || Date.now() > until) return page;
    await page.close();
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

// The names of the caches the page's service workers keep.
const caches = (page) => page.evaluate(() => window.caches.keys());

async function checkInstallable(page) {
  const client = await page.createCDPSession();
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  if (installabilityErrors.length) {
    fail(`the page is not installable: ${installabilityErrors.map((e) => e.errorId).join(', ')}`);
  }
  const { errors, data } = await client.send('Page.getAppManifest');
  if (errors.length) fail(`the manifest: ${errors.map((e) => e.message).join('; ')}`);
  const manifest = JSON.parse(data);
  const sizes = manifest.icons.map((icon) => icon.sizes);
  for (const wanted of ['192x192', '512x512']) {
    if (!sizes.includes(wanted)) fail(`the manifest has no ${wanted} icon (it has ${sizes.join(', ')})`);
  }
  for (const [key, wanted] of [['display', 'fullscreen'], ['orientation', 'landscape'], ['start_url', 'index.html'],
    ['scope', './']]) {
    if (manifest[key] !== wanted) fail(`the manifest's ${key} is ${manifest[key]}, not ${wanted}`);
  }
  await client.detach();
  ok(`installable: no installability error, a full-screen landscape app with icons ${sizes.join(', ')}, ` +
    'its start and scope relative');
}

// Every request of the page answered by its service worker, none failed.
function watchResponses(page) {
  const seen = { fromWorker: new Set(), elsewhere: [], failed: [] };
  page.on('response', (response) => {
    const name = new URL(response.url()).pathname.split('/').pop() || 'index.html';
    if (response.fromServiceWorker()) seen.fromWorker.add(name);
    else seen.elsewhere.push(name);
  });
  page.on('requestfailed', (request) => seen.failed.push(request.url()));
  return seen;
}

// With the server gone and the browser offline, the page opened anew (as from
// the home screen) loads from its service worker and plays.
async function checkOffline(session, what) {
  const page = await session.browser.newPage();
  await page.setOfflineMode(true);
  const seen = watchResponses(page);
  const opened = await openGame(session, { viewport: phone, page });
  if (seen.failed.length || seen.elsewhere.length) {
    fail(`${what}: requests failed (${seen.failed.join(', ')}) or came from the network (${seen.elsewhere.join(', ')})`);
  }
  for (const name of ['index.html', 'page.js', 'page.css', 'volley.js', 'volley.wasm', 'volley.data']) {
    if (!seen.fromWorker.has(name)) fail(`${what}: ${name} did not come from the service worker`);
  }
  // A second of play within 30 s.
  const second = await ticksASecond(opened);
  const before = await ticksPainted(opened);
  await waitTicks(opened, second, 30);
  if (await ticksPainted(opened) - before < second) fail(`${what}: the game ran under ${second} ticks in 30 s`);
  await opened.click('#game');
  await checkRun(opened, 'left', 1, `left player (${what})`);
  ok(`${what}: the page loads, its ${seen.fromWorker.size} files from its service worker, and plays`);
  return opened;
}

withBrowser(builtPage, async (session) => {
  const page = await openGame(session, { viewport: phone });
  await checkInstallable(page);
  await keptForOffline(page, 'a first visit');
  ok(`a first visit keeps the page for offline: ${(await caches(page)).length} cache`);
  await page.close();
  session.stopServer();
  const offline = await checkOffline(session, 'the network gone');
  await offline.close();
}).then(() => {
  const dir = copyOfPage();
  return withBrowser(dir, async (session) => {
    const first = await openGame(session, { viewport: phone });
    await keptForOffline(first, 'a first visit');
    const [oldCache] = await caches(first);
    await first.close();
    rebuild(dir, 'a new build');
    // The host half-updated: the new worker refuses to keep a volley.wasm not
    // its build's, and the build before goes on.
    const wasm = path.join(dir, 'volley.wasm');
    const goodWasm = fs.readFileSync(wasm);
    fs.writeFileSync(wasm, goodWasm.subarray(0, goodWasm.length - 1000));
    const during = await openGame(session, { viewport: phone });
    const halfUpdate = await updateWorker(during);
    const servedDuring = await during.evaluate(() => fetch('page.js').then((r) => r.text()));
    if (halfUpdate !== 'redundant' || servedDuring.includes('a new build') || (await caches(during)).join() !== oldCache) {
      fail(`a half-uploaded build: its worker ${halfUpdate}, page.js ${servedDuring.includes('a new build') ? 'new' : 'old'}, ` +
        `caches ${await caches(during)}`);
    }
    ok('a half-uploaded build (volley.wasm cut short) is not kept: its worker gives up, the build before goes on');
    await during.close();
    fs.writeFileSync(wasm, goodWasm);
    // The upload done: the next opening finds the new build, and from then on
    // the page gets the new build's files alone.
    const next = await openGame(session, { viewport: phone });
    const update = await updateWorker(next);
    const servedNext = await next.evaluate(() => fetch('page.js').then((r) => r.text()));
    if (update !== 'installed' || servedNext.includes('a new build')) {
      fail(`a new build while a page of the one before is open: its worker ${update}, page.js ` +
        `${servedNext.includes('a new build') ? 'new' : 'old'}`);
    }
    ok('a new build waits, kept, while a page of the build before is open, which goes on with its own files');
    await next.close();
    const after = await openOnceTakenOver(session, 'a new build');
    const newCaches = await caches(after);
    const servedAfter = await after.evaluate(() => fetch('page.js').then((r) => r.text()));
    if (!servedAfter.includes('a new build') || newCaches.length !== 1 || newCaches[0] === oldCache) {
      fail(`a new build: caches ${newCaches} (before ${oldCache}), page.js ${servedAfter.includes('a new build') ? 'new' : 'old'}`);
    }
    await after.close();
    session.stopServer();
    const offline = await checkOffline(session, 'the new build, the network gone');
    const fromCache = await offline.evaluate(() => fetch('page.js').then((r) => r.text()));
    if (!fromCache.includes('a new build')) fail('the new build, offline: the page was served the old page.js');
    ok('a new build replaces the kept files whole: one cache, the new one, and the new page.js offline');
    if (session.problems.length) fail(`the page reported:\n  ${session.problems.join('\n  ')}`);
  }).finally(() => fs.rmSync(dir, { recursive: true, force: true }));
}).catch((error) => {
  if (!process.exitCode) console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
