// The page around the game: it feeds the game the keys and touches it sees,
// calls it at every animation frame and shows the frames it hands back.
(() => {
'use strict';

// The game's key codes, by the keyboard's physical keys.
const KEY_CODES = {
  KeyA: 1, KeyD: 4, KeyW: 23,
  ArrowLeft: 82, ArrowRight: 83, ArrowUp: 84,
  Digit1: 28, Digit2: 29, Digit3: 30, Digit4: 31,
  Digit9: 36, Digit0: 27,
  Escape: 59,
};
// Keys that would scroll the page while the game has focus.
const SCROLLING_KEYS = new Set(['Space', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
  'PageUp', 'PageDown', 'Home', 'End']);

const canvas = document.getElementById('game');
const context = canvas.getContext('2d');
const statusLine = document.getElementById('status');
const gameOver = document.getElementById('over');
const againButton = document.getElementById('again');

// The game's module (volley.js, which the page loads below) finds its
// settings here.
const Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onRuntimeInitialized() {
    if (problemShown) return;
    statusLine.hidden = true;
    const linkedRoom = new URLSearchParams(location.search).get('room');
    if (linkedRoom !== null ? startOnline('joinRoom', linkedRoom) : newGame()) keepForOffline();
  },
  onAbort() {
    showProblem('The game stopped: the browser console tells why.');
  },
  // The page fetches the game's data and code itself, to name the file that
  // is missing or damaged rather than show the court loading for ever.
  getPreloadedPackage(name, size) {
    if (gameData.byteLength !== size) {
      showProblem(`The game could not load: volley.data is damaged (${gameData.byteLength} bytes where ` +
        `${size} were expected).`);
    }
    return gameData;
  },
  instantiateWasm(imports, receiveInstance) {
    gameCode.then((code) => WebAssembly.instantiate(code, imports).catch((error) => {
      throw new Error(`volley.wasm is damaged (${error.message})`);
    })).then(({ instance, module }) => receiveInstance(instance, module),
      (error) => showProblem(`The game could not load: ${error.message}.`));
    return {};  // the exports come later, through receiveInstance
  },
  // Called by the game with the frame's opaque R, G, B, A bytes.
  showFrame(pixels, width, height) {
    const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
    if (!firstFrameShown) {
      firstFrameShown = true;
      performance.mark('volley-first-frame');  // for the benchmark's load time
    }
  },
};
globalThis.Module = Module;

const SIDES = ['left', 'right'];

let playing = false;
let problemShown = false;
let firstFrameShown = false;
let gameData = null;  // volley.data, once fetched
let frameRequest = 0;
let shownScore = '';
let shownDescription = '';

// The game reads the keys at each tick; a key pressed and let go between two
// animation frames is still held for the ticks of the next one.
const held = new Map();           // game code -> how many keys or fingers hold it
const unseenPresses = new Set();  // pressed since the last frame
const lateReleases = new Set();   // let go before any frame saw them
const keysDown = new Set();       // the keyboard's keys held, so each counts once

function press(code) {
  held.set(code, (held.get(code) || 0) + 1);
  unseenPresses.add(code);
  Module._browser_set_key(code, 1);
}

function release(code) {
  const count = (held.get(code) || 0) - 1;
  if (count > 0) {
    held.set(code, count);
    return;
  }
  held.delete(code);
  if (unseenPresses.has(code)) lateReleases.add(code);
  else Module._browser_set_key(code, 0);
}

// Lets go of every key and finger. A key still held is forgotten too: its
// release may come when no game plays and is not waited for, and its next
// press is a press.
function releaseAll() {
  keysDown.clear();
  held.clear();
  unseenPresses.clear();
  lateReleases.clear();
  for (const button of document.querySelectorAll('.touch button.held')) {
    button.classList.remove('held');
  }
  touches.clear();
  if (Module._browser_release_keys) Module._browser_release_keys();
}

// The court described in words: the score and who plays each side. A side
// the computer plays shows only its CPU button.
function describeCourt() {
  const score = `${Module._volley_score(0)} : ${Module._volley_score(1)}`;
  const computers = SIDES.filter((side, i) => Module._volley_computer_plays(i) === 1);
  const description = `score ${score}` +
    computers.map((side) => `, the computer plays the ${side} side`).join('');
  if (description === shownDescription) return;
  shownScore = score;
  shownDescription = description;
  canvas.setAttribute('aria-label', `Volley court, ${description}`);
  for (const side of SIDES) {
    const narrow = computers.includes(side) || (onlineSide !== '' && side !== onlineSide);
    document.body.classList.toggle(`${side}-computer`, narrow);
  }
  liftFingersFromHiddenButtons();
}

function onAnimationFrame() {
  frameRequest = 0;
  if (!playing) return;
  const stillPlaying = Module._volley_frame();
  unseenPresses.clear();
  for (const code of lateReleases) Module._browser_set_key(code, 0);
  lateReleases.clear();
  sendOutgoing();
  if (!stillPlaying) {
    endGame();
    return;
  }
  followMatch();
  describeCourt();
  requestFrame();
}

function requestFrame() {
  if (playing && !frameRequest && !document.hidden) {
    frameRequest = requestAnimationFrame(onAnimationFrame);
  }
}

function stopFrames() {
  if (frameRequest) cancelAnimationFrame(frameRequest);
  frameRequest = 0;
}

// Returns whether the game started.
function newGame() {
  inMatch = false;
  closeSocket();
  setOnlineSide('');
  onlinePanel.hidden = true;
  releaseAll();
  shownScore = '';
  shownDescription = '';
  if (!Module._volley_new_game()) {
    showProblem('The game could not start: the browser console tells why.');
    return false;
  }
  gameOver.hidden = true;
  playing = true;
  describeCourt();
  canvas.focus();
  requestFrame();
  return true;
}

function endGame() {
  playing = false;
  stopFrames();
  releaseAll();
  const leftMatch = inMatch;
  inMatch = false;
  closeSocket();
  setOnlineSide('');
  canvas.setAttribute('aria-label', `Volley court, game over at ${shownScore}`);
  document.getElementById('over-words').textContent =
    leftMatch ? 'You left the online match.' : 'Escape ended the game.';
  gameOver.hidden = false;
  againButton.focus();
}

// The first problem is the one that explains the rest.
function showProblem(text) {
  playing = false;
  stopFrames();
  if (problemShown) return;
  problemShown = true;
  statusLine.textContent = text;
  statusLine.hidden = false;
}

// Keyboard. Keys typed into a button (Enter, Space) stay the button's.
function onKey(event, down) {
  if (event.target instanceof HTMLInputElement) return;  // a room code being typed
  if (event.target instanceof HTMLButtonElement && !(event.code in KEY_CODES)) return;
  const code = KEY_CODES[event.code];
  if (code === undefined && !SCROLLING_KEYS.has(event.code)) return;
  event.preventDefault();
  if (!playing) return;
  if (document.activeElement !== canvas) canvas.focus();
  if (code === undefined || (down && event.repeat)) return;
  if (down) {
    if (!keysDown.has(event.code)) {
      keysDown.add(event.code);
      press(code);
    }
  } else if (keysDown.delete(event.code)) {
    release(code);
  }
}
window.addEventListener('keydown', (event) => onKey(event, true));
window.addEventListener('keyup', (event) => onKey(event, false));
canvas.addEventListener('pointerdown', () => canvas.focus());

// A key let go while the page had no focus sends no key-up: let go of all.
window.addEventListener('blur', releaseAll);

// Touch buttons: each finger holds its button's key until it lifts.
const touches = new Map();  // pointer id -> button

function liftFinger(pointerId) {
  const button = touches.get(pointerId);
  touches.delete(pointerId);
  if (![...touches.values()].includes(button)) button.classList.remove('held');
  release(Number(button.dataset.key));
}

// A button that gave way to the computer lets go of the finger on it.
function liftFingersFromHiddenButtons() {
  for (const [pointerId, button] of touches) {
    if (button.getClientRects().length === 0) liftFinger(pointerId);
  }
}

for (const button of document.querySelectorAll('.touch button')) {
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    if (!playing || touches.has(event.pointerId)) return;
    button.setPointerCapture(event.pointerId);
    touches.set(event.pointerId, button);
    button.classList.add('held');
    press(Number(button.dataset.key));
  });
  const lift = (event) => {
    if (touches.get(event.pointerId) === button) liftFinger(event.pointerId);
  };
  button.addEventListener('pointerup', lift);
  button.addEventListener('pointercancel', lift);
  button.addEventListener('lostpointercapture', lift);
  button.addEventListener('contextmenu', (event) => event.preventDefault());
}

// The touch layout (page.css) on a touch screen: the court keeps its shape and
// is as large as it can be with the buttons in a bar on each side of it, or
// below it, whichever leaves it larger.
const COURT_SHAPE = 1024 / 600;
const NARROWEST_BAR = 64;  // a 44-pixel button and room around it
const ROOM_BELOW = 120;    // a row of buttons and room around them
const stage = document.getElementById('stage');

function fitTouchLayout() {
  if (!document.body.classList.contains('touch-layout')) return;
  const width = stage.clientWidth;
  const height = stage.clientHeight;
  const beside = Math.min(height * COURT_SHAPE, width - 2 * NARROWEST_BAR);
  const below = Math.min(width, (height - ROOM_BELOW) * COURT_SHAPE);
  document.body.dataset.layout = beside >= below ? 'beside' : 'below';
  stage.style.setProperty('--court-width', `${Math.floor(Math.max(beside, below))}px`);
}

function useTouchLayout() {
  if (document.body.classList.contains('touch-layout')) return;
  document.body.classList.add('touch-layout');
  fitTouchLayout();
}

new ResizeObserver(fitTouchLayout).observe(stage);
// A phone or tablet from the start; a computer whose screen takes touches, from
// its first touch.
if (matchMedia('(pointer: coarse)').matches) useTouchLayout();
window.addEventListener('pointerdown', (event) => {
  if (event.pointerType === 'touch') useTouchLayout();
}, { capture: true });

// Online play: the match itself is the game's (volley_online_*); the page
// opens the WebSocket to the match server and carries the messages both ways.
// The server is the one the page came from, unless the link names another
// (?server=HOST:PORT); a link with ?room=CODE joins that room at once.
// The match's numbers (its requests, its phases) are the game's own, read
// once from the module when first needed.
let numbersRead = null;
function matchNumbers() {
  if (!numbersRead) numbersRead = JSON.parse(Module.UTF8ToString(Module._volley_online_numbers()));
  return numbersRead;
}
const NO_SERVER = 'Online play needs a match server, volley-server, and none answered at ' +
  '{server}. Whoever hosts the page can run one: the README\'s "Play online" tells how.';
const onlinePanel = document.getElementById('online');
const onlineChoices = document.getElementById('online-choices');
const onlineRoom = document.getElementById('online-room');
const onlineWords = document.getElementById('online-words');
const roomLink = document.getElementById('room-link');
const joinCode = document.getElementById('join-code');

let socket = null;
let socketOpened = false;
let onlineServer = '';   // the match server's host and port
let everOpened = false;  // a socket of this match has opened
let unreachable = '';    // the server no socket could open to, for the end's sentence
let linkWanted = false;  // the match asked for a new socket, opened once in view
let inMatch = false;     // the game on the court is an online match
let onlineSide = '';    // 'left' or 'right' once a match plays: the page's own side
let shownPhase = -1;

function matchServer() {
  return new URLSearchParams(location.search).get('server') || location.host;
}

// The link a partner opens to join `code`: this page's address, with the room.
function linkToRoom(code) {
  const link = new URL(location.href);
  link.hash = '';
  link.search = '';
  const server = new URLSearchParams(location.search).get('server');
  if (server) link.searchParams.set('server', server);
  link.searchParams.set('room', code);
  return link.href;
}

function withText(text, use) {
  const size = Module.lengthBytesUTF8(text) + 1;
  const pointer = Module._malloc(size);
  Module.stringToUTF8(text, pointer, size);
  try {
    return use(pointer);
  } finally {
    Module._free(pointer);
  }
}

function matchStatus() {
  const text = Module.UTF8ToString(Module._volley_online_status());
  return text ? JSON.parse(text) : null;
}

function setOnlineSide(side) {
  onlineSide = side;
  for (const each of SIDES) document.body.classList.toggle(`online-${each}`, each === side);
  shownDescription = '';
}

function showOnlinePanel(words) {
  onlineChoices.hidden = false;
  onlineRoom.hidden = true;
  onlineWords.textContent = words || '';
  onlinePanel.hidden = false;
  gameOver.hidden = true;
}

// Starts a match on a fresh court and opens the socket for it; false when the
// code typed is not a room code.
function startOnline(request, code = '') {
  closeSocket();
  const server = matchServer();
  const started = withText(code, (codeText) => withText(server, (serverText) =>
    Module._volley_online_start(matchNumbers().requests[request], codeText, serverText)));
  if (!started) {
    if (!Module._volley_new_game()) {
      showProblem('The game could not start: the browser console tells why.');
      return false;
    }
    playing = true;
    requestFrame();
    showOnlinePanel(`"${code}" is not a room code: a room code is 7 letters and digits.`);
    return false;
  }
  releaseAll();
  setOnlineSide('');
  shownPhase = -1;
  onlineServer = server;
  everOpened = false;
  unreachable = '';
  linkWanted = false;
  inMatch = true;
  playing = true;
  gameOver.hidden = true;
  onlineChoices.hidden = true;
  onlineRoom.hidden = true;
  onlineWords.textContent = request === 'joinRoom' ? `Joining room ${code.toUpperCase()}…` : 'Asking the match server…';
  onlinePanel.hidden = false;
  openSocket(server);
  canvas.focus();
  requestFrame();
  return true;
}

function openSocket(server) {
  socketOpened = false;
  try {
    // A join names its room in the target, for a front that routes by it.
    const path = Module.UTF8ToString(Module._volley_online_path());
    socket = new WebSocket(`${location.protocol === 'https:' ? 'wss://' : 'ws://'}${server}${path}`);
  } catch (error) {
    socket = null;
    if (!everOpened) unreachable = server;
    withText('no server', (why) => Module._volley_online_closed(why));
    return;
  }
  const mine = socket;
  socket.binaryType = 'arraybuffer';
  socket.addEventListener('open', () => {
    if (socket !== mine) return;
    socketOpened = true;
    everOpened = true;
    Module._volley_online_opened();
  });
  socket.addEventListener('message', (event) => {
    if (socket !== mine || !(event.data instanceof ArrayBuffer)) return;
    const bytes = new Uint8Array(event.data);
    const pointer = Module._malloc(Math.max(bytes.length, 1));
    Module.HEAPU8.set(bytes, pointer);
    Module._volley_online_received(pointer, bytes.length);
    Module._free(pointer);
    followLink();
  });
  socket.addEventListener('close', (event) => {
    if (socket !== mine) return;
    socket = null;
    if (!everOpened) unreachable = server;
    const why = socketOpened ? `the server closed it${event.reason ? `: ${event.reason}` : ''}` : 'no server';
    withText(why, (text) => Module._volley_online_closed(text));
  });
}

// The messages the match wrote since the last frame go out; once it has said
// goodbye, the socket closes behind them.
function sendOutgoing() {
  if (!Module._volley_online_take) return;
  for (let length = Module._volley_online_take(); length >= 0; length = Module._volley_online_take()) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      const start = Module._volley_online_message();
      socket.send(Module.HEAPU8.slice(start, start + length));
    }
  }
  if (Module._volley_online_closing()) closeSocket();
  followLink();
}

// The match's way back to its room: the old socket let go, a new one opened
// once the page is in view.
function followLink() {
  if (Module._volley_online_reconnect()) {
    closeSocket();
    linkWanted = true;
  }
  if (linkWanted && !document.hidden) {
    linkWanted = false;
    openSocket(onlineServer);
  }
}

function closeSocket() {
  if (!socket) return;
  const closing = socket;
  socket = null;
  if (closing.readyState === WebSocket.CONNECTING) {
    closing.addEventListener('open', () => closing.close());
  } else {
    closing.close();
  }
}

// The panel follows the match's turns: the room's code and link while the
// partner is awaited, nothing while it plays, the end's sentence and the way
// back.
function followMatch() {
  const status = matchStatus();
  if (!status || status.phase === shownPhase) return;
  const phases = matchNumbers().phases;
  shownPhase = status.phase;
  if (status.phase === phases.waiting && status.code) {
    document.getElementById('room-code').textContent = status.code;
    roomLink.value = linkToRoom(status.code);
    onlineRoom.hidden = false;
    onlineWords.textContent = 'Waiting for your partner…';
  } else if (status.phase === phases.waiting) {
    onlineWords.textContent = 'Waiting for a partner…';
  } else if (status.phase === phases.playing) {
    onlinePanel.hidden = true;
    setOnlineSide(status.side);
    canvas.focus();
  } else if (status.phase === phases.ended) {
    setOnlineSide('');
    closeSocket();
    const sentence = status.ended.charAt(0).toUpperCase() + status.ended.slice(1);
    showOnlinePanel(unreachable ? NO_SERVER.replace('{server}', unreachable)
      : /[.!?]$/.test(sentence) ? sentence : `${sentence}.`);
  }
}

for (const button of document.querySelectorAll('.show-online')) {
  button.addEventListener('click', () => {
    if (!playing && !newGame()) return;
    showOnlinePanel('');
    document.getElementById('open-room').focus();
  });
}
document.getElementById('open-room').addEventListener('click', () => startOnline('openRoom'));
document.getElementById('quick-match').addEventListener('click', () => startOnline('quickMatch'));
document.getElementById('join-form').addEventListener('submit', (event) => {
  event.preventDefault();
  startOnline('joinRoom', joinCode.value.trim());
});
document.getElementById('play-here').addEventListener('click', newGame);
document.getElementById('copy-link').addEventListener('click', () => {
  roomLink.select();
  if (navigator.clipboard) navigator.clipboard.writeText(roomLink.value).catch(() => {});
});

// A hidden tab runs no ticks; back in view, play goes on where it was. In an
// online match the partner plays on: the server hears nothing from this page
// and after a second hands its side to the computer and closes the socket.
// The match then asks for a new link to take its side back (the way back of
// any side taken for gone), which the page opens once back in view: the
// server gives the side back at the partner's tick, with its state of the
// match, rather than the page playing the missed ticks.
document.addEventListener('visibilitychange', () => {
  if (!playing) return;
  if (document.hidden) {
    stopFrames();
    Module._volley_pause();
    releaseAll();
  } else {
    Module._volley_resume();
    followLink();
    requestFrame();
  }
});

againButton.addEventListener('click', newGame);

// One of the game's files, whole, or an error saying what went wrong with it.
async function fetchGameFile(name) {
  let response;
  try {
    response = await fetch(name);
  } catch (error) {
    throw new Error(`${name} did not arrive (${error.message})`);
  }
  if (response.status === 404) throw new Error(`${name} is missing from the server`);
  if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText} for ${name}`);
  try {
    return await response.arrayBuffer();
  } catch (error) {
    throw new Error(`${name} was cut off on its way (${error.message})`);
  }
}

// volley.js runs once the data it unpacks is here; a script that ran without
// setting up the game is not the game's.
function loadGameScript() {
  const script = document.createElement('script');
  script.src = 'volley.js';
  script.addEventListener('error', () => {
    showProblem('The game could not load: volley.js is missing from the server or did not arrive.');
  });
  script.addEventListener('load', () => {
    if (typeof Module._volley_new_game !== 'function') {
      showProblem('The game could not load: volley.js is damaged.');
    }
  });
  document.body.append(script);
}

const gameCode = fetchGameFile('volley.wasm');
gameCode.catch(() => {});  // reported when the game asks for it
fetchGameFile('volley.data').then((data) => {
  gameData = data;
  loadGameScript();
}, (error) => showProblem(`The game could not load: ${error.message}.`));

// Full screen, where the browser allows it; the browser's own key leaves it.
// With a keyboard, the court alone; on a touch screen, the court and its
// buttons, held sideways where the browser can hold it so.
const fullScreenButton = document.getElementById('full-screen');
const touchFullScreenButton = document.getElementById('touch-full-screen');
if (document.fullscreenEnabled) {
  fullScreenButton.hidden = false;
  fullScreenButton.addEventListener('click', () => {
    document.getElementById('court').requestFullscreen().then(() => canvas.focus(), () => {});
  });
  touchFullScreenButton.hidden = false;
  touchFullScreenButton.addEventListener('click', () => {
    stage.requestFullscreen().then(() => screen.orientation.lock('landscape')).catch(() => {});
  });
}

// Once a game has started, a service worker keeps the page's files, so that it
// loads and plays with no network (service-worker.js). Browsers run one only
// for a page from HTTPS or from this machine; elsewhere the page plays online.
function keepForOffline() {
  if (!window.isSecureContext || !navigator.serviceWorker) return;
  navigator.serviceWorker.register('service-worker.js').catch((error) => {
    console.warn(`The page cannot be kept for playing offline: ${error.message}`);
  });
}
})();
