#ifndef UT_NETSOCKET_H
#define UT_NETSOCKET_H

// One IPv4 TCP socket: a listening server, a client that connects to a named
// host, or a connection accepted from a server. Operations return a status
// code and never print:
//   0 success, -1 nothing yet (would block, in progress, timed out),
//   -2 host not resolved, -3 connection refused or failed,
//   -4 system call failed, -5 wrong socket kind, -6 not connected or invalid.
// Host-name lookups are serialised by one process-wide lock. A socket object
// is used by one thread at a time.

#include "SYS_Types.h"

#include <sys/select.h>

class UT_String;
class UT_WorkBuffer;
struct sockaddr;

class UT_NetSocket
{
public:
    enum
    {
        UT_CONNECT_SUCCESS = 0,
        UT_WOULD_BLOCK = -1,
        UT_BAD_ADDRESS = -2,
        UT_CONNECT_FAILED = -3,
        UT_ERROR_OCCURRED = -4,
        UT_WRONG_SOCKET = -5,
        UT_NOT_CONNECTED = -6,
        // A reply passed replyLimit(); reading stopped there.
        UT_REPLY_TOO_LONG = -7
    };

    // No host, port 0, no descriptor.
    UT_NetSocket();
    // Listening socket on port (0 lets the system choose; getPort() then
    // reports it). It binds the loopback interface unless bind_address names
    // another one ("0.0.0.0" for every local address). When binding fails
    // the socket is left invalid.
    UT_NetSocket(int port, bool blocking, const char *bind_address = nullptr);
    // Client socket for host and port; nothing is connected until connect().
    // The timeout is not used.
    UT_NetSocket(const char *host, int port, bool blocking, int timeout_ms);
    // Connection accepted from server (which may be null) on descriptor fd;
    // the socket owns fd.
    UT_NetSocket(const UT_NetSocket *server, int fd, bool blocking);
    virtual ~UT_NetSocket();

    UT_NetSocket(const UT_NetSocket &) = delete;
    UT_NetSocket &operator=(const UT_NetSocket &) = delete;

    // New server and client sockets owned by the caller. The last argument
    // of newSocketFromAddr has no effect.
    static UT_NetSocket *newSocket(int port, bool blocking,
                                   const char *bind_address = nullptr);
    static UT_NetSocket *newSocketFromAddr(const char *host, int port,
                                           bool blocking, int timeout_ms,
                                           int unused = 0);

    // A new connected socket, or null with status -1 (nothing pending on a
    // non-blocking server), -4 or -5 (not a server).
    virtual UT_NetSocket *accept(bool blocking, int &status);
    // Resolves the host and connects; 0 connected, -1 in progress, -2, -3,
    // -5 on a server socket, -6 when there is no descriptor.
    virtual int connect(int timeout_ms = 0);
    // Shuts down and closes the descriptor; the result of close(), or -1
    // when there was none.
    virtual int close();
    virtual int shutdown(int how);
    // Sends every byte unless an error occurs; count is the number sent.
    // -1 only when nothing could be sent on a non-blocking socket. Never
    // raises SIGPIPE.
    virtual int write(const void *data, int length, int &count);
    // 1 readable, 0 not within the timeout (negative waits without limit),
    // -4 on failure, -6 unless listening or connected.
    virtual int dataAvailable(int timeout_ms = 0);
    // One read of at most length bytes after waiting up to timeout_ms for
    // data (negative: no wait). Count 0 with status 0 means the peer closed.
    virtual int read(void *buffer, int length, int &count, int timeout_ms = -1);
    // Reads a reply into result: until the peer closes, or, with until_nul,
    // until the bytes so far end in a NUL and nothing more is waiting.
    // Past replyLimit() bytes it stops with UT_REPLY_TOO_LONG.
    virtual int read(UT_WorkBuffer &result, int timeout_ms = -1,
                     bool until_nul = false);
    // Like read() but leaves the bytes queued; gives no count.
    virtual int peek(void *buffer, int length, int timeout_ms = -1);
    virtual int flushRead();
    virtual int flushWrite();
    // The peer's address as "a.b.c.d" and its port.
    virtual int getRemoteSocket(UT_String &address, int &port) const;
    virtual int setBlocking(bool blocking);
    virtual bool isValid() const { return mySocket != -1; }

    bool isConnected() const { return (myFlags & FLAG_CONNECTED) != 0; }
    bool isServer() const { return (myFlags & FLAG_SERVER) != 0; }
    bool isBlocking() const { return (myFlags & FLAG_BLOCKING) != 0; }
    int getSocket() const { return mySocket; }
    int getPort() const { return myPort; }
    const char *getHost() const { return myHostName; }
    // A lost connection (reset or aborted) then ends the process with
    // status 2.
    void terminateOnConnectionLost(bool onoff);
    // The descriptor is valid and in set (false for descriptors a set
    // cannot hold).
    bool isSocketSelected(const fd_set *set) const;

    // -6 when not connected; 0 at once for a negative timeout; else 0 when
    // data is there, -1 when none came, -4 on failure.
    int waitForDataOrTimeout(int timeout_ms);

    // The remote address recorded at connect or accept, in network order.
    bool getRemoteIP4(int &a, int &b, int &c, int &d) const;
    // The address of this end (the machine's address when unknown), in
    // network order; 0 when neither is known.
    uint32 getLocalIP4() const;
    bool getLocalIP4(int &a, int &b, int &c, int &d) const;

    // Host queries, each under the lookup lock. A null or empty name means
    // this machine.
    static bool getHostAddress(unsigned char address[4], const char *name);
    static bool getHostNameByAlias(UT_String &name, const char *alias);
    static int getHostName(char *buffer, int size);
    static int getPortByService(const char *service, const char *protocol,
                                int default_port);

    // Descriptor-set helpers; descriptors outside the set's range are
    // ignored (fdIsSet answers false).
    static void fdZero(fd_set *set);
    static void fdSet(int fd, fd_set *set);
    static void fdClr(int fd, fd_set *set);
    static bool fdIsSet(int fd, const fd_set *set);
    // select() restarted on EINTR; nfds beyond the set's range fails with
    // EINVAL. The last argument has no effect.
    static int select(int nfds, fd_set *readfds, fd_set *writefds,
                      fd_set *exceptfds, struct timeval *timeout,
                      int unused = 0);

    // Maps any port into 10000..65534 (10000..65534 map to themselves).
    static int mapToUnprivilegedPort(int port);

    // The command-port exchange: sends command with its NUL to host
    // ("localhost" when null) and port, and reads the whole reply into
    // result. The blocking form waits without limit; the non-blocking form
    // gives up after about 5 s of connecting or 11 quiet reads of 200 ms.
    // A reply longer than replyLimit() fails the exchange. status, when
    // given, receives the status of the step that ended it.
    static bool sendCommandAndGetResult(int port, const char *command,
                                        UT_WorkBuffer &result,
                                        const char *host = nullptr,
                                        bool remap_port = false,
                                        int *status = nullptr);
    static bool nonBlockingSendCommandAndGetResult(int port,
                                                   const char *command,
                                                   UT_WorkBuffer &result,
                                                   const char *host = nullptr,
                                                   bool remap_port = false,
                                                   int *status = nullptr);
    // The most bytes a reply read into a work buffer may hold: the
    // CORVANE_COMMAND_REPLY_MAX setting.
    static int replyLimit();

protected:
    // 0 or an errno value; a timeout of 1 ms or more bounds the wait.
    int connectOrTimeout(const struct sockaddr *address, unsigned length,
                         int timeout_ms);

private:
    enum
    {
        FLAG_SERVER = 0x01,
        FLAG_CONNECTED = 0x02,
        FLAG_KEEP_OPEN = 0x04,
        FLAG_TERMINATE = 0x08,
        FLAG_BLOCKING = 0x10
    };

    // Maps a failed transfer's errno to a status, ending the process when
    // asked to on a lost connection.
    int transferError(int err) const;
    // Records the mode of a descriptor just made (which blocks).
    void initBlocking(bool blocking);

    char *myHostName;
    int myPort;
    int mySocket;
    uint32 myRemoteAddr;
    uint8 myFlags;
};

// The machine's IPv4 address with its first byte in the lowest byte.
uint32 utGetHostId();

#endif
