// Writes the page's service worker: its source with this build's page files
// and their SHA-256 written in, and a version named by them, so that any file
// changed makes a new worker.
//   node web/write-service-worker.js SOURCE OUTPUT PAGE_DIR FILE...
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const PLACEHOLDER = "const BUILD = { version: '', files: {} };";

const [source, output, pageDir, ...names] = process.argv.slice(2);
if (!pageDir || names.length === 0) {
  console.error('usage: node web/write-service-worker.js SOURCE OUTPUT PAGE_DIR FILE...');
  process.exit(2);
}
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

const files = {};
for (const name of [...names].sort()) files[name] = sha256(fs.readFileSync(path.join(pageDir, name)));
const version = sha256(JSON.stringify(files)).slice(0, 16);

const text = fs.readFileSync(source, 'utf8');
if (text.split(PLACEHOLDER).length !== 2) {
  console.error(`write-service-worker.js: ${source} must hold "${PLACEHOLDER}" once`);
  process.exit(1);
}
fs.writeFileSync(output, text.replace(PLACEHOLDER, () => `const BUILD = ${JSON.stringify({ version, files }, null, 2)};`));
