// A page opens a room and volley-player joins it; the computer plays both
// sides to the same last tick. What the online page tests share: each checks
// what it is about (a relay's round trip, a wss:// link) on what this returns.
'use strict';
const { spawn } = require('child_process');

const { statusOf, ticksASecond, waitForStatus } = require('./page_lib');

// page: a page with the game open. player: volley-player's path; address: the
// server as the player reaches it; playerArgs: added to its command line;
// seconds: game time; children: where the player is kept for killing.
// Resolves to { lastTick, switched, status, final, output, end } once the
// player has ended and the page settled: switched, whether 9 handed the
// page's side to the computer; status and output, the player's; final, its
// "final TICK CHECKSUM" line matched (or null); end, the page's status.
async function playRoomAgainstPlayer(page, { player, address, playerArgs = [], seconds, children }) {
  await page.click('#keys .show-online');
  await page.click('#open-room');
  await page.waitForFunction(() => document.getElementById('room-code').textContent !== '', { timeout: 20000 });
  const code = await page.$eval('#room-code', (element) => element.textContent);
  const lastTick = seconds * await ticksASecond(page);
  await page.evaluate((t) => Module._volley_online_stop_at(t), lastTick);

  const child = spawn(player, [address, '--join', code, ...playerArgs, '--computer', '--ticks', String(lastTick),
    '--timeout', String(seconds + 90)], { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const ended = new Promise((resolve) => child.once('exit', resolve));

  await page.waitForFunction(() => JSON.parse(Module.UTF8ToString(Module._volley_online_status())).phase ===
    JSON.parse(Module.UTF8ToString(Module._volley_online_numbers())).phases.playing, { timeout: 30000 });
  // The computer plays the page's side too: 9 held until the page says so.
  // A tick the page holds for its partner's keys takes none of ours, and a
  // busy machine holds many: the key stays down for as long as that takes.
  await page.keyboard.down('Digit9');
  const switched = await waitForStatus(page, (status) => status.switchOn, 30) !== null;
  await page.keyboard.up('Digit9');

  const status = await ended;
  const final = /^final (\d+) ([0-9a-f]+)$/m.exec(output);
  await page.waitForFunction(() => Module._volley_online_settled() === 1, { timeout: 30000 }).catch(() => {});
  const end = await statusOf(page);
  console.log(`page: ${JSON.stringify(end)}`);
  console.log(`player: ${output.trim().split('\n').at(-1)}`);
  return { lastTick, switched, status, final, output, end };
}

module.exports = { playRoomAgainstPlayer };
