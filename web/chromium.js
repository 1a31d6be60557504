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

// Serves pageDir on a free port; resolves to { url, stop }.
function startServer(pageDir) {
  // The server ends with this process, even one killed by a test's timeout.
  const server = spawn(process.execPath, [path.join(__dirname, 'serve.js'), pageDir, '0', '--while-stdin'],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server gave no address in 10 s')), 10000);
    readline.createInterface({ input: server.stdout }).once('line', (url) => {
      clearTimeout(timer);
      resolve({ url, stop: () => server.kill('SIGTERM') });
    });
    server.once('exit', (code) => reject(new Error(`the server exited with status ${code}`)));
  });
}

// Runs body(session) with the page's server and Chromium started, then stops
// both whatever happens. session: { url, browser, problems, watch(page),
// stopServer() } (stopServer: the network gone, for the offline tests).
async function withBrowser(pageDir, body) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'volley-chromium-'));
  let server;
  let browser;
  try {
    server = await startServer(pageDir);
    browser = await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: [...CHROMIUM_FLAGS, `--user-data-dir=${profile}`],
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
    return await body({ url: server.url, browser, problems, watch, stopServer: () => server.stop() });
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (server) server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

module.exports = { sleep, withBrowser };
