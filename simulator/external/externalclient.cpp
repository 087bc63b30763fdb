/*
 * Runs the client end of a command link over a non-blocking TCP socket. Connect opens the socket
 * and sends a greeting; after that Pump writes replies still waiting, then lets ReceiveAll feed
 * arrived bytes to the frame reader, and Dispatch turns a message into calls on the model.
 * Outgoing messages go through Send into outbox, which FlushReplies empties as far as the socket
 * takes bytes. The lock is recursive because these methods call one another while holding it.
 * Sending can release the connection, so callers check IsConnected again afterwards.
 */
#include "simulator/external/externalclient.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/messagebox.h"

namespace {

// Applies to each address tried: a name that resolves to two silent addresses can take 10000 ms
// before the user is asked.
constexpr int kConnectWaitMs = 5000;

bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int TryAddress(const addrinfo* ai, int timeoutMs)
{
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) return -1;
    if (!SetNonBlocking(fd)) {
        ::close(fd);
        return -1;
    }
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        // A non-blocking connect normally reports EINPROGRESS and finishes later; any other error
        // is final for this address.
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // A socket also becomes writable when its connect has failed, so SO_ERROR has to tell the
        // two apart. A poll result of 0 is a timeout.
        if (::poll(&p, 1, timeoutMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
            error != 0) {
            ::close(fd);
            return -1;
        }
    }
    const int one = 1;
    // Sends small replies at once instead of letting TCP gather them. The result is ignored
    // because the link works without the option.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts) out += t;
    return out;
}

}  // namespace

int ConnectExternalSocket(const std::string& server, int port, int timeoutMs)
{
    if (port < 1 || port > 65535 || server.empty()) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(server.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) fd = TryAddress(ai, timeoutMs);
    freeaddrinfo(found);
    return fd;
}

// Inside a destructor this calls the Close of this class, never an override in a derived class.
CModelExternalClient::~CModelExternalClient() { Close(); }

int CModelExternalClient::Connect(const std::string& clientName, const std::string& server, int port)
{
    if (IsConnected()) Close();
    name = clientName;
    // Bytes left from an earlier connection would otherwise be taken for the start of the new
    // stream.
    reader = ExternalFrameReader();
    for (;;) {
        const int connected = ConnectExternalSocket(server, port, kConnectWaitMs);
        if (connected >= 0) {
            // The lock covers only the assignment, so other threads are not held up during the
            // connection wait or the question to the user.
            std::lock_guard<std::recursive_mutex> hold(sending);
            socket = connected;
            break;
        }
        // No is the default: an unattended front end does not retry for ever.
        if (platform::MessageBox("Failed to connect to server\nTry again?", "Client Setup",
                                 platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) !=
            platform::IDYES) {
            name.clear();
            return 0;
        }
    }
    ExternalMessage hello;
    hello.kind = ExternalTextKind;
    hello.texts = {name + ": has connected to the server"};
    Send(hello);
    // Asked anew because a failed write of the greeting has already released the socket.
    return IsConnected() ? 1 : 0;
}

void CModelExternalClient::Close()
{
    std::lock_guard<std::recursive_mutex> hold(sending);
    if (!IsConnected()) return;
    ExternalMessage bye;
    bye.kind = ExternalCommandKind;
    bye.code = ExternalClose;
    bye.texts = {name + ": has disconnected"};
    Send(bye);
    // The farewell goes after the replies still waiting, as long as the
    // peer keeps taking bytes within the stall limit.
    while (IsConnected() && !outbox.empty()) {
        // If the peer takes nothing, this wait shrinks to 0 and FlushReplies then releases the
        // link, which ends the loop.
        pollfd p{socket, POLLOUT, 0};
        ::poll(&p, 1, StallMsLeft());
        FlushReplies();
    }
    if (IsConnected()) ::shutdown(socket, SHUT_WR);
    Release();
}

int CModelExternalClient::StallMsLeft() const
{
    std::lock_guard<std::recursive_mutex> hold(sending);
    const auto waited = std::chrono::steady_clock::now() - lastProgress;
    const auto left = std::chrono::milliseconds(kExternalStallMs) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(waited);
    // With 1200 ms since the last progress, 3800 remain; after 7000 ms the result is 0, not -2000,
    // because poll takes a negative timeout as a wait without end.
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool CModelExternalClient::RepliesWaiting() const
{
    std::lock_guard<std::recursive_mutex> hold(sending);
    return !outbox.empty();
}

void CModelExternalClient::FlushReplies()
{
    std::lock_guard<std::recursive_mutex> hold(sending);
    while (IsConnected() && sentOfOutbox < outbox.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that could end the process.
        const ssize_t n =
            ::send(socket, outbox.data() + sentOfOutbox, outbox.size() - sentOfOutbox, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sentOfOutbox += std::size_t(n);
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full socket leaves sentOfOutbox in place: if 120 of 300 bytes went out, the next call
        // goes on with the remaining 180. Once the stall limit is used up, control falls through
        // to the release below, as for other errors.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A peer that takes nothing for the stall limit is gone.
            if (StallMsLeft() > 0) return;
        }
        model.Log("Server has reset the connection");
        Release();
        return;
    }
    // Sent bytes stay in outbox until the last one has gone, so a non-empty outbox means that
    // something still waits. RepliesWaiting relies on this.
    outbox.clear();
    sentOfOutbox = 0;
}

// A second call finds socket at -1 and closes nothing. The reader keeps its bytes until Connect
// replaces it, so a loop over messages must stop once the link is released.
void CModelExternalClient::Release()
{
    std::lock_guard<std::recursive_mutex> hold(sending);
    if (socket >= 0) ::close(socket);
    socket = -1;
    pending = false;
    outbox.clear();
    sentOfOutbox = 0;
}

void CModelExternalClient::ResetAndRelease(const std::string& why)
{
    model.Log(why);
    model.Log("Closing connection");
    Release();
}

bool CModelExternalClient::Pump(int timeoutMs)
{
    if (!IsConnected()) return false;
    const int budget = timeoutMs > 0 ? timeoutMs : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget);
    if (RepliesWaiting()) {
        // Replies wait for the peer: no command runs before they have gone,
        // and the wait ends with the budget or the stall limit. (The wait is
        // not under the lock: another thread may send meanwhile.)
        pollfd p{Socket(), POLLOUT, 0};
        ::poll(&p, 1, std::min(budget, StallMsLeft()));
        FlushReplies();
        if (RepliesWaiting() || !IsConnected()) return IsConnected();
    }
    // Writing and reading share one budget: if 30 of 100 ms went on replies, 70 remain for the
    // wait here.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{Socket(), POLLIN, 0};
    // Pending bytes are already in the reader, so the socket may stay silent; polling first would
    // delay them.
    if (pending || ::poll(&p, 1, int(std::max<std::chrono::milliseconds::rep>(left.count(), 0))) > 0)
        ReceiveAll(deadline);
    return IsConnected();
}

void CModelExternalClient::ReceiveAll(std::chrono::steady_clock::time_point deadline)
{
    if (!IsConnected()) return;
    // Commands left over are run before more is read, so the buffer holds
    // at most one read's worth beyond them and a fast peer meets TCP's own
    // back-pressure.
    if (RepliesWaiting()) {
        pending = reader.Buffered() > 0;
        return;
    }
    if (!pending) {
        // Read under the lock: a sender on another thread may release the
        // socket.
        std::lock_guard<std::recursive_mutex> hold(sending);
        if (!IsConnected()) return;
        int arrived = 0;
        // Fixing the amount before reading ends the loop even if the peer keeps sending.
        if (::ioctl(socket, FIONREAD, &arrived) != 0 || arrived < 0) arrived = 0;
        // Nothing counted: one read tells a closed connection from data
        // that came just now.
        std::size_t left = arrived > 0 ? std::size_t(arrived) : 1;
        char chunk[65536];
        while (left > 0) {
            const ssize_t got = ::recv(socket, chunk, std::min(left, sizeof chunk), 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // A result of 0 means the peer has closed its side; negative results that reach this
            // point are real errors.
            if (got <= 0) {
                ResetAndRelease("Server has reset the connection");
                return;
            }
            reader.Feed(chunk, std::size_t(got));
            // With 100000 bytes counted, the reads take at most 65536 and then 34464. With none
            // counted, a single one-byte read is made and the loop ends.
            left = arrived > 0 ? left - std::min(left, std::size_t(got)) : 0;
        }
    }
    pending = false;
    ExternalMessage message;
    std::string error;
    // The first message is exempt from the deadline, so even a Pump with budget 0 makes progress.
    for (bool first = true;; first = false) {
        // Replies the peer has not taken yet hold the commands after them.
        if (!first && (RepliesWaiting() || std::chrono::steady_clock::now() >= deadline)) {
            // Buffered bytes may be only part of a frame. The next call then skips reading, gets
            // NeedMore and leaves pending false, so the call after it reads the socket again.
            pending = reader.Buffered() > 0;
            return;
        }
        const auto result = reader.Next(message, error);
        if (result == ExternalFrameReader::NeedMore) return;
        if (result == ExternalFrameReader::Malformed) {
            ResetAndRelease("Malformed message from the master (" + error + ")");
            return;
        }
        Dispatch(message);
        if (!IsConnected()) return;
    }
}

void CModelExternalClient::Send(const ExternalMessage& message)
{
    std::vector<std::uint8_t> bytes;
    if (!EncodeExternalMessage(message, bytes)) {
        model.Log("A message too large for the link was not sent");
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(sending);
    if (!IsConnected()) return;
    // The stall clock starts when an empty outbox gets its first message; otherwise a long quiet
    // spell would count as a stall. Adding to a waiting outbox does not restart it, so new
    // messages cannot extend the limit for a stuck peer.
    if (outbox.empty()) lastProgress = std::chrono::steady_clock::now();
    outbox.insert(outbox.end(), bytes.begin(), bytes.end());
    FlushReplies();
}

void CModelExternalClient::SendCode(std::int32_t code)
{
    ExternalMessage m;
    m.kind = ExternalCommandKind;
    m.code = code;
    Send(m);
}

// The time must be finite for set-inputs too, although only run-until uses it.
bool CModelExternalClient::InputsUsable(const ExternalMessage& message)
{
    if (!std::isfinite(message.value)) {
        model.Log("Refused a command from the master: its time is not a finite number");
        return false;
    }
    for (double v : message.values)
        if (!std::isfinite(v)) {
            model.Log("Refused a command from the master: an input is not a finite number");
            return false;
        }
    // Surplus values pass: with three inputs, two values are refused and four are accepted.
    if (message.values.size() < model.InputNames().size()) {
        model.Log("Refused a command from the master: fewer values than external inputs");
        return false;
    }
    return true;
}

// Set-inputs and run-until both answer through here on every path, so even a refused or busy
// command returns the current outputs and time.
void CModelExternalClient::ReplyStep(std::int32_t state)
{
    ExternalMessage reply;
    reply.kind = ExternalCommandKind;
    reply.code = ExternalStepReply;
    reply.values = model.OutputValues();
    // The time the run is at, whatever the command asked for: a run that
    // stopped, ended or could not go on says where it stands.
    reply.value = model.TimeReached();
    reply.status = state;
    Send(reply);
}

// The model and the link number their states differently: running is 1 in the model but 0 in the
// reply, stop requested is 2 and becomes 1, finished is 3 in both, and idle (0) becomes 4.
std::int32_t CModelExternalClient::ReplyState()
{
    switch (model.RunState()) {
    case 1: return ExternalStateRunning;
    case 2: return ExternalStateStopRequested;
    case 3: return ExternalStateFinished;
    default: return ExternalStateOther;
    }
}

// Name and value queries fill reply and break to the shared Send at the end. Step commands return
// early because ReplyStep has already sent their answer.
void CModelExternalClient::Dispatch(const ExternalMessage& message)
{
    if (message.kind == ExternalTextKind) {
        model.Log(Joined(message.texts));
        return;
    }
    if (message.kind != ExternalCommandKind) return;
    ExternalMessage reply;
    reply.kind = ExternalCommandKind;
    switch (message.code) {
    case ExternalClose: {
        const std::string text = Joined(message.texts);
        model.Log(text.empty() ? "Server has Died" : text);
        // Release rather than Close, since a master that is leaving needs no farewell.
        Release();
        return;
    }
    case ExternalInputNames:
        reply.code = ExternalInputNamesReply;
        reply.texts = model.InputNames();
        break;
    case ExternalOutputNames:
        reply.code = ExternalOutputNamesReply;
        reply.texts = model.OutputNames();
        break;
    case ExternalClientName:
        reply.code = ExternalClientNameReply;
        reply.texts = {name};
        break;
    case ExternalOutputValues:
        reply.code = ExternalOutputValuesReply;
        reply.values = model.OutputValues();
        break;
    case ExternalSetInputs:
        if (!InputsUsable(message)) return ReplyStep(ExternalStateRefused);
        if (!model.SetInputs(message.values)) return ReplyStep(ExternalStateBusy);
        return ReplyStep(model.WaitForSimulationIdle() ? ReplyState() : ExternalStateBusy);
    case ExternalRunUntil: {
        if (!InputsUsable(message)) return ReplyStep(ExternalStateRefused);
        if (!model.SetInputs(message.values)) return ReplyStep(ExternalStateBusy);
        double time = message.value;
        // Only a busy lock is singled out. A run that did not take place still gets the normal
        // reply, whose state and time show where the model stands.
        if (model.RunUntilTime(time) == ExternalRunBusy) return ReplyStep(ExternalStateBusy);
        return ReplyStep(ReplyState());
    }
    case ExternalStop:
        model.StopRun();
        return;
    default:
        // Unknown codes are dropped without a reply, and the link stays open.
        return;
    }
    Send(reply);
}
