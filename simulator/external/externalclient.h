#pragma once
// The model's end of the external link: a TCP client that a master program
// drives by commands (names of the inputs and outputs, set inputs, run
// until a time, read outputs, stop). The socket is non-blocking: ReceiveAll
// takes what has arrived and never waits for the rest of a frame, so the
// front end's thread that owns the link cannot be held by a slow peer.
// Whatever the peer sends is checked: bounded counts, finite numbers, and
// a malformed frame ends the connection with a log line.
//
// The link's thread reads and runs the commands; any thread may send (a
// stop or start of the run from another thread tells the master): the
// replies waiting for the peer and the socket are shared under one lock, so
// every message goes out whole and once, in the order it was sent.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "simulator/external/externalmessage.h"

// Command codes from the master and reply codes of the client (kind 1).
enum ExternalCode : std::int32_t {
    ExternalClose = 0,
    ExternalInputNames = 1,
    ExternalOutputNames = 2,
    ExternalRunStarted = 3,
    ExternalRunStopped = 4,
    ExternalClientName = 5,
    ExternalClientNameReply = 6,
    ExternalInputNamesReply = 7,
    ExternalOutputNamesReply = 8,
    ExternalOutputValues = 9,
    ExternalOutputValuesReply = 10,
    ExternalSetInputs = 11,
    ExternalRunUntil = 12,
    ExternalStepReply = 13,
    ExternalStop = 14,
};

// Run states in reply 13.
enum ExternalReplyState : std::int32_t {
    ExternalStateRunning = 0,
    ExternalStateStopRequested = 1,
    ExternalStateFinished = 3,
    ExternalStateOther = 4,
    ExternalStateRefused = 5,  // the command's time or inputs were unusable
    ExternalStateBusy = 6,     // the model's lock could not be had: nothing ran
};

// Results of ExternalModelPort::RunUntilTime.
enum ExternalRunResult : int { ExternalRunBusy = -1, ExternalRunNotRun = 0, ExternalRunDone = 1 };

// What the link needs of a model. The model's adapter takes the simulation
// lock itself around each piece of work.
class ExternalModelPort {
public:
    virtual ~ExternalModelPort() = default;
    // First names of the "e" and "E" variables in list order ("no name" when none).
    virtual std::vector<std::string> InputNames() = 0;
    virtual std::vector<std::string> OutputNames() = 0;
    // Element [0][0] of each "E" variable in its display unit.
    virtual std::vector<double> OutputValues() = 0;
    // Sets element [0][0] of each "e" variable (display units); false when
    // the lock could not be had.
    virtual bool SetInputs(const std::vector<double>& values) = 0;
    // 1 when the lock could be taken (and released) within its wait.
    virtual int WaitForSimulationIdle() = 0;
    // Runs up to `time` and sets it to the time reached.
    virtual ExternalRunResult RunUntilTime(double& time) = 0;
    // 0 idle, 1 running, 2 stop requested, 3 finished.
    virtual int RunState() = 0;
    // The time the model's run has reached (where a run stopped or ended).
    virtual double TimeReached() = 0;
    // Under the lock: the run state becomes finished and the run ends.
    virtual void StopRun() = 0;
    // Information lines for the message log.
    virtual void Log(const std::string& text) = 0;
};

class CModelExternalClient {
public:
    explicit CModelExternalClient(ExternalModelPort& model) : model(model) {}
    virtual ~CModelExternalClient();
    CModelExternalClient(const CModelExternalClient&) = delete;
    CModelExternalClient& operator=(const CModelExternalClient&) = delete;

    // Connects to the master at server:port (1-65535); while the connection
    // fails the user is asked whether to try again. 1 connected, 0 not
    // (then the name is emptied).
    int Connect(const std::string& name, const std::string& server, int port);
    // Tells the master and releases the connection.
    virtual void Close();
    // Takes what had arrived when it was called and runs the whole commands
    // in it; past the deadline (after at least one command) the rest is left
    // for the next call, so a peer that keeps sending cannot hold the thread.
    void ReceiveAll(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
    // Waits up to timeoutMs for data (not when commands are still waiting),
    // then ReceiveAll with that budget; while replies wait for the peer it
    // only writes them, waiting at most the budget; false when not connected.
    bool Pump(int timeoutMs);
    // Whole commands left by a call that ran out of time, or held back
    // until the peer takes the replies before them.
    bool HasPendingCommands() const { return pending; }
    // Bytes of replies the peer has not taken yet.
    std::size_t WaitingReplyBytes() const
    {
        std::lock_guard<std::recursive_mutex> hold(sending);
        return outbox.size() - sentOfOutbox;
    }
    // Writes what the socket takes of them without waiting; releases the
    // connection when the peer has taken nothing for kExternalStallMs.
    void FlushReplies();
    // Queues one message and writes what the socket takes without waiting;
    // the rest goes out on later calls. A failed write, or a peer that takes
    // nothing for kExternalStallMs, releases the connection.
    void Send(const ExternalMessage& message);

    bool IsConnected() const
    {
        std::lock_guard<std::recursive_mutex> hold(sending);
        return socket >= 0;
    }
    int Socket() const
    {
        std::lock_guard<std::recursive_mutex> hold(sending);
        return socket;
    }
    const std::string& ClientName() const { return name; }

    // Reply code 3 / 4 when a run of the model is started or stopped.
    void SendCode(std::int32_t code);

private:
    void Dispatch(const ExternalMessage& message);
    // Reply 13: the outputs, the time the run reached and the given state.
    void ReplyStep(std::int32_t state);
    // The run state of the model as reply 13 gives it.
    std::int32_t ReplyState();
    // Checks a set-inputs or run-until command; false (with a log line) refuses it.
    bool InputsUsable(const ExternalMessage& message);
    void Release();
    void ResetAndRelease(const std::string& why);
    // What is left of the stall limit since the peer last took a byte.
    int StallMsLeft() const;

    // Whether replies wait for the peer (under `sending`).
    bool RepliesWaiting() const;

    ExternalModelPort& model;
    // Guards the socket, the outbox and its progress: taken by whoever
    // sends, flushes, reads or releases.
    mutable std::recursive_mutex sending;
    int socket = -1;
    ExternalFrameReader reader;
    bool pending = false;
    std::vector<std::uint8_t> outbox;  // encoded messages not yet written
    std::size_t sentOfOutbox = 0;
    std::chrono::steady_clock::time_point lastProgress;
    std::string name;
};

// A peer that takes no byte of the waiting replies for this long is gone:
// the model's other waits on the link end as soon.
inline constexpr int kExternalStallMs = 5000;

// Opens a non-blocking TCP connection within timeoutMs; -1 on failure.
int ConnectExternalSocket(const std::string& server, int port, int timeoutMs);
