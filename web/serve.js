// Serves the built page on 127.0.0.1 and prints its address: the page's own
// files and nothing else.
//   node web/serve.js PAGE_DIR [PORT] [--while-stdin]
// Port 0 or none: any free port. --while-stdin: stop when standard input
// closes, as it does when the program that started the server ends, however
// it ends.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] && !process.argv[3].startsWith('--') ? process.argv[3] : 0);
if (!fs.statSync(root, { throwIfNoEntry: false })?.isDirectory()) {
  console.error(`serve.js: ${root} is not a folder (build the page first)`);
  process.exit(1);
}

function fileFor(url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://page').pathname);
  } catch {
    return null;
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  // Nothing outside the page's folder, whatever the address says.
  if (!file.startsWith(root + path.sep)) return null;
  return TYPES[path.extname(file)] ? file : null;
}

const server = http.createServer((request, response) => {
  const file = fileFor(request.url);
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  fs.readFile(file || '', (error, body) => {
    if (!file || error) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)],
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      // Cross-origin isolated, the page's clock is not coarsened.
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
    });
    response.end(request.method === 'HEAD' ? undefined : body);
  });
});

// A port already taken gives way to any free one.
server.on('error', (error) => {
  if (error.code !== 'EADDRINUSE' || port === 0) throw error;
  console.error(`serve.js: port ${port} is taken, serving on another`);
  server.listen(0, '127.0.0.1');
});
server.on('listening', () => console.log(`http://127.0.0.1:${server.address().port}/`));
server.listen(port, '127.0.0.1');
if (process.argv.includes('--while-stdin')) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.resume();
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => process.exit(0));
}
