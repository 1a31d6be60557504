// The tally of a test script's checks: each says ok or FAIL on a line of its
// own, and the script ends by saying how many passed and setting its status.
'use strict';

let checks = 0;
let failures = 0;

function check(description, passed, detail = '') {
  ++checks;
  if (passed) {
    console.log(`ok: ${description}`);
  } else {
    ++failures;
    console.log(`FAIL: ${description}${detail ? `: ${detail}` : ''}`);
  }
}

function sayTally() {
  console.log(`${checks - failures} passed, ${failures} failed`);
  process.exitCode = failures ? 1 : 0;
}

// Runs a script's checks, says the tally, and calls cleanUp() however they ended.
function runChecks(body, cleanUp = () => {}) {
  return body().then(sayTally, (error) => {
    console.log(`FAIL: ${error.stack || error}`);
    process.exitCode = 1;
  }).finally(cleanUp);
}

module.exports = { check, runChecks, sayTally };
