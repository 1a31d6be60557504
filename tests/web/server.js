// The page's server as a careless or hostile client meets it: a table of
// requests and the statuses they must get (names no file can have, escapes
// out of the folder, links leading out of it, a pipe, a folder), the server
// answering after each; the kind of each of the page's files, which browsers
// hold it to (a manifest or a service worker of another kind is refused); 500 downloads of the court's data at once, with the
// server's resident size before, at its peak, after and idle; and ports it
// must refuse, in one line and with status 2.
//   node server.js WEB_BUILD_DIR [SERVER_COMMAND...]
// SERVER_COMMAND (default: node web/serve.js) is run with FOLDER and PORT
// appended, or in place of {folder} and {port} where it names them; it must
// print its address, http://HOST:PORT/, as its first line on standard output.
'use strict';
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const readline = require('readline');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { check, sayTally } = require('./checks');

const webBuild = path.resolve(process.argv[2] || 'build/web');
const serverCommand = process.argv.length > 3 ? process.argv.slice(3)
  : [process.execPath, path.join(__dirname, '../../web/serve.js')];

function commandFor(folder, port) {
  const named = serverCommand.some((arg) => arg.includes('{folder}'));
  const args = named ? serverCommand : [...serverCommand, '{folder}', '{port}'];
  return args.map((arg) => arg.replace('{folder}', folder).replace('{port}', port));
}

// What the downloads may add to the server's resident size, at their peak
// and once idle: the connections themselves and a buffer or two each in
// flight (measured: 100 to 200 MB for 500 downloads, the most when all run
// at once on an idle machine), a sixth of what a copy of the 2.4 MB file for
// each would take.
const DOWNLOADS = 500;
const MOST_GROWTH_MB = 250;
const STALLED_MS = 60000;
const SECRET = 'not for the page: this lies outside the served folder';

// The served folder: some of the page's real files, and what a careless
// folder may hold; beside it, a file no request may reach.
function makeFixture() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-serve-'));
  const folder = path.join(top, 'page');
  fs.mkdirSync(folder);
  for (const file of ['index.html', 'page.js', 'volley.data', 'volley.wasm', ...Object.keys(KINDS)]) {
    fs.copyFileSync(path.join(webBuild, 'page', file), path.join(folder, file));
  }
  fs.writeFileSync(path.join(top, 'secret.txt'), SECRET);
  fs.mkdirSync(path.join(top, 'elsewhere'));
  fs.writeFileSync(path.join(top, 'elsewhere', 'secret.txt'), SECRET);
  fs.symlinkSync(path.join(top, 'secret.txt'), path.join(folder, 'outside-link.txt'));
  fs.symlinkSync('../secret.txt', path.join(folder, 'relative-link.txt'));
  fs.symlinkSync(path.join(top, 'elsewhere'), path.join(folder, 'outside-folder'));
  fs.symlinkSync('index.html', path.join(folder, 'inside-link.html'));
  fs.symlinkSync('missing.html', path.join(folder, 'dangling-link.html'));
  fs.mkdirSync(path.join(folder, 'folder.html'));
  fs.writeFileSync(path.join(folder, 'empty.txt'), '');
  fs.writeFileSync(path.join(folder, 'notes.md'), 'a type the page has not');
  const fifo = spawnSync('mkfifo', [path.join(folder, 'pipe.data')]);
  if (fifo.status !== 0) throw new Error(`mkfifo failed: ${fifo.stderr}`);
  return { top, folder };
}

// Starts the server on any free port; resolves to { url, child, stop }.
function startServer(folder) {
  const [program, ...args] = commandFor(folder, '0');
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server gave no address in 10 s')), 10000);
    readline.createInterface({ input: child.stdout }).once('line', (url) => {
      clearTimeout(timer);
      resolve({ url, child, errors: () => errors, stop: () => stopServer(child) });
    });
    child.once('exit', (code) => reject(new Error(`the server exited with status ${code}: ${errors}`)));
  });
}

// Asks the server to stop, and makes it stop when it has not within 3 s (a
// read stuck in a pipe can hold a process up).
async function stopServer(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  if (await Promise.race([exited.then(() => true), sleep(3000).then(() => false)])) return;
  child.kill('SIGKILL');
  await exited;
}

// One request, its path sent as it stands; resolves to { status, headers,
// body } (a Buffer), or { error } when no answer came within 10 s.
function request(url, method, rawPath, agent) {
  return new Promise((resolve) => {
    const { hostname, port } = new URL(url);
    const sent = http.request({ hostname, port, method, path: rawPath, agent, timeout: 10000 }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks) }));
      response.on('error', (error) => resolve({ error }));
    });
    sent.on('timeout', () => sent.destroy(new Error('no answer within 10 s')));
    sent.on('error', (error) => resolve({ error }));
    sent.end();
  });
}

// Each row: method, path as sent, the statuses allowed, and what the body
// must be when it is 200 (a file of the folder, or empty).
const REQUESTS = [
  ['GET', '/', [200], 'index.html'],
  ['GET', '/index.html', [200], 'index.html'],
  ['GET', '/volley.data', [200], 'volley.data'],
  ['HEAD', '/volley.wasm', [200], ''],
  ['GET', '/inside-link.html', [200], 'index.html'],
  ['GET', '/empty.txt', [200], ''],
  ['GET', '/index.html?x=1#y', [200], 'index.html'],
  // Names no file can have.
  ['GET', '/%00.html', [400, 404]],
  ['GET', '/index.html%00.txt', [400, 404]],
  ['GET', '/%00', [400, 404]],
  ['HEAD', '/%00.html', [400, 404]],
  ['GET', '/%E0%A4%A', [400, 404]],
  ['GET', '/%', [400, 404]],
  // Out of the folder, by the address or by a link.
  ['GET', '/../secret.txt', [400, 404]],
  ['GET', '/%2e%2e/secret.txt', [400, 404]],
  ['GET', '/..%2fsecret.txt', [400, 404]],
  ['GET', '/..%5csecret.txt', [400, 404]],
  ['GET', '//etc/passwd', [400, 404]],
  ['GET', '/outside-link.txt', [400, 404]],
  ['GET', '/relative-link.txt', [400, 404]],
  ['GET', '/outside-folder/secret.txt', [400, 404]],
  ['GET', '/dangling-link.html', [400, 404]],
  // Not a regular file of the page.
  ['GET', '/pipe.data', [400, 404]],
  ['GET', '/folder.html', [400, 404]],
  ['GET', '/folder.html/', [400, 404]],
  ['GET', '/notes.md', [400, 404]],
  ['GET', '/missing.html', [400, 404]],
  ['POST', '/', [405]],
  ['DELETE', '/index.html', [405]],
];

// The kind each of the page's files must be served as.
const KINDS = {
  'page.css': /^text\/css\b/,
  'volley.js': /^text\/javascript\b/,
  'service-worker.js': /^text\/javascript\b/,
  'volley.webmanifest': /^application\/manifest\+json\b/,
  'volley-192.png': /^image\/png$/,
  'volley-512.png': /^image\/png$/,
  'LICENSE.txt': /^text\/plain\b/,
};

async function checkKinds(server) {
  for (const [file, kind] of Object.entries(KINDS)) {
    const answer = await request(server.url, 'GET', `/${file}`);
    const type = answer.headers?.['content-type'];
    check(`${file}: 200 as ${type}`, answer.status === 200 && kind.test(type || ''),
      `status ${answer.status}, expected ${kind}`);
  }
}

async function checkRequests(server, folder) {
  for (const [method, rawPath, statuses, bodyFile] of REQUESTS) {
    const what = `${method} ${rawPath}`;
    const answer = await request(server.url, method, rawPath);
    if (answer.error) {
      check(`${what}: answered`, false, `${answer.error.message}; the server said: ${server.errors()}`);
      continue;
    }
    check(`${what}: ${answer.status}`, statuses.includes(answer.status), `expected ${statuses.join(' or ')}`);
    check(`${what}: nothing from outside the folder`, !answer.body.includes(SECRET));
    if (answer.status === 200 && bodyFile !== undefined) {
      const expected = bodyFile ? fs.readFileSync(path.join(folder, bodyFile)) : Buffer.alloc(0);
      check(`${what}: the body is ${bodyFile || 'empty'}`, answer.body.equals(expected),
        `${answer.body.length} bytes, expected ${expected.length}`);
    }
    const alive = await request(server.url, 'GET', '/index.html');
    if (alive.status !== 200) check(`the server answers after ${what}`, false, alive.error?.message);
  }
  check(`the server still runs after ${REQUESTS.length} requests`, server.child.exitCode === null);
  const length = await request(server.url, 'HEAD', '/volley.data');
  const size = fs.statSync(path.join(folder, 'volley.data')).size;
  check('HEAD /volley.data: its length', Number(length.headers?.['content-length']) === size,
    `${length.headers?.['content-length']}, expected ${size}`);
}

const residentMB = (pid) => {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]) / 1024;
};

// DOWNLOADS downloads of the court's data at once, each read to its end and
// counted, not kept; the server's resident size sampled meanwhile.
async function checkDownloadMemory(server, folder) {
  if (server.child.exitCode !== null) {
    check('the server runs for the downloads', false, `it ended with status ${server.child.exitCode}`);
    return;
  }
  const size = fs.statSync(path.join(folder, 'volley.data')).size;
  await request(server.url, 'GET', '/volley.data');  // whatever a first answer sets up
  const before = residentMB(server.child.pid);
  let peak = before;
  const sampler = setInterval(() => { peak = Math.max(peak, residentMB(server.child.pid)); }, 20);
  const agent = new http.Agent({ keepAlive: false, maxSockets: Infinity });
  const started = Date.now();
  const { hostname, port } = new URL(server.url);
  // On a busy machine one download may wait long for its turn while the
  // others go on: the downloads are given up only when none of them has
  // moved for STALLED_MS, not one by one.
  let lastProgress = Date.now();
  const pending = new Set();
  const downloads = Array.from({ length: DOWNLOADS }, () => new Promise((resolve) => {
    const sent = http.get({ hostname, port, path: '/volley.data', agent }, (response) => {
      let bytes = 0;
      response.on('data', (chunk) => {
        bytes += chunk.length;
        lastProgress = Date.now();
      });
      response.on('end', () => resolve(response.statusCode === 200 && bytes === size));
      response.on('error', () => resolve(false));
    });
    pending.add(sent);
    sent.on('close', () => pending.delete(sent));
    sent.on('error', () => resolve(false));
  }));
  const watchdog = setInterval(() => {
    if (Date.now() - lastProgress < STALLED_MS) return;
    for (const sent of pending) sent.destroy(new Error('no download moved'));
  }, 1000);
  const whole = (await Promise.all(downloads)).filter(Boolean).length;
  const seconds = (Date.now() - started) / 1000;
  clearInterval(watchdog);
  clearInterval(sampler);
  const after = residentMB(server.child.pid);
  await sleep(2000);
  const idle = residentMB(server.child.pid);
  agent.destroy();
  const figures = `resident ${before.toFixed(0)} MB before, ${peak.toFixed(0)} MB at the peak, ` +
    `${after.toFixed(0)} MB after, ${idle.toFixed(0)} MB idle 2 s later`;
  check(`${DOWNLOADS} downloads of volley.data at once, each whole (${seconds.toFixed(1)} s)`,
    whole === DOWNLOADS, `${whole} whole`);
  check(`${DOWNLOADS} downloads: ${figures}`, peak - before < MOST_GROWTH_MB && idle - before < MOST_GROWTH_MB,
    `more than ${MOST_GROWTH_MB} MB above where it started`);
}

// Each row: the port given, and why it cannot be one.
const BAD_PORTS = ['abc', '-1', '65536', '1.5', '0x50', ' 80', '', '99999999999999999999'];

function checkBadPorts(folder) {
  for (const port of BAD_PORTS) {
    const [program, ...args] = commandFor(folder, port);
    const run = spawnSync(program, args, { encoding: 'utf8', timeout: 10000, stdio: ['ignore', 'pipe', 'pipe'] });
    const lines = run.stderr.split('\n').filter((line) => line !== '');
    const shown = JSON.stringify(port);
    check(`port ${shown}: refused with status 2`, run.status === 2, `status ${run.status}, signal ${run.signal}`);
    check(`port ${shown}: one line says why`, lines.length === 1 && run.stdout === '',
      `standard error: ${JSON.stringify(run.stderr.slice(0, 400))}, standard output: ${JSON.stringify(run.stdout)}`);
  }
}

async function main() {
  const { top, folder } = makeFixture();
  let server;
  try {
    checkBadPorts(folder);
    server = await startServer(folder);
    await checkRequests(server, folder);
    await checkKinds(server);
    await checkDownloadMemory(server, folder);
  } finally {
    if (server) await server.stop();
    fs.rmSync(top, { recursive: true, force: true });
  }
  sayTally();
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exitCode = 1;
});
