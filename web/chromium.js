// Starts the page's server and Debian's Chromium, headless, for the page's
// tests and benchmark; watches pages for console errors and failed requests,
// and stops both.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

const puppeteer = require('./node_modules/puppeteer-core');

const CHROMIUM = '/usr/bin/chromium';
// Debian's Chromium as root, in a fresh profile, asking nothing of the network.
const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Serves pageDir on a free port, with web/serve.js or, when given, the match
// server ({ program, args, cwd }: volley-server, which serves the page too);
// resolves to { url, stop, output() } (what the server printed after its
// address).
function startServer(pageDir, matchServer) {
  // The server ends with this process, even one killed by a test's timeout.
  const server = matchServer
    ? spawn(matchServer.program, ['--port', '0', '--page', pageDir, ...(matchServer.args || [])],
      { stdio: ['ignore', 'pipe', 'inherit'], cwd: matchServer.cwd })
    : spawn(process.execPath, [path.join(__dirname, 'serve.js'), pageDir, '0', '--while-stdin'],
      { stdio: ['pipe', 'pipe', 'inherit'] });
  const ended = new Promise((resolve) => server.once('exit', resolve));
  if (matchServer) process.once('exit', () => server.kill('SIGKILL'));
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server gave no address in 10 s')), 10000);
    const lines = readline.createInterface({ input: server.stdout });
    lines.once('line', (url) => {
      clearTimeout(timer);
      lines.on('line', (line) => { output += `${line}\n`; });
      resolve({
        url,
        output: () => output,
        // Resolves once the server has ended (and printed its last words).
        stop: () => {
          server.kill('SIGTERM');
          return ended;
        },
      });
    });
    server.once('exit', (code) => reject(new Error(`the server exited with status ${code}`)));
  });
}

// Runs body(session) with the page's server and Chromium started, then stops
// both whatever happens. session: { url, browser, problems, watch(page),
// stopServer(), serverOutput() } (stopServer: the network gone, for the
// offline tests). matchServer: as for startServer; chromiumFlags: added to
// Chromium's; url: a server the caller runs (a front before it, say), in
// place of one started here.
async function withBrowser(pageDir, body, { matchServer, chromiumFlags = [], url } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-chromium-'));
  let server;
  let browser;
  try {
    server = url ? { url, output: () => '', stop: () => Promise.resolve() } : await startServer(pageDir, matchServer);
    browser = await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: [...CHROMIUM_FLAGS, ...chromiumFlags, `--user-data-dir=${profile}`],
      protocolTimeout: 120000,
      pipe: true,  // talked to through a pipe, Chromium ends with this process
    });
    const problems = [];
    const watch = (page) => {
      page.on('console', (message) => {
        if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
      });
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      page.on('requestfailed', (request) =>
        problems.push(`request failed: ${request.url()} (${request.failure()?.errorText})`));
      page.on('response', (response) => {
        if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
      });
      return page;
    };
    return await body({ url: server.url, browser, problems, watch, stopServer: () => server.stop(),
      serverOutput: () => server.output() });
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (server) server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

module.exports = { sleep, withBrowser };
