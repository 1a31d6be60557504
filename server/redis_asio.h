#pragma once

#include <hiredis/async.h>

namespace boost::asio {
class io_context;
}

// Hands a new hiredis asynchronous context's reads and writes to an Asio
// loop: hiredis asks for them through its event hooks, and each one becomes
// a wait for the socket to be ready, on the loop's own thread. The hooks
// let go of the socket (without closing it: hiredis does) when hiredis
// cleans the context up. Call it before any command or callback is set.
void attachToAsio(redisAsyncContext* context, boost::asio::io_context& loop);
