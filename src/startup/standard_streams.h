#pragma once

// Standard input, output and error as the program found them. A program
// started with one of them closed would give that number to the next file it
// opens: a data file would be read as the script, or a trace written into a
// frame. Each closed one is therefore held by /dev/null opened the other way
// round, so that nothing else takes its number and every use of it fails
// instead of going somewhere else.
struct StandardStreams {
    bool inputClosed = false;
    bool outputClosed = false;
    bool errorClosed = false;
};

// Holds the closed ones as said above and tells which they were; false when
// /dev/null cannot be opened.
bool holdClosedStandardStreams(StandardStreams& streams);
