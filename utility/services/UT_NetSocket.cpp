/*
 * Wraps IPv4 TCP descriptors so that listening, connecting and transferring data answer with small
 * status codes, and builds a one-shot command and reply exchange on top. A server object binds and
 * listens in its constructor and accept() hands out connected objects; a client object gets its
 * descriptor in the constructor and must go through connect() before write() or read() will work.
 * The flag bits and a descriptor of -1 decide which calls are refused. Timed waits go through one
 * poll() helper that survives signals, and lookups that use the C library's static results share
 * one lock.
 */
#include "UT_NetSocket.h"

#include "UT_EnvControl.h"
#include "UT_Exit.h"
#include "UT_Lock.h"
#include "UT_Process.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// gethostbyname and its relatives hand out shared static data: every lookup
// and the copy of its answer happen while this is held.  Made on first use,
// so nothing reads the settings before main.
UT_Lock &
hostByNameLock()
{
    // Initialisation of a local static is thread-safe, so two threads making the first lookup
    // together still get one lock.
    static UT_Lock theLock;
    return theLock;
}

const int theHostNameSize = 128;
const int theReadChunk = 8191;
// Connections the kernel may queue before accept() takes them; the system can cap this lower.
const int theListenBacklog = 128;

// Holds the lookup lock until the enclosing block ends, so each early return releases it. No
// function here opens a second scope while one is alive, so nothing depends on the lock being
// recursive.
class utLookupScope
{
public:
    utLookupScope() { hostByNameLock().lockLW(); }
    ~utLookupScope() { hostByNameLock().unlock(); }
};

int64
utNowMs()
{
    using namespace std::chrono;
    // The steady clock keeps a deadline from moving when the wall clock is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
        .count();
}

// The machine's own name into buf (theHostNameSize + 1 bytes); false when
// it cannot be read.
bool
utOwnHostName(char *buf)
{
    if (::gethostname(buf, theHostNameSize) != 0)
        return false;
    // gethostname() may leave a truncated name unterminated; this byte is the extra one the
    // callers' buffers provide.
    buf[theHostNameSize] = '\0';
    return true;
}

// First IPv4 address of name (this machine when null or empty), in network
// order.
bool
utResolve(const char *name, uint32 &address)
{
    // Declared outside the block below because name may point into it until the lookup is done.
    char own[theHostNameSize + 1];
    if (!name || !*name)
    {
        if (!utOwnHostName(own))
            return false;
        name = own;
    }
    // A dotted address needs no lookup.
    struct in_addr in;
    if (::inet_pton(AF_INET, name, &in) == 1)
    {
        address = in.s_addr;
        return true;
    }
    utLookupScope scope;
    const struct hostent *h = ::gethostbyname(name);
    // An answer of another family or size, or with an empty list, counts as failure, so the copy
    // below has four bytes to read.
    if (!h || h->h_addrtype != AF_INET || h->h_length != 4 ||
        !h->h_addr_list || !h->h_addr_list[0])
        return false;
    ::memcpy(&address, h->h_addr_list[0], 4);
    return true;
}

// poll() on one descriptor; a negative timeout waits without limit and an
// interrupted wait carries on for the time still left.
int
utPollOne(int fd, short events, int timeout_ms, short &revents)
{
    struct pollfd p;
    p.fd = fd;
    p.events = events;
    p.revents = 0;
    // Only a positive timeout needs a deadline: zero polls once without waiting and a negative one
    // waits without limit.
    int64 deadline = timeout_ms > 0 ? utNowMs() + timeout_ms : 0;
    for (;;)
    {
        int r = ::poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
        if (r >= 0)
        {
            revents = p.revents;
            return r;
        }
        if (errno != EINTR)
            return -1;
        if (timeout_ms > 0)
        {
            // With a timeout of 200 ms and a signal after 150, the next round waits 50. A deadline
            // already passed must become 0, since a negative value would make poll() wait for
            // ever.
            int64 left = deadline - utNowMs();
            timeout_ms = left > 0 ? (int)left : 0;
        }
    }
}

// Fetches the outcome of a connect that finished in the background: 0 when it succeeded, otherwise
// its errno value. Reading SO_ERROR also clears it, so the result has to be kept. If getsockopt()
// itself fails, its own errno is the answer.
int
utPendingError(int fd)
{
    int err = 0;
    socklen_t len = sizeof(err);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

void
utSplitAddress(uint32 address, int &a, int &b, int &c, int &d)
{
    unsigned char bytes[4];
    ::memcpy(bytes, &address, 4);
    a = bytes[0];
    b = bytes[1];
    c = bytes[2];
    d = bytes[3];
}

// Null means loopback here, unlike in utResolve(), where it means this machine's own name. That
// keeps a server without an explicit address unreachable from other hosts.
bool
utBindAddress(const char *text, uint32 &address)
{
    if (!text)
    {
        address = htonl(INADDR_LOOPBACK);
        return true;
    }
    struct in_addr in;
    if (::inet_pton(AF_INET, text, &in) == 1)
    {
        address = in.s_addr;
        return true;
    }
    return utResolve(text, address);
}

} // namespace

// No method assigns a descriptor later, so an object made this way stays invalid and connect()
// answers UT_NOT_CONNECTED.
UT_NetSocket::UT_NetSocket()
    : myHostName(nullptr), myPort(0), mySocket(-1), myRemoteAddr(0),
      myFlags(0)
{
}

// Creates, binds and listens in one go. A constructor has no status to return, so each failure
// leaves mySocket at -1 and the caller must ask isValid().
UT_NetSocket::UT_NetSocket(int port, bool blocking, const char *bind_address)
    : myHostName(nullptr), myPort(port), mySocket(-1), myRemoteAddr(0),
      myFlags(0)
{
    char name[theHostNameSize + 1];
    if (utOwnHostName(name))
        myHostName = ::strdup(name);

    uint32 address;
    // The range is checked before the cast to uint16 below: 65536 would wrap to 0 and bind a port
    // of the system's choosing.
    if (port < 0 || port > 65535 || !utBindAddress(bind_address, address))
        return;

    mySocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (mySocket < 0)
    {
        mySocket = -1;
        return;
    }
    // This option has to be set before bind(). It lets a restarted server take its port again
    // while old connections are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(mySocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));

    struct sockaddr_in sa;
    ::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16)port);
    sa.sin_addr.s_addr = address;
    if (::bind(mySocket, (struct sockaddr *)&sa, sizeof(sa)) != 0)
    {
        ::shutdown(mySocket, SHUT_RDWR);
        ::close(mySocket);
        mySocket = -1;
        return;
    }
    // The system picks the port during bind(), so it can be read back only now; myPort then holds
    // it in host order.
    if (port == 0)
    {
        socklen_t len = sizeof(sa);
        if (::getsockname(mySocket, (struct sockaddr *)&sa, &len) == 0)
            myPort = ntohs(sa.sin_port);
    }
    initBlocking(blocking);
    myFlags = (uint8)((myFlags | FLAG_SERVER) & ~(FLAG_CONNECTED | FLAG_TERMINATE));
    if (::listen(mySocket, theListenBacklog) != 0)
    {
        ::close(mySocket);
        mySocket = -1;
        // Without the server bit, accept() on this object answers UT_WRONG_SOCKET.
        myFlags &= (uint8)~FLAG_SERVER;
    }
}

// Only creates the descriptor. The name is resolved in connect(), so a bad host shows up there as
// UT_BAD_ADDRESS; a null host is resolved as this machine.
UT_NetSocket::UT_NetSocket(const char *host, int port, bool blocking,
                           int /*timeout_ms*/)
    : myHostName(host ? ::strdup(host) : nullptr), myPort(port),
      mySocket(-1), myRemoteAddr(0), myFlags(0)
{
    mySocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (mySocket < 0)
        mySocket = -1;
    else
    {
        int one = 1;
        ::setsockopt(mySocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    initBlocking(blocking);
}

// The port copied here is the server's own listening port, not the peer's; getRemoteSocket() gives
// the latter.
UT_NetSocket::UT_NetSocket(const UT_NetSocket *server, int fd, bool blocking)
    : myHostName(nullptr), myPort(server ? server->myPort : 0),
      mySocket(fd < 0 ? -1 : fd), myRemoteAddr(0), myFlags(FLAG_CONNECTED)
{
    // Sets the mode explicitly instead of using initBlocking(), because nothing is assumed about
    // the mode fd arrives in.
    setBlocking(blocking);
}

UT_NetSocket::~UT_NetSocket()
{
    // The qualified call names this class's close() outright, as a derived override can no longer
    // run at this point.
    if (!(myFlags & FLAG_KEEP_OPEN))
        UT_NetSocket::close();
    ::free(myHostName);
}

UT_NetSocket *
UT_NetSocket::newSocket(int port, bool blocking, const char *bind_address)
{
    return new UT_NetSocket(port, blocking, bind_address);
}

UT_NetSocket *
UT_NetSocket::newSocketFromAddr(const char *host, int port, bool blocking,
                                int timeout_ms, int /*unused*/)
{
    return new UT_NetSocket(host, port, blocking, timeout_ms);
}

void
UT_NetSocket::terminateOnConnectionLost(bool onoff)
{
    // Only records the wish; transferError() acts on it when a send or receive fails.
    if (onoff)
        myFlags |= FLAG_TERMINATE;
    else
        myFlags &= (uint8)~FLAG_TERMINATE;
}

bool
UT_NetSocket::isSocketSelected(const fd_set *set) const
{
    return isValid() && fdIsSet(mySocket, set);
}

int
UT_NetSocket::setBlocking(bool blocking)
{
    // The flag is recorded before the descriptor is looked at, so isBlocking() reports the
    // requested mode even on an invalid socket.
    if (blocking)
        myFlags |= FLAG_BLOCKING;
    else
        myFlags &= (uint8)~FLAG_BLOCKING;
    if (mySocket == -1)
        return UT_NOT_CONNECTED;
    int fl = ::fcntl(mySocket, F_GETFL, 0);
    if (fl < 0)
        return UT_ERROR_OCCURRED;
    // Starts from the current flags so that the other status flags survive, and the second fcntl()
    // is skipped when nothing changes.
    int want = blocking ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK);
    if (want != fl && ::fcntl(mySocket, F_SETFL, want) < 0)
        return UT_ERROR_OCCURRED;
    return UT_CONNECT_SUCCESS;
}

void
UT_NetSocket::initBlocking(bool blocking)
{
    // A new descriptor starts out blocking.
    if (blocking)
        myFlags |= FLAG_BLOCKING;
    else
        setBlocking(false);
}

// On a non-blocking socket this is meant to be called repeatedly: the first call usually gives
// UT_WOULD_BLOCK (EINPROGRESS), later ones the same (EALREADY) until the connection stands. The
// host is resolved again on each call.
int
UT_NetSocket::connect(int timeout_ms)
{
    if (myFlags & FLAG_SERVER)
        return UT_WRONG_SOCKET;
    if (mySocket == -1)
        return UT_NOT_CONNECTED;

    uint32 address;
    if (!utResolve(myHostName, address))
        return UT_BAD_ADDRESS;
    if (myPort < 0 || myPort > 65535)
        return UT_CONNECT_FAILED;

    struct sockaddr_in sa;
    ::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16)myPort);
    sa.sin_addr.s_addr = address;

    int err = connectOrTimeout((const struct sockaddr *)&sa, sizeof(sa),
                               timeout_ms);
    // EISCONN means that an attempt begun by an earlier call has completed, so it counts as
    // success.
    if (err == 0 || err == EISCONN)
    {
        // Needed here as well as in connectOrTimeout(), which records the address only for a
        // result of 0 and not for EISCONN.
        myRemoteAddr = address;
        myFlags |= FLAG_CONNECTED;
        return UT_CONNECT_SUCCESS;
    }
    // ETIMEDOUT is not among these, so a connect whose timeout runs out gives UT_CONNECT_FAILED.
    if (err == EAGAIN || err == EALREADY || err == EINPROGRESS)
        return UT_WOULD_BLOCK;
    return UT_CONNECT_FAILED;
}

int
UT_NetSocket::connectOrTimeout(const struct sockaddr *address,
                               unsigned length, int timeout_ms)
{
    int err = 0;
    if (timeout_ms >= 1)
    {
        // The wait can only be bounded while the descriptor is non-blocking, so the caller's mode
        // is saved and put back afterwards.
        bool was_blocking = isBlocking();
        setBlocking(false);
        if (::connect(mySocket, address, (socklen_t)length) != 0)
        {
            err = errno;
            if (err == EINPROGRESS)
            {
                // Readiness only says that the attempt has ended, not how; a refused connection
                // wakes poll() too. The pending socket error decides.
                short revents = 0;
                int r = utPollOne(mySocket, POLLIN | POLLOUT, timeout_ms,
                                  revents);
                if (r == 0)
                    err = ETIMEDOUT;
                else if (r < 0)
                    err = errno;
                else
                    err = utPendingError(mySocket);
            }
        }
        setBlocking(was_blocking);
    }
    else if (::connect(mySocket, address, (socklen_t)length) != 0)
    {
        err = errno;
        // An interrupted blocking connect goes on in the background: wait
        // for its outcome rather than report it as still in progress.
        if (err == EINTR && isBlocking())
        {
            short revents = 0;
            if (utPollOne(mySocket, POLLOUT, -1, revents) < 0)
                err = errno;
            else
                err = utPendingError(mySocket);
        }
    }
    // The length and family are checked before the structure is read as a sockaddr_in.
    if (err == 0 && length >= sizeof(struct sockaddr_in) &&
        address->sa_family == AF_INET)
        myRemoteAddr = ((const struct sockaddr_in *)address)->sin_addr.s_addr;
    return err;
}

UT_NetSocket *
UT_NetSocket::accept(bool blocking, int &status)
{
    if (!(myFlags & FLAG_SERVER) || mySocket == -1)
    {
        status = UT_WRONG_SOCKET;
        return nullptr;
    }
    struct sockaddr_in peer;
    socklen_t len;
    int fd;
    do
    {
        // accept() overwrites len with the size it stored, so it is set afresh for each retry.
        len = sizeof(peer);
        ::memset(&peer, 0, sizeof(peer));
        fd = ::accept(mySocket, (struct sockaddr *)&peer, &len);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        status = (errno == EAGAIN || errno == EWOULDBLOCK) ? UT_WOULD_BLOCK
                                                           : UT_ERROR_OCCURRED;
        return nullptr;
    }
    // The new object owns fd, and the caller owns the object.
    UT_NetSocket *sock = new UT_NetSocket(this, fd, blocking);
    if (peer.sin_family == AF_INET)
        sock->myRemoteAddr = peer.sin_addr.s_addr;
    status = UT_CONNECT_SUCCESS;
    return sock;
}

int
UT_NetSocket::close()
{
    if (mySocket == -1)
        return -1;
    ::shutdown(mySocket, SHUT_RDWR);
    // O_NONBLOCK belongs to the open file description, which a duplicated descriptor would share,
    // so it is taken off first. This has to come before mySocket becomes -1, when setBlocking()
    // would no longer reach the descriptor.
    if (!isBlocking())
        setBlocking(true);
    int r = ::close(mySocket);
    myFlags &= (uint8)~FLAG_CONNECTED;
    // Makes a second close(), such as the destructor's, return -1 without touching a number the
    // system may have given to another file.
    mySocket = -1;
    return r;
}

int
UT_NetSocket::shutdown(int how)
{
    if (!isConnected() || mySocket == -1)
        return UT_NOT_CONNECTED;
    // The descriptor and the connected flag stay as they are, so close() is still needed
    // afterwards.
    return ::shutdown(mySocket, how) == 0 ? UT_CONNECT_SUCCESS
                                          : UT_ERROR_OCCURRED;
}

// Must be given errno straight after the failed call. A peer's orderly close does not come here,
// because recv() reports it as 0 bytes and the readers treat that as success.
int
UT_NetSocket::transferError(int err) const
{
    if (err == EAGAIN || err == EWOULDBLOCK)
        return UT_WOULD_BLOCK;
    if (err == ECONNABORTED || err == ECONNRESET || err == EPIPE)
    {
        if (myFlags & FLAG_TERMINATE)
            UT_Exit::exit(2);
    }
    return UT_ERROR_OCCURRED;
}

int
UT_NetSocket::write(const void *data, int length, int &count)
{
    count = 0;
    if (!isConnected() || mySocket == -1)
        return UT_NOT_CONNECTED;

    const char *p = (const char *)data;
    int left = length;
    // A length of zero or less sends nothing and succeeds.
    while (left > 0)
    {
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE, not SIGPIPE.
        ssize_t n = ::send(mySocket, p, (size_t)left, MSG_NOSIGNAL);
        if (n > 0)
        {
            p += n;
            left -= (int)n;
            count += (int)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // Nothing has gone out yet, so the caller can retry the whole message. Had 60 of 100
            // bytes been sent, the code below would wait without limit for room and then send the
            // other 40, even on a non-blocking socket.
            if (count == 0)
                return UT_WOULD_BLOCK;
            // Part of the data is out: finish it rather than leave the
            // caller with a torn message.
            short revents = 0;
            if (utPollOne(mySocket, POLLOUT, -1, revents) < 0)
                return UT_ERROR_OCCURRED;
            continue;
        }
        // A send() of 0 bytes sets no errno, so EIO stands in and gives UT_ERROR_OCCURRED. count
        // still holds what went out before the failure.
        return transferError(n < 0 ? errno : EIO);
    }
    return UT_CONNECT_SUCCESS;
}

int
UT_NetSocket::dataAvailable(int timeout_ms)
{
    // Listening sockets are let through too: for them readable means that a connection is waiting
    // for accept().
    if (!(myFlags & (FLAG_SERVER | FLAG_CONNECTED)) || mySocket == -1)
        return UT_NOT_CONNECTED;
    short revents = 0;
    int r = utPollOne(mySocket, POLLIN, timeout_ms, revents);
    if (r < 0 || (r > 0 && (revents & POLLNVAL)))
        return UT_ERROR_OCCURRED;
    // A hang-up or an error counts as readable: the read reports it.
    return r > 0 ? 1 : 0;
}

int
UT_NetSocket::waitForDataOrTimeout(int timeout_ms)
{
    if (!isConnected())
        return UT_NOT_CONNECTED;
    // Leaves the waiting to recv(): a blocking socket then waits there, a non-blocking one answers
    // UT_WOULD_BLOCK.
    if (timeout_ms < 0)
        return UT_CONNECT_SUCCESS;
    int r = dataAvailable(timeout_ms);
    if (r < 0)
        return r;
    return r == 0 ? UT_WOULD_BLOCK : UT_CONNECT_SUCCESS;
}

int
UT_NetSocket::read(void *buffer, int length, int &count, int timeout_ms)
{
    count = 0;
    int r = waitForDataOrTimeout(timeout_ms);
    if (r)
        return r;
    ssize_t n;
    do
    {
        // A negative length is passed as 0, since converting it to size_t would give an enormous
        // size.
        n = ::recv(mySocket, buffer, length > 0 ? (size_t)length : 0, 0);
    } while (n < 0 && errno == EINTR);
    if (n >= 0)
    {
        count = (int)n;
        return UT_CONNECT_SUCCESS;
    }
    return transferError(errno);
}

int
UT_NetSocket::peek(void *buffer, int length, int timeout_ms)
{
    int r = waitForDataOrTimeout(timeout_ms);
    if (r)
        return r;
    ssize_t n;
    do
    {
        // MSG_PEEK leaves the bytes in the queue, so the next read() gets them again.
        n = ::recv(mySocket, buffer, length > 0 ? (size_t)length : 0,
                   MSG_PEEK);
    } while (n < 0 && errno == EINTR);
    return n >= 0 ? UT_CONNECT_SUCCESS : transferError(errno);
}

// Gathers chunks until the reply looks complete. The timeout covers only the wait for the first
// bytes. Without until_nul the reply ends as soon as nothing more is waiting; with it, a pause
// counts as the end only after a NUL. On any failure the bytes gathered so far stay in result,
// which the non-blocking command sender relies on.
int
UT_NetSocket::read(UT_WorkBuffer &result, int timeout_ms, bool until_nul)
{
    result.clear();
    int r = waitForDataOrTimeout(timeout_ms);
    if (r)
        return r;

    char chunk[theReadChunk];
    const int limit = replyLimit();
    for (;;)
    {
        // A blocking socket with nothing read yet skips this check and waits in recv() below;
        // otherwise an empty queue could be taken for the end of the reply.
        if (!isBlocking() || !result.isEmpty())
        {
            int avail = dataAvailable(0);
            if (avail < 0)
                return avail;
            if (avail == 0)
            {
                // Only the last byte counts: a NUL in the middle, or one with more data queued
                // behind it, does not end the reply. If the test fails, the read below waits on a
                // blocking socket and gives UT_WOULD_BLOCK on a non-blocking one.
                bool ends_in_nul = !result.isEmpty() &&
                                   result.buffer()[result.length() - 1] == '\0';
                if (!until_nul || ends_in_nul)
                    return UT_CONNECT_SUCCESS;
            }
        }
        int count;
        r = read(chunk, theReadChunk, count, -1);
        if (r)
            return r;
        if (count == 0)
            return UT_CONNECT_SUCCESS;
        // Comparing with the room left avoids an overflowing sum. With a limit of 10000 and 8191
        // bytes held, 1809 more fit; a chunk of 1810 is refused whole.
        if (count > limit - result.length() || !result.append(chunk, count))
            return UT_REPLY_TOO_LONG;
    }
}

int
UT_NetSocket::replyLimit()
{
    return UT_EnvControl::getInt(ENV_CORVANE_COMMAND_REPLY_MAX);
}

// Answers 1 for failure and 0 for success, not one of the UT_ status codes.
int
UT_NetSocket::flushRead()
{
    return (mySocket == -1 || ::ioctl(mySocket, 1UL) < 0) ? 1 : 0;
}

int
UT_NetSocket::flushWrite()
{
    return (mySocket == -1 || ::ioctl(mySocket, 2UL) < 0) ? 1 : 0;
}

// Asks the system for the live peer, whereas getRemoteIP4() gives the recorded address, which
// remains after close(). On failure both outputs are left untouched.
int
UT_NetSocket::getRemoteSocket(UT_String &address, int &port) const
{
    if (!isConnected() || mySocket == -1)
        return UT_NOT_CONNECTED;
    struct sockaddr_in sa;
    socklen_t len = sizeof(sa);
    ::memset(&sa, 0, sizeof(sa));
    if (::getpeername(mySocket, (struct sockaddr *)&sa, &len) != 0 ||
        sa.sin_family != AF_INET)
        return UT_ERROR_OCCURRED;
    int a, b, c, d;
    utSplitAddress(sa.sin_addr.s_addr, a, b, c, d);
    char text[32];
    ::snprintf(text, sizeof(text), "%d.%d.%d.%d", a, b, c, d);
    address.harden(text);
    port = ntohs(sa.sin_port);
    return UT_CONNECT_SUCCESS;
}

bool
UT_NetSocket::getRemoteIP4(int &a, int &b, int &c, int &d) const
{
    utSplitAddress(myRemoteAddr, a, b, c, d);
    return myRemoteAddr != 0;
}

uint32
UT_NetSocket::getLocalIP4() const
{
    if (mySocket != -1)
    {
        struct sockaddr_in sa;
        socklen_t len = sizeof(sa);
        ::memset(&sa, 0, sizeof(sa));
        if (::getsockname(mySocket, (struct sockaddr *)&sa, &len) == 0 &&
            sa.sin_family == AF_INET)
            return sa.sin_addr.s_addr;
    }
    unsigned char bytes[4];
    uint32 address = 0;
    // Falls back to looking up this machine's name, which takes the lookup lock and may wait on a
    // name server.
    if (getHostAddress(bytes, nullptr))
        ::memcpy(&address, bytes, 4);
    return address;
}

bool
UT_NetSocket::getLocalIP4(int &a, int &b, int &c, int &d) const
{
    uint32 address = getLocalIP4();
    utSplitAddress(address, a, b, c, d);
    return address != 0;
}

bool
UT_NetSocket::getHostAddress(unsigned char address[4], const char *name)
{
    uint32 a;
    if (!utResolve(name, a))
        return false;
    ::memcpy(address, &a, 4);
    return true;
}

bool
UT_NetSocket::getHostNameByAlias(UT_String &name, const char *alias)
{
    char own[theHostNameSize + 1];
    if (!alias || !*alias)
    {
        if (!utOwnHostName(own))
            return false;
        alias = own;
    }
    utLookupScope scope;
    unsigned short part[4];
    char tail;
    if (::sscanf(alias, "%hu.%hu.%hu.%hu%c", &part[0], &part[1], &part[2],
                 &part[3], &tail) == 4 &&
        part[0] < 256 && part[1] < 256 && part[2] < 256 && part[3] < 256)
    {
        unsigned char bytes[4] = {(unsigned char)part[0],
                                  (unsigned char)part[1],
                                  (unsigned char)part[2],
                                  (unsigned char)part[3]};
        const struct hostent *h = ::gethostbyaddr(bytes, 4, AF_INET);
        if (h && h->h_name && *h->h_name)
        {
            name.harden(h->h_name);
            return true;
        }
    }
    // Also reached when a dotted address has no reverse entry; gethostbyname() then hands the
    // address text back as the name.
    const struct hostent *h = ::gethostbyname(alias);
    if (h && h->h_name && *h->h_name)
    {
        name.harden(h->h_name);
        return true;
    }
    return false;
}

int
UT_NetSocket::getHostName(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    int r = ::gethostname(buffer, (size_t)size);
    // gethostname() need not terminate a name that fills the buffer, so the last byte is given up
    // for the NUL.
    buffer[size - 1] = '\0';
    return r;
}

int
UT_NetSocket::getPortByService(const char *service, const char *protocol,
                               int default_port)
{
    if (!service)
        return default_port;
    utLookupScope scope;
    const struct servent *s = ::getservbyname(service, protocol);
    // The service entry holds its port in network order.
    return s ? ntohs((uint16)s->s_port) : default_port;
}

void
UT_NetSocket::fdZero(fd_set *set)
{
    FD_ZERO(set);
}

void
UT_NetSocket::fdSet(int fd, fd_set *set)
{
    // FD_SET on a descriptor at or above FD_SETSIZE would write outside the set, so such a
    // descriptor is dropped without notice; fdClr() and fdIsSet() apply the same bound.
    if (fd >= 0 && fd < FD_SETSIZE)
        FD_SET(fd, set);
}

void
UT_NetSocket::fdClr(int fd, fd_set *set)
{
    if (fd >= 0 && fd < FD_SETSIZE)
        FD_CLR(fd, set);
}

bool
UT_NetSocket::fdIsSet(int fd, const fd_set *set)
{
    return fd >= 0 && fd < FD_SETSIZE && FD_ISSET(fd, set);
}

int
UT_NetSocket::select(int nfds, fd_set *readfds, fd_set *writefds,
                     fd_set *exceptfds, struct timeval *timeout, int)
{
    // nfds is the highest descriptor plus one, so FD_SETSIZE itself is still valid.
    if (nfds < 0 || nfds > FD_SETSIZE)
    {
        errno = EINVAL;
        return -1;
    }
    int r;
    do
    {
        // On Linux an interrupted call leaves the remaining time in timeout, so the retry does not
        // start the wait over.
        r = ::select(nfds, readfds, writefds, exceptfds, timeout);
    } while (r < 0 && errno == EINTR);
    return r;
}

// 80 becomes 10080, 65535 wraps to 0 and becomes 10000, and -1 becomes 65534. The mapping is not
// one-to-one, since 80 and 10080 share a result, so a server and its clients must both apply it to
// meet.
int
UT_NetSocket::mapToUnprivilegedPort(int port)
{
    int q = port % 65535;
    if (q < 0)
        q += 65535;
    if (q <= 9999)
        q += 10000;
    return q;
}

namespace {

// The request of both command senders: the port (remapped when asked), the
// command (null sends an empty one) and its length with the terminating
// NUL.  False when the command is too long for one write.
bool
utPrepareCommand(int &port, const char *&command, bool remap_port, int &length)
{
    if (remap_port)
        port = UT_NetSocket::mapToUnprivilegedPort(port);
    if (!command)
        command = "";
    // The NUL is counted because the receiver gets it as the end mark: "abc" is sent as 4 bytes.
    size_t n = ::strlen(command) + 1;
    if (n > (size_t)INT_MAX)
        return false;
    length = (int)n;
    return true;
}

} // namespace

bool
UT_NetSocket::sendCommandAndGetResult(int port, const char *command,
                                      UT_WorkBuffer &result, const char *host,
                                      bool remap_port, int *status)
{
    int unused;
    // Steps write straight through this reference, so the caller sees the status of the last one
    // run; the local takes it when no pointer was given.
    int &r = status ? *status : unused;
    r = UT_ERROR_OCCURRED;
    result.clear();
    int length;
    if (!utPrepareCommand(port, command, remap_port, length))
        return false;

    UT_NetSocket sock(host && *host ? host : "localhost", port, true, 0);
    r = sock.connect(0);
    if (r != UT_CONNECT_SUCCESS)
        return false;
    int count;
    r = sock.write(command, length, count);
    if (r != UT_CONNECT_SUCCESS)
        return false;
    // Waits in recv() without limit. A peer that closes without sending a NUL also ends the reply
    // successfully.
    r = sock.read(result, -1, true);
    return r == UT_CONNECT_SUCCESS;
}

bool
UT_NetSocket::nonBlockingSendCommandAndGetResult(int port, const char *command,
                                                 UT_WorkBuffer &result,
                                                 const char *host,
                                                 bool remap_port, int *status)
{
    const int connect_attempts = 51;
    // 51 attempts with a nap between them make 50 naps of 100 ms, about 5 s; the last attempt is
    // not followed by one.
    const int connect_nap_ms = 100;
    const int read_timeout_ms = 200;
    const int read_allowance = 10;

    int unused;
    int &r = status ? *status : unused;
    r = UT_ERROR_OCCURRED;
    result.clear();
    int length;
    if (!utPrepareCommand(port, command, remap_port, length))
        return false;

    UT_NetSocket sock(host && *host ? host : "localhost", port, false, 0);
    // Lets the loop start; any status other than UT_WOULD_BLOCK then ends it.
    r = UT_WOULD_BLOCK;
    for (int i = 0; i < connect_attempts && r == UT_WOULD_BLOCK; ++i)
    {
        r = sock.connect(0);
        if (r == UT_WOULD_BLOCK && i + 1 < connect_attempts)
            UTnap(connect_nap_ms);
    }
    if (r != UT_CONNECT_SUCCESS)
        return false;

    int count;
    r = sock.write(command, length, count);
    if (r != UT_CONNECT_SUCCESS)
        return false;

    result.clear();
    UT_WorkBuffer chunk;
    const int limit = replyLimit();
    int allowance = read_allowance;
    for (;;)
    {
        r = sock.read(chunk, read_timeout_ms, true);
        // Runs before the status is examined because a read that ends in UT_WOULD_BLOCK may still
        // have delivered bytes. read() clears chunk each time, so nothing is added twice, and the
        // limit is applied again here to the total over all rounds.
        if (chunk.length() > limit - result.length() ||
            !result.append(chunk.buffer(), chunk.length()))
            r = UT_REPLY_TOO_LONG;
        if (r == UT_CONNECT_SUCCESS)
            return true;
        // The allowance is not refilled when data arrives: ten reads that end in UT_WOULD_BLOCK
        // are forgiven over the whole reply, and the eleventh gives up.
        if (r != UT_WOULD_BLOCK || --allowance < 0)
            return false;
    }
}

uint32
utGetHostId()
{
    unsigned char bytes[4];
    if (!UT_NetSocket::getHostAddress(bytes, nullptr))
        return 0;
    return (uint32)bytes[0] | ((uint32)bytes[1] << 8) |
           ((uint32)bytes[2] << 16) | ((uint32)bytes[3] << 24);
}
