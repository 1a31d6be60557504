// Serves the built page on 127.0.0.1 and prints its address: the page's own
// files and nothing else.
//   node web/serve.js PAGE_DIR [PORT] [--while-stdin]
// Port 0: any free port. --while-stdin: stop when standard input closes, as it
// does when the program that started the server ends, however it ends.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { pipeline } = require('stream');

const USAGE = 'usage: node web/serve.js PAGE_DIR [PORT] [--while-stdin]   (PORT from 0 to 65535, 0 any free one)';
const LARGEST_PORT = 65535;

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};

// An argument it does not take is refused with the usage; a value it cannot
// use, with one line naming it and why.
function refuse(reason, withUsage = true) {
  console.error(`serve.js: ${reason}`);
  if (withUsage) console.error(USAGE);
  process.exit(2);
}

function readCommandLine(args) {
  if (args.includes('--help')) {
    console.log(USAGE);
    process.exit(0);
  }
  const unknown = args.find((arg) => arg.startsWith('--') && arg !== '--while-stdin');
  if (unknown !== undefined) refuse(`unknown option ${unknown}`);
  const [folder, portText = '0', ...extra] = args.filter((arg) => !arg.startsWith('--'));
  if (folder === undefined) refuse('no PAGE_DIR');
  if (extra.length) refuse(`a folder and a port at most, not also ${extra.join(' ')}`);
  // Plain digits only: Number() would take ' 80', '0x50' or '1e3' too.
  if (!/^[0-9]{1,5}$/.test(portText) || Number(portText) > LARGEST_PORT) {
    refuse(`PORT ${JSON.stringify(portText)}: a port is a whole number from 0 to ${LARGEST_PORT}`, false);
  }
  return { folder, port: Number(portText), whileStdin: args.includes('--while-stdin') };
}

const commandLine = readCommandLine(process.argv.slice(2));
if (!fs.statSync(commandLine.folder, { throwIfNoEntry: false })?.isDirectory()) {
  console.error(`serve.js: ${commandLine.folder} is not a folder (build the page first)`);
  process.exit(1);
}
// Where the folder really is: a file is served only when it really lies
// inside, whatever links lead to it.
const root = fs.realpathSync(commandLine.folder);

class Refusal extends Error {
  constructor(status) {
    super(http.STATUS_CODES[status]);
    this.status = status;
  }
}

// The file the address names, as a path that may still hold links; a name no
// file can have (a NUL byte, a broken escape) is a bad request.
function requestedPath(url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://page').pathname);
  } catch {
    throw new Refusal(400);
  }
  if (name.includes('\0')) throw new Refusal(400);
  if (name.endsWith('/')) name += 'index.html';
  return path.join(root, path.normalize(name));
}

// Opens the page's file the address names: a regular file of a type the page
// has, inside the folder once every link is followed. Opened without waiting,
// so that a pipe in the folder cannot hold the server up; what was opened is
// what is checked and sent.
async function openPageFile(url) {
  const requested = requestedPath(url);
  const type = TYPES[path.extname(requested)];
  let real;
  try {
    real = await fs.promises.realpath(requested);
  } catch {
    throw new Refusal(404);
  }
  if (!type || !real.startsWith(root + path.sep)) throw new Refusal(404);
  let file;
  try {
    file = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  } catch {
    throw new Refusal(404);
  }
  const stat = await file.stat().catch(() => null);
  if (!stat?.isFile()) {
    await file.close();
    throw new Refusal(404);
  }
  return { file, size: stat.size, type };
}

// Streams the file, so that each download holds a small buffer, not the file.
function send(request, response, { file, size, type }) {
  response.writeHead(200, {
    'Content-Type': type,
    'Content-Length': size,
    'Cache-Control': 'no-cache',
    // Cross-origin isolated, the page's clock is not coarsened.
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
  });
  if (request.method === 'HEAD' || size === 0) {
    response.end();
    file.close();
    return;
  }
  // No more than the length announced, should the file grow meanwhile; a
  // download cut short (the client gone, the file shrunk) ends its response.
  pipeline(file.createReadStream({ start: 0, end: size - 1 }), response, () => {});
}

async function answer(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  try {
    send(request, response, await openPageFile(request.url));
  } catch (error) {
    const status = error instanceof Refusal ? error.status : 500;
    if (response.headersSent) {
      response.destroy();
      return;
    }
    response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' })
      .end(request.method === 'HEAD' ? undefined : `${http.STATUS_CODES[status]}\n`);
  }
}

// Whatever goes wrong with an answer ends that answer, never the server.
const server = http.createServer((request, response) => {
  answer(request, response).catch(() => response.destroy());
});

// A port already taken gives way to any free one.
server.on('error', (error) => {
  if (error.code !== 'EADDRINUSE' || commandLine.port === 0) {
    console.error(`serve.js: cannot serve on port ${commandLine.port}: ${error.message}`);
    process.exit(1);
  }
  console.error(`serve.js: port ${commandLine.port} is taken, serving on another`);
  server.listen(0, '127.0.0.1');
});
server.on('listening', () => console.log(`http://127.0.0.1:${server.address().port}/`));
server.listen(commandLine.port, '127.0.0.1');
if (commandLine.whileStdin) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.resume();
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => process.exit(0));
}
