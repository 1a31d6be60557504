#!/usr/bin/env node
// A headless player of online matches in Node: the match driver compiled to
// WebAssembly (volley-online-client.js, from web/online_client.cpp) over a
// WebSocket of npm's ws, on the driver's own 120 Hz clock. Every number of
// the match (its phases, its requests) comes from the module.
// It takes volley-player's options, less --trace and --leave-at:
//   node web/player.js BUILD_DIR HOST:PORT (--open | --join CODE [--token TOKEN] | --quick)
//        [--script FILE | --computer] [--ticks N] [--speed K] [--timeout SECONDS]
// and prints the same lines: "room CODE", "token TOKEN", "playing SIDE from tick T",
// "partner gone|back at tick T", "final TICK CHECKSUM".
'use strict';
const fs = require('fs');
const path = require('path');
const WebSocket = require('ws');

const USAGE = 'usage: node web/player.js BUILD_DIR HOST:PORT (--open | --join CODE [--token TOKEN] | --quick) ' +
  '[--script FILE | --computer] [--ticks N] [--speed K] [--timeout SECONDS]';

function refuse(message) {
  process.stderr.write(`player.js: ${message}\n${USAGE}\n`);
  process.exit(2);
}

function parse(argv) {
  if (argv.includes('--help')) {
    process.stdout.write(`${USAGE}\n`);
    process.exit(0);
  }
  const options = { request: '', code: '', token: '', computer: false, script: null, ticks: 0, speed: 1, timeout: 600 };
  if (argv.length < 2) refuse('a build folder and a server are needed');
  options.buildDir = argv[0];
  const address = /^([0-9.]+):([0-9]+)$/.exec(argv[1]);
  if (!address || +address[2] < 1 || +address[2] > 65535) refuse(`HOST:PORT ${argv[1]}: an IP address and a port`);
  [options.host, options.port] = [address[1], +address[2]];
  const whole = (option, value, low, high) => {
    if (!/^[0-9]+$/.test(value || '') || +value < low || +value > high) refuse(`${option} ${value}: from ${low} to ${high}`);
    return +value;
  };
  for (let i = 2; i < argv.length; ++i) {
    const option = argv[i];
    if (option === '--open' || option === '--quick') {
      if (options.request) refuse('one of --open, --join and --quick');
      options.request = option === '--open' ? 'openRoom' : 'quickMatch';
    } else if (option === '--join') {
      if (options.request) refuse('one of --open, --join and --quick');
      options.request = 'joinRoom';
      options.code = argv[++i] || '';
    } else if (option === '--token') {
      options.token = argv[++i] || '';
      if (!/^[0-9a-f]{16}$/.test(options.token)) refuse(`--token ${options.token}: the 16 hexadecimal digits printed`);
    } else if (option === '--computer') {
      options.computer = true;
    } else if (option === '--script') {
      options.script = argv[++i];
      if (!options.script) refuse('no file after --script');
    } else if (option === '--ticks') {
      options.ticks = whole(option, argv[++i], 1, 100000000);
    } else if (option === '--timeout') {
      options.timeout = whole(option, argv[++i], 1, 86400);
    } else if (option === '--speed') {
      const value = argv[++i] || '';
      options.speed = +value;
      if (!/^[0-9.]+$/.test(value) || !(options.speed >= 0.01 && options.speed <= 100)) refuse(`--speed ${value}: from 0.01 to 100`);
    } else {
      refuse(`unknown option ${option}`);
    }
  }
  if (!options.request) refuse('no request given: --open, --join CODE or --quick');
  if (options.token && options.request !== 'joinRoom') refuse('--token goes with --join CODE');
  return options;
}

// The script's key codes, one array a tick (its tick lengths are not ours to use).
function readScript(file) {
  const ticks = [];
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const fields = line.trim().split(/\s+/);
    if (fields[0] === '' || fields[0].startsWith('#')) continue;
    ticks.push(fields.slice(1).map(Number));
  }
  return ticks;
}

function main() {
  const options = parse(process.argv.slice(2));
  const module = require(path.resolve(options.buildDir, 'volley-online-client.js'));
  // Calls fn with the text's place in the module's memory, as a C string.
  const withText = (text, fn) => {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    const result = fn(at);
    module._free(at);
    return result;
  };
  const numbers = JSON.parse(module.UTF8ToString(module._onlineNumbers()));
  const started = withText(options.code, (code) => withText(options.token, (token) =>
    module._onlineStart(numbers.requests[options.request], code, token)));
  if (!started) {
    refuse(`--join ${options.code}: a room's code is 7 letters and digits`);
  }
  if (options.ticks) module._onlineStopAt(options.ticks);
  // The server's allowances stay real seconds on our faster clock.
  module._onlineClockSpeed(options.speed);
  const inputs = options.script
    ? readScript(options.script).map((codes) => {
      const at = module._malloc(4 * Math.max(codes.length, 1));
      module.HEAP32.set(codes, at / 4);
      const input = module._onlineInputFromCodes(at, codes.length);
      module._free(at);
      return input;
    })
    : [];

  const status = () => JSON.parse(module.UTF8ToString(module._onlineStatus()));
  const start = process.hrtime.bigint();
  const realSeconds = () => Number(process.hrtime.bigint() - start) / 1e9;
  const gameNow = () => realSeconds() * options.speed;
  let socket = null;
  let scriptAt = 0;
  let done = false;

  const finish = (code) => {
    done = true;
    clearInterval(timer);
    if (socket) socket.close();
    setTimeout(() => process.exit(code), 200);
  };
  const flush = () => {
    for (let size; (size = module._onlineTakeOutgoing()) >= 0;) {
      const at = module._onlineOutgoing();
      if (socket && socket.readyState === WebSocket.OPEN) socket.send(Buffer.from(module.HEAPU8.subarray(at, at + size)));
    }
  };
  const report = () => {
    const now = status();
    const news = JSON.parse(module.UTF8ToString(module._onlineNews()));
    if (news.code) console.log(`room ${now.code}`);
    if (news.playing) console.log(`token ${now.token}\nplaying ${now.side} from tick ${now.tick}`);
    if (news.partnerGone || news.partnerBack) console.log(`partner ${news.partnerGone ? 'gone' : 'back'} at tick ${now.tick}`);
    return now;
  };
  const nextInput = (now) => {
    if (now.phase !== numbers.phases.playing) return 0;
    if (options.computer) return module._onlineComputerInput();
    return scriptAt < inputs.length ? inputs[scriptAt++] : 0;
  };

  // A socket at the match's own target (a join names its room); the match may
  // ask for a new one (a quick match sent to a room elsewhere), the old one let go.
  const openSocket = () => {
    if (socket) socket.close();
    const path = module.UTF8ToString(module._onlineLinkPath());
    const mine = new WebSocket(`ws://${options.host}:${options.port}${path}`);
    socket = mine;
    mine.binaryType = 'nodebuffer';
    mine.on('open', () => { if (socket === mine) module._onlineConnected(gameNow()); });
    mine.on('message', (data) => {
      if (socket !== mine) return;
      const at = module._malloc(data.length);
      module.HEAPU8.set(data, at);
      module._onlineReceived(at, data.length, gameNow());
      module._free(at);
      if (module._onlineNewLink()) openSocket();
    });
    mine.on('close', () => { if (!done && socket === mine) module._onlineDisconnected(); });
    mine.on('error', () => {});
  };
  openSocket();

  // The clock: a timer a millisecond apart runs every tick the driver has due.
  const timer = setInterval(() => {
    if (done) return;
    let now = status();
    const time = gameNow();
    while (module._onlineTickDue(time)) {
      module._onlineTick(nextInput(now), time);
      now = status();
    }
    flush();
    now = report();
    if (module._onlineSettled()) {
      console.log(`final ${now.tick} ${now.checksum}`);
      process.stderr.write(`player.js: ticks ${now.tick} rollbacks ${now.rollbacks} deepest ${now.deepest} ` +
        `holds ${now.holds} skipped ${now.skipped} resyncs ${now.resyncs} round-trip-ms ${now.roundTripMs}\n`);
      module._onlineLeave();
      flush();
      finish(0);
    } else if (now.phase === numbers.phases.ended) {
      process.stderr.write(`player.js: the match ended: ${now.ended}\n`);
      finish(1);
    } else if (realSeconds() > options.timeout) {
      process.stderr.write(`player.js: no end after ${options.timeout} s (at tick ${now.tick})\n`);
      finish(1);
    }
  }, 1);
}

main();
