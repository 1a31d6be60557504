// Keeps the page's files so that the game loads and plays with no network once
// it has been visited. The build writes the list of the page's files and their
// SHA-256 below, so a new build is a new worker: it keeps its files in a cache
// of its own, each checked against its digest, and takes over only once no
// page the old worker serves is open. Every page is thus served the files of
// one build, all of them: never a new volley.js beside an old volley.wasm.
'use strict';

// Written in by the build (web/write-service-worker.js).
const BUILD = { version: '', files: {} };

// Copies of the page in different folders of one site keep their caches apart.
const CACHE_PREFIX = `volley ${self.registration.scope} `;
const CACHE_NAME = CACHE_PREFIX + BUILD.version;
const SCOPE_PATH = new URL(self.registration.scope).pathname;

const hex = (bytes) => Array.from(new Uint8Array(bytes), (byte) => byte.toString(16).padStart(2, '0')).join('');

// The file as this build made it: from the browser's own cache when that copy
// is this build's, otherwise fetched afresh from the host.
async function fetchThisBuilds(name) {
  for (const cache of ['default', 'reload']) {
    const response = await fetch(name, { cache });
    if (!response.ok) throw new Error(`the host answered ${response.status} for ${name}`);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === BUILD.files[name]) {
      return new Response(body, { status: 200, statusText: 'OK', headers: response.headers });
    }
  }
  throw new Error(`${name} on the host is not this build's`);
}

// Every file checked before any is kept: a host halfway through an upload
// fails the install, and the worker before goes on serving its own files.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(BUILD.files);
    const responses = await Promise.all(names.map(fetchThisBuilds));
    const cache = await caches.open(CACHE_NAME);
    try {
      await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
    } catch (error) {
      await caches.delete(CACHE_NAME);
      throw error;
    }
  })());
});

// The builds before this one are no longer served.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE_NAME) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page file a request asks for, or null for anything else, which goes to
// the network as it would without the worker.
function pageFileOf(request) {
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(SCOPE_PATH)) {
    return null;
  }
  const name = url.pathname.slice(SCOPE_PATH.length) || 'index.html';
  return Object.hasOwn(BUILD.files, name) ? name : null;
}

async function keptOrFetched(name, request) {
  const kept = await (await caches.open(CACHE_NAME)).match(name);
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const name = pageFileOf(event.request);
  if (name) event.respondWith(keptOrFetched(name, event.request));
});
