#include "server/redis_asio.h"

#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

namespace net = boost::asio;

namespace {

// One context's socket as the loop watches it. The waits in flight hold it,
// so a wait that ends after hiredis freed the context finds it marked gone.
struct Watch : std::enable_shared_from_this<Watch> {
    Watch(net::io_context& loop, redisAsyncContext* context) : socket(loop, context->c.fd), context(context) {}

    // A wait for the socket to be ready for `reading` (or writing), unless
    // one is out already or hiredis no longer asks for it.
    void arm(bool reading) {
        Side& side = reading ? read : write;
        if (gone || !side.wanted || side.waiting) return;
        side.waiting = true;
        const auto kind = reading ? net::posix::stream_descriptor::wait_read : net::posix::stream_descriptor::wait_write;
        socket.async_wait(kind, [self = shared_from_this(), reading](const boost::system::error_code& error) {
            Side& side = reading ? self->read : self->write;
            side.waiting = false;
            if (error || self->gone || !side.wanted) return;
            if (reading) {
                redisAsyncHandleRead(self->context);
            } else {
                redisAsyncHandleWrite(self->context);
            }
            self->arm(reading);
        });
    }

    struct Side {
        bool wanted = false;
        bool waiting = false;
    };
    net::posix::stream_descriptor socket;
    redisAsyncContext* context;
    Side read, write;
    bool gone = false;
    std::shared_ptr<Watch> self;  // hiredis's hold on it, until cleanup
};

Watch& watchOf(void* data) { return *static_cast<Watch*>(data); }

void addRead(void* data) {
    watchOf(data).read.wanted = true;
    watchOf(data).arm(true);
}
void delRead(void* data) { watchOf(data).read.wanted = false; }
void addWrite(void* data) {
    watchOf(data).write.wanted = true;
    watchOf(data).arm(false);
}
void delWrite(void* data) { watchOf(data).write.wanted = false; }

// The context is being freed: the waits out end without touching it, and
// the socket is let go for hiredis to close.
void cleanup(void* data) {
    Watch& watch = watchOf(data);
    watch.gone = true;
    boost::system::error_code ignored;
    watch.socket.cancel(ignored);
    watch.socket.release();
    watch.self.reset();  // the last waits hold it until they end
}

}  // namespace

void attachToAsio(redisAsyncContext* context, net::io_context& loop) {
    auto watch = std::make_shared<Watch>(loop, context);
    watch->self = watch;
    context->ev.data = watch.get();
    context->ev.addRead = addRead;
    context->ev.delRead = delRead;
    context->ev.addWrite = addWrite;
    context->ev.delWrite = delWrite;
    context->ev.cleanup = cleanup;
}
