#!/usr/bin/env node
// A headless player of online matches in Node: the match client compiled to
// WebAssembly (volley-online-client.js, from web/online_client.cpp) over a
// WebSocket of npm's ws, on its own 120 Hz clock, as the page will run it.
// It takes volley-player's options, less --trace and --leave-at:
//   node web/player.js BUILD_DIR HOST:PORT (--open | --join CODE | --quick)
//        [--script FILE | --computer] [--ticks N] [--speed K] [--timeout SECONDS]
// and prints the same lines: "room CODE", "playing SIDE from tick T",
// "partner gone|back at tick T", "final TICK CHECKSUM".
'use strict';
const fs = require('fs');
const path = require('path');
const WebSocket = require('ws');

const USAGE = 'usage: node web/player.js BUILD_DIR HOST:PORT (--open | --join CODE | --quick) ' +
  '[--script FILE | --computer] [--ticks N] [--speed K] [--timeout SECONDS]';
const TICK_SECONDS = 1 / 120;
const MOST_BEHIND = 0.25; // seconds: as the game, drop ticks rather than race
const PHASE = { connecting: 0, asking: 1, waiting: 2, playing: 3, ended: 4 };
const SWITCH = 8; // the side's computer switch in an input byte

function refuse(message) {
  process.stderr.write(`player.js: ${message}\n${USAGE}\n`);
  process.exit(2);
}

function parse(argv) {
  if (argv.includes('--help')) {
    process.stdout.write(`${USAGE}\n`);
    process.exit(0);
  }
  const options = { request: -1, code: '', computer: false, script: null, ticks: 0, speed: 1, timeout: 600 };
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
      if (options.request >= 0) refuse('one of --open, --join and --quick');
      options.request = option === '--open' ? 0 : 2;
    } else if (option === '--join') {
      if (options.request >= 0) refuse('one of --open, --join and --quick');
      options.request = 1;
      options.code = argv[++i] || '';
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
  if (options.request < 0) refuse('no request given: --open, --join CODE or --quick');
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
  if (!withText(options.code, (code) => module._onlineStart(options.request, code))) {
    refuse(`--join ${options.code}: a room's code is 7 letters and digits`);
  }
  if (options.ticks) module._onlineStopAt(options.ticks);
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
  const socket = new WebSocket(`ws://${options.host}:${options.port}/`);
  socket.binaryType = 'nodebuffer';
  let nextTick = 0;
  let scriptAt = 0;
  let said = { code: false, playing: false, away: false };
  let done = false;

  const finish = (code) => {
    done = true;
    clearInterval(timer);
    socket.close();
    setTimeout(() => process.exit(code), 200);
  };
  const flush = () => {
    for (let size; (size = module._onlineTakeOutgoing()) >= 0;) {
      const at = module._onlineOutgoing();
      if (socket.readyState === WebSocket.OPEN) socket.send(Buffer.from(module.HEAPU8.subarray(at, at + size)));
    }
  };
  const report = () => {
    const now = status();
    if (now.code && !said.code) {
      said.code = true;
      console.log(`room ${now.code}`);
    }
    if (now.phase === PHASE.playing && !said.playing) {
      said.playing = true;
      console.log(`playing ${now.side} from tick ${now.tick}`);
    }
    if (now.partnerAway !== said.away) {
      said.away = now.partnerAway;
      console.log(`partner ${now.partnerAway ? 'gone' : 'back'} at tick ${now.tick}`);
    }
    return now;
  };
  const nextInput = (now) => {
    if (now.phase !== PHASE.playing) return 0;
    if (options.computer) return now.switchOn ? 0 : SWITCH;
    return scriptAt < inputs.length ? inputs[scriptAt++] : 0;
  };

  socket.on('open', () => module._onlineConnected(gameNow()));
  socket.on('message', (data) => {
    const at = module._malloc(data.length);
    module.HEAPU8.set(data, at);
    module._onlineReceived(at, data.length, gameNow());
    module._free(at);
  });
  socket.on('close', () => { if (!done) module._onlineDisconnected(); });
  socket.on('error', () => {});

  // The clock: a timer a millisecond apart runs every tick that is due.
  const timer = setInterval(() => {
    if (done) return;
    let now = status();
    const time = gameNow();
    if (time - nextTick > MOST_BEHIND) nextTick = time;
    while (time >= nextTick) {
      nextTick += TICK_SECONDS;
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
    } else if (now.phase === PHASE.ended) {
      process.stderr.write(`player.js: the match ended: ${now.ended}\n`);
      finish(1);
    } else if (realSeconds() > options.timeout) {
      process.stderr.write(`player.js: no end after ${options.timeout} s (at tick ${now.tick})\n`);
      finish(1);
    }
  }, 1);
}

main();
