// The external link against a test master on loopback. The master's
// encoding below is written separately from the link's codec, from the
// documented layout: kind, code, then for kinds 1 and 3 value, status, n
// values and m length-prefixed texts; kinds 4 to 10 in their fixed layout.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <thread>

#include "kernel/methods/integrationmethod.h"
#include "platform/testhosts.h"
#include "platform/tests/waitfor.h"
#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/external/clientsetupdialog.h"
#include "simulator/external/externalclient.h"
#include "simulator/external/externalmessage.h"
#include "simulator/external/modelexternallink.h"
#include "simulator/external/rununtil.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/simulatorexports.h"
#include "simulator/tests/simulatortest.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the test master writes host order");

// ---- The test master ----

struct Frame {
    int kind = 0, code = 0;
    double value = 0;
    int status = 0;
    std::vector<double> values;
    std::vector<std::string> texts;
};

std::string Raw(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
std::string I32(int v) { return Raw(&v, 4); }
std::string F64(double v) { return Raw(&v, 8); }

std::string Command(int code, double value = 0, std::vector<double> values = {}, std::vector<std::string> texts = {},
                    int kind = 1)
{
    std::string s = I32(kind) + I32(code) + F64(value) + I32(0) + I32(int(values.size()));
    for (double v : values) s += F64(v);
    s += I32(int(texts.size()));
    for (const auto& t : texts) s += I32(int(t.size())) + t;
    return s;
}

class Master {
public:
    Master()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(listener, 1);
    }
    ~Master()
    {
        if (peer >= 0) close(peer);
        close(listener);
    }
    void Accept()
    {
        peer = accept(listener, nullptr, nullptr);
        timeval tv{5, 0};
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    void Write(const std::string& bytes) { ASSERT_EQ(send(peer, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
    bool Read(void* out, size_t n)
    {
        char* p = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = recv(peer, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }
    bool ReadFrame(Frame& f)
    {
        if (!Read(&f.kind, 4) || !Read(&f.code, 4)) return false;
        int n = 0, m = 0;
        // Counts no frame of the link can have: a torn frame.
        if (!Read(&f.value, 8) || !Read(&f.status, 4) || !Read(&n, 4) || n < 0 || n > (1 << 20)) return false;
        f.values.resize(size_t(n));
        for (double& v : f.values)
            if (!Read(&v, 8)) return false;
        if (!Read(&m, 4) || m < 0 || m > (1 << 20)) return false;
        for (int i = 0; i < m; ++i) {
            int len = 0;
            if (!Read(&len, 4) || len < 0 || len > (1 << 24)) return false;
            std::string t(size_t(len), '\0');
            if (len > 0 && !Read(t.data(), t.size())) return false;
            f.texts.push_back(t);
        }
        return true;
    }
    bool AtEnd()
    {
        char c;
        return recv(peer, &c, 1, 0) == 0;
    }
    int listener = -1, peer = -1;
    int port = 0;
};

// The master sends a command and reads the reply, the client handling what
// arrives within its budget (milliseconds) in between.
Frame Ask(Master& master, CModelExternalClient& client, const std::string& bytes, int budgetMs)
{
    master.Write(bytes);
    client.Pump(budgetMs);
    Frame reply;
    EXPECT_TRUE(master.ReadFrame(reply));
    return reply;
}

// ---- A small model: y = (u1 + u2) * time, steps of 0.25 up to 10 ----

class FakeModel : public ExternalModelPort, public ExternalRunSteps {
public:
    std::vector<std::string> InputNames() override { return {"u1", "no name"}; }
    std::vector<std::string> OutputNames() override { return {"y", "t"}; }
    std::vector<double> OutputValues() override { return {(u[0] + u[1]) * time, time}; }
    bool SetInputs(const std::vector<double>& v) override
    {
        if (busy) return false;
        u[0] = v[0];
        u[1] = v[1];
        return true;
    }
    int WaitForSimulationIdle() override { return busy ? 0 : 1; }
    ExternalRunResult RunUntilTime(double& t) override { return RunExternalUntilTime(*this, t, 5000); }
    int RunState() override { return state; }
    double TimeReached() override { return time; }
    void StopRun() override
    {
        state = 3;
        EndRun();
    }
    void Log(const std::string& text) override { log.push_back(text); }

    bool Lock(int) override { return !busy && lockGrants-- != 0; }
    void Unlock() override {}
    void SetRunState(int s) override { state = s; }
    int BeginRun() override
    {
        if (!canBegin) return 0;
        time = 0;
        state = 1;
        ++runs;
        return 1;
    }
    int Step() override
    {
        ++steps;
        time += 0.25;
        return time < 10 ? 1 : 0;
    }
    int CheckBreakPoints() override { return breakAt > 0 && time >= breakAt; }
    void EndRun() override { ++ends; }
    double Time() override { return time; }
    int FinishReached() override { return time >= 10 ? 1 : 0; }

    double u[2] = {0, 0};
    double time = 0;
    int state = 0, runs = 0, steps = 0, ends = 0;
    bool busy = false, canBegin = true;
    int lockGrants = -1;  // negative: unlimited
    double breakAt = 0;
    std::vector<std::string> log;
};

struct Session {
    Session()
    {
        EXPECT_EQ(client.Connect("plant", "127.0.0.1", master.port), 1);
        master.Accept();
        Frame hello;
        EXPECT_TRUE(master.ReadFrame(hello));
        EXPECT_EQ(hello.kind, 3);
        EXPECT_EQ(hello.texts, std::vector<std::string>{"plant: has connected to the server"});
    }
    Frame Ask(const std::string& bytes) { return ::Ask(master, client, bytes, 2000); }
    Master master;
    FakeModel model;
    CModelExternalClient client{model};
};

TEST(ExternalLink, MasterDrivesARun)
{
    Session s;
    Frame f = s.Ask(Command(5));
    EXPECT_EQ(f.code, 6);
    EXPECT_EQ(f.texts, std::vector<std::string>{"plant"});
    f = s.Ask(Command(1));
    EXPECT_EQ(f.code, 7);
    EXPECT_EQ(f.texts, (std::vector<std::string>{"u1", "no name"}));
    f = s.Ask(Command(2));
    EXPECT_EQ(f.code, 8);
    EXPECT_EQ(f.texts, (std::vector<std::string>{"y", "t"}));

    // The reply says where the model stands, not the time the master sent:
    // no run has begun.
    f = s.Ask(Command(11, 1.5, {1.0, 2.0}));
    EXPECT_EQ(f.code, 13);
    EXPECT_EQ(f.value, 0.0);
    EXPECT_EQ(f.status, 4);
    EXPECT_EQ(s.model.u[1], 2.0);

    f = s.Ask(Command(12, 2.0, {1.0, 3.0}));
    EXPECT_EQ(f.code, 13);
    EXPECT_EQ(f.value, 2.0);
    EXPECT_EQ(f.status, 0);  // running
    EXPECT_EQ(f.values, (std::vector<double>{8.0, 2.0}));
    EXPECT_EQ(s.model.steps, 8);

    f = s.Ask(Command(9));
    EXPECT_EQ(f.code, 10);
    EXPECT_EQ(f.values, (std::vector<double>{8.0, 2.0}));

    // Stop, then a run-until begins a new run.
    s.master.Write(Command(14) + Command(3, 0, {}, {"hello log"}, 3));
    s.client.Pump(2000);
    EXPECT_EQ(s.model.state, 3);
    EXPECT_EQ(s.model.log.back(), "hello log");
    f = s.Ask(Command(12, 0.5, {0.0, 1.0}));
    EXPECT_EQ(s.model.runs, 2);
    EXPECT_EQ(f.value, 0.5);

    s.client.Close();
    EXPECT_FALSE(s.client.IsConnected());
    ASSERT_TRUE(s.master.ReadFrame(f));
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.code, 0);
    EXPECT_EQ(f.texts, std::vector<std::string>{"plant: has disconnected"});
    EXPECT_TRUE(s.master.AtEnd());
}

TEST(ExternalLink, CommandsArrivingInPiecesAndTogether)
{
    Session s;
    const std::string both = Command(5) + Command(2);
    for (char c : both.substr(0, 13)) {
        s.master.Write(std::string(1, c));
        s.client.Pump(50);
    }
    s.master.Write(both.substr(13));
    s.client.Pump(2000);
    Frame a, b;
    ASSERT_TRUE(s.master.ReadFrame(a));
    ASSERT_TRUE(s.master.ReadFrame(b));
    EXPECT_EQ(a.code, 6);
    EXPECT_EQ(b.code, 8);
}

TEST(ExternalLink, APumpPastItsBudgetLeavesTheRestForTheNextCall)
{
    Session s;
    std::string five;
    for (int i = 0; i < 5; ++i) five += Command(12, 0.0, {0.0, 0.0});  // each takes exactly one step
    s.master.Write(five);
    // No budget: one command per call, and the rest waits without new data.
    s.client.Pump(0);
    EXPECT_EQ(s.model.steps, 1);
    EXPECT_TRUE(s.client.HasPendingCommands());
    for (int call = 2; call <= 5; ++call) {
        s.client.Pump(0);
        EXPECT_EQ(s.model.steps, call);
    }
    for (int i = 0; i < 5; ++i) {
        Frame f;
        ASSERT_TRUE(s.master.ReadFrame(f));
        EXPECT_EQ(f.code, 13);
    }
    s.client.Pump(0);
    EXPECT_EQ(s.model.steps, 5);
    EXPECT_FALSE(s.client.HasPendingCommands());
}

TEST(ExternalLink, AFloodingMasterDoesNotHoldThePump)
{
    Session s;
    std::atomic<bool> stop{false};
    std::atomic<int> replies{0};
    std::atomic<std::size_t> sent{0};
    std::thread writer([&] {
        std::string batch;
        for (int i = 0; i < 500; ++i) batch += Command(9);
        std::size_t at = 0;
        while (!stop) {
            const ssize_t n = send(s.master.peer, batch.data() + at, batch.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                at = (at + std::size_t(n)) % batch.size();
                sent += std::size_t(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                std::this_thread::yield();
            else
                break;
        }
    });
    std::thread reader([&] {
        Frame f;
        while (s.master.ReadFrame(f) && f.code != 0) {
            ++replies;
            f = Frame();
        }
    });
    // The flood has begun (a busy machine may start the writer late).
    EXPECT_TRUE(platform::WaitFor([&] { return sent.load() > 0; }));
    // Each pump returns while the master is still sending; they go on until
    // the master has read a reply, for half a minute at most.
    for (int i = 0; i < 300 && replies.load() == 0; ++i) EXPECT_TRUE(s.client.Pump(100));
    stop = true;
    writer.join();
    EXPECT_TRUE(s.client.IsConnected());
    s.client.Close();
    reader.join();
    EXPECT_GT(replies.load(), 0);
}

// A master that sends commands but reads no replies: the pump returns
// within its budget with the link up and the replies waiting (it once
// blocked in a write for 5 s and dropped the link); the commands behind
// them wait too. When the master reads again, every command is answered;
// when it reads nothing for the stall limit, the link is released.
TEST(ExternalLink, AMasterThatReadsNoRepliesDoesNotHoldThePump)
{
    for (const bool readsAgain : {true, false}) {
        Session s;
        const int small = 4096;
        setsockopt(s.client.Socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(s.master.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        constexpr int kCommands = 3000;  // some 130 KB of replies
        std::string batch;
        for (int i = 0; i < kCommands; ++i) batch += Command(9);
        // Sent from a thread of its own: the commands too wait for room.
        std::thread writer([&] {
            for (std::size_t at = 0; at < batch.size();) {
                const ssize_t n = send(s.master.peer, batch.data() + at, batch.size() - at, MSG_NOSIGNAL);
                if (n <= 0) return;
                at += std::size_t(n);
            }
        });
        for (int i = 0; i < 200 && s.client.WaitingReplyBytes() == 0; ++i) EXPECT_TRUE(s.client.Pump(100));
        EXPECT_GT(s.client.WaitingReplyBytes(), 0u);
        EXPECT_TRUE(s.client.Pump(100));
        EXPECT_TRUE(s.client.IsConnected());
        if (readsAgain) {
            std::atomic<int> replies{0};
            std::thread reader([&] {
                Frame f;
                while (replies < kCommands && s.master.ReadFrame(f)) {
                    if (f.code == 10) ++replies;
                    f = Frame();
                }
            });
            for (int i = 0; i < 100000 && replies < kCommands && s.client.IsConnected(); ++i) s.client.Pump(10);
            reader.join();
            EXPECT_EQ(replies.load(), kCommands);
            EXPECT_TRUE(s.client.IsConnected());
        } else {
            const auto start = std::chrono::steady_clock::now();
            while (s.client.IsConnected() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
                s.client.Pump(100);
            EXPECT_FALSE(s.client.IsConnected());
            ASSERT_FALSE(s.model.log.empty());
            EXPECT_EQ(s.model.log.back(), "Server has reset the connection");
            shutdown(s.master.peer, SHUT_RDWR);
        }
        writer.join();
    }
}

TEST(ExternalLink, MasterClosing)
{
    for (const std::string text : {"", "bye now"}) {
        Session s;
        s.master.Write(Command(0, 0, {}, text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text}));
        s.client.Pump(2000);
        EXPECT_FALSE(s.client.IsConnected());
        EXPECT_EQ(s.model.log.back(), text.empty() ? "Server has Died" : text);
    }
}

struct RefusedCase {
    const char* name;
    double time;
    std::vector<double> values;
};

class ExternalRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ExternalRefused, LeavesTheModelAlone)
{
    for (int code : {11, 12}) {
        Session s;
        const Frame f = s.Ask(Command(code, GetParam().time, GetParam().values));
        EXPECT_EQ(f.code, 13);
        EXPECT_EQ(f.status, 5);
        EXPECT_EQ(s.model.u[0], 0.0);
        EXPECT_EQ(s.model.steps, 0);
        EXPECT_TRUE(s.client.IsConnected());
        EXPECT_NE(s.model.log.back().find("Refused"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ExternalRefused,
    testing::Values(RefusedCase{"NanTime", std::nan(""), {1, 2}},
                    RefusedCase{"InfiniteTime", std::numeric_limits<double>::infinity(), {1, 2}},
                    RefusedCase{"NanInput", 1.0, {std::nan(""), 2}},
                    RefusedCase{"InfiniteInput", 1.0, {1, -std::numeric_limits<double>::infinity()}},
                    RefusedCase{"TooFewInputs", 1.0, {1}}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(ExternalLink, BusyModelGivesItsOwnState)
{
    Session s;
    s.model.busy = true;
    Frame f = s.Ask(Command(12, 1.0, {1, 2}));
    EXPECT_EQ(f.status, 6);
    EXPECT_EQ(s.model.steps, 0);
}

struct MalformedCase {
    const char* name;
    std::string bytes;
    const char* logged;
};

class ExternalMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(ExternalMalformed, EndsTheConnectionWithALogLine)
{
    Session s;
    s.master.Write(GetParam().bytes);
    for (int i = 0; i < 20 && s.client.IsConnected(); ++i) s.client.Pump(100);
    EXPECT_FALSE(s.client.IsConnected());
    ASSERT_GE(s.model.log.size(), 2u);
    EXPECT_NE(s.model.log[s.model.log.size() - 2].find(GetParam().logged), std::string::npos)
        << s.model.log[s.model.log.size() - 2];
    EXPECT_EQ(s.model.log.back(), "Closing connection");
}

std::string Huge() { return I32(1) + I32(5) + F64(0) + I32(0) + I32(0) + I32(1) + I32(1 << 30); }

INSTANTIATE_TEST_SUITE_P(
    Frames, ExternalMalformed,
    testing::Values(MalformedCase{"NegativeCount", I32(1) + I32(11) + F64(1) + I32(0) + I32(-1), "count of values"},
                    MalformedCase{"HugeCount", I32(4) + I32(0) + I32(0x7fffffff), "count of values"},
                    MalformedCase{"HugeTextCount", I32(3) + I32(0) + F64(0) + I32(0) + I32(0) + I32(1 << 24), "texts"},
                    MalformedCase{"HugeText", Huge(), "text bytes"},
                    MalformedCase{"NulInText", Command(0, 0, {}, {std::string("a\0b", 3)}, 3), "NUL"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(ExternalLink, PeerClosingMidFrame)
{
    Session s;
    s.master.Write(I32(1) + I32(5) + F64(0));
    shutdown(s.master.peer, SHUT_WR);
    for (int i = 0; i < 20 && s.client.IsConnected(); ++i) s.client.Pump(100);
    EXPECT_FALSE(s.client.IsConnected());
    EXPECT_EQ(s.model.log.front(), "Server has reset the connection");
}

TEST(ExternalLink, ServerNotListening)
{
    Master closed;
    const int port = closed.port;
    close(closed.listener);
    closed.listener = socket(AF_INET, SOCK_STREAM, 0);
    platform::RecordingMessageHost boxes;
    boxes.ScriptAnswer(platform::IDYES);
    FakeModel model;
    CModelExternalClient client(model);
    EXPECT_EQ(client.Connect("plant", "127.0.0.1", port), 0);
    EXPECT_EQ(client.ClientName(), "");
    const auto shown = boxes.Messages();
    ASSERT_EQ(shown.size(), 2u);  // Yes, then the default No
    EXPECT_EQ(shown[0].text, "Failed to connect to server\nTry again?");
    EXPECT_EQ(client.Connect("plant", "127.0.0.1", 70000), 0);
}

TEST(ExternalLink, ClientSetupChecksItsFields)
{
    struct Case {
        const char *name, *server, *channel;
        bool accepted;
    };
    const std::string longName(51, 'n');
    const Case cases[] = {{"plant", "localhost", "5000", true},    {"plant", "localhost", "65535", true},
                          {"plant", "localhost", "0", false},      {"plant", "localhost", "65536", false},
                          {"plant", "localhost", "100000", false}, {longName.c_str(), "h", "1", true}};
    for (const Case& c : cases) {
        ui::ScriptedUi person;
        bool refused = false;
        person.OnModal("Client Setup", [&](ui::DialogDriver& d) {
            EXPECT_EQ(d.Dialog().GetDlgItemText(CClientSetupDlg::kServerId), "localhost");
            d.SetText(CClientSetupDlg::kNameId, c.name);
            d.SetText(CClientSetupDlg::kServerId, c.server);
            d.SetText(CClientSetupDlg::kChannelId, c.channel);
            d.PressEnter();
            refused = !d.Dialog().HasEnded();
            if (refused) d.PressEscape();
        });
        CClientSetupDlg dialog;
        const int result = dialog.DoModal();
        EXPECT_EQ(result == ui::IDOK, c.accepted) << c.channel;
        EXPECT_EQ(refused, !c.accepted) << c.channel;
        if (c.accepted) {
            EXPECT_EQ(dialog.channel, std::stoi(c.channel));
            EXPECT_EQ(dialog.name, std::string(c.name).substr(0, 50));  // the field takes 50 characters
        }
    }
}

// ---- A real model driven by the master ----

// x' = -u * x, x(0) = 1 from time 0 to 1, with the input u an external
// input "e" and the output y = x an external output "E".
class ExternalModel : public simtest::TablesTest {
protected:
    int DecayModel(const char* method)
    {
        sim = CreateSimulator();
        const int handle = CreateIntegrationMethodByName(sim, method);
        EXPECT_GE(handle, 0) << method;
        SetIntegrationMethod(sim, handle);
        integration = GetIntegrationMethod(handle);
        InitializeSimulatorTime(sim, 0.0, 1.0);
        const int model = CreateModelWithSimulator("decay", sim);
        EXPECT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        u = AddVariable(model, "u", 'e', 0, &cells[0], 0, nullptr, nullptr);
        EXPECT_NE(u, nullptr);
        AddVariable(model, "y", 'E', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        double* minusU = AddVariable(model, "mu", 'V', 0, &cells[1], 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", minusU, u, nullptr);
        AddDynamicInstruction(sim, "mul", GetIndepRates(sim), minusU, GetIndepStates(sim));
        return model;
    }
    // Connects the decay model's link to the master and takes its greeting.
    void Connect(ModelExternalLink& link, Master& master)
    {
        ASSERT_EQ(link.Client().Connect("decay", "127.0.0.1", master.port), 1);
        master.Accept();
        Frame hello;
        ASSERT_TRUE(master.ReadFrame(hello));
    }
    // Connects the model to the master as a person does, through the
    // Client Setup dialog, and takes the link's greeting; the person stays
    // for the rest of the test.
    void ConnectThroughDialog(int model, Master& master, ui::ScriptedUi& person)
    {
        person.OnModal("Client Setup", [&master](ui::DialogDriver& d) {
            d.SetText(CClientSetupDlg::kServerId, "127.0.0.1");
            d.SetText(CClientSetupDlg::kChannelId, std::to_string(master.port));
            d.PressEnter();
        });
        ASSERT_EQ(MakeModelExternalConnection(model), 1);
        master.Accept();
        Frame hello;
        ASSERT_TRUE(master.ReadFrame(hello));
        ASSERT_NE(ExternalLinkOfModel(model), nullptr);
    }
    int sim = -1;
    IntegrationMethod* integration = nullptr;
    double cells[2] = {0.0, 0.0};
    double* u = nullptr;
};

TEST_F(ExternalModel, RunsADecayToTheMastersTimes)
{
    // x' = -u * x, x(0) = 1, Euler steps of 0.01: with u = 1, x_n = 0.99^n.
    const int model = DecayModel("Euler");
    ASSERT_NE(u, nullptr);

    {
        // Starting a run with no link asks for one; cancelled, the run is
        // complete at once.
        ui::ScriptedUi person;
        person.OnModal("Client Setup", [](ui::DialogDriver& d) { d.PressEscape(); });
        static int completions = 0;
        const int before = completions;  // kept across repeated runs
        StartSimulation(model, [] { ++completions; });
        EXPECT_EQ(person.ModalCaptions(), std::vector<std::string>{"Client Setup"});
        EXPECT_EQ(completions, before + 1);
        EXPECT_EQ(ModelFromIndex(model)->GetRunState(), RunIdle);
    }
    Master master;
    {
        ModelExternalLink link(model, ModelFromIndex(model));
        ASSERT_NO_FATAL_FAILURE(Connect(link, master));
        Frame f;
        auto ask = [&](const std::string& bytes) { return Ask(master, link.Client(), bytes, 5000); };
        EXPECT_EQ(ask(Command(1)).texts, std::vector<std::string>{"u"});
        EXPECT_EQ(ask(Command(2)).texts, std::vector<std::string>{"y"});
        f = ask(Command(12, 0.5, {1.0}));
        EXPECT_EQ(f.status, 0);
        EXPECT_NEAR(f.value, 0.5, 1e-9);
        ASSERT_EQ(f.values.size(), 1u);
        EXPECT_NEAR(f.values[0], std::pow(0.99, 50), 1e-9);
        // A target already passed takes exactly one step.
        f = ask(Command(12, 0.1, {1.0}));
        EXPECT_NEAR(f.value, 0.51, 1e-9);
        EXPECT_NEAR(f.values[0], std::pow(0.99, 51), 1e-9);
        // Stop, then the next run-until begins a new run from x(0) = 1.
        master.Write(Command(14));
        link.Client().Pump(2000);
        EXPECT_EQ(ModelFromIndex(model)->GetRunState(), RunFinished);
        f = ask(Command(12, 0.02, {1.0}));
        EXPECT_NEAR(f.values[0], 0.99 * 0.99, 1e-9);
        f = ask(Command(11, 0.02, {std::nan("")}));
        EXPECT_EQ(f.status, 5);
        EXPECT_EQ(*u, 1.0);
        // Up to the finish time: the run has ended and says so.
        f = ask(Command(12, 1.0, {1.0}));
        EXPECT_NEAR(f.value, 1.0, 1e-9);
        EXPECT_EQ(f.status, 3);
        EXPECT_EQ(ModelFromIndex(model)->GetRunState(), RunFinished);
        ASSERT_EQ(f.values.size(), 1u);
        EXPECT_NEAR(f.values[0], std::pow(0.99, 100), 1e-9);
        // And the next run-until begins a new run.
        f = ask(Command(12, 0.01, {1.0}));
        EXPECT_NEAR(f.values[0], 0.99, 1e-9);
        EXPECT_EQ(f.status, 0);
    }
    Frame bye;
    ASSERT_TRUE(master.ReadFrame(bye));
    EXPECT_EQ(bye.texts, std::vector<std::string>{"decay: has disconnected"});
    ClearModel(model);
}

// Inputs set between steps apply from the step that follows, for every
// method: the master runs the decay to 0.1, 0.2, ..., 1.0 with u = 1 up to
// 0.5 and u = 2 after it (sent with the run-until, or first by a set-inputs
// command), and each reply matches the closed form of the method. They once
// reached the method one step late: the rates carried over from the end of
// the step before still held the old input (Euler gave 0.99^51 * 0.98^49
// at 1 instead of 0.99^50 * 0.98^50).
enum class Reference { PerStep, AdamsBashforth, Exact };

struct InputChangeCase {
    const char* method;
    Reference reference;
    double (*ratio)(double z);  // the factor of one step of h with z = h * u
    double tolerance;           // relative
};

double EulerRatio(double z) { return 1.0 - z; }
double MidpointRatio(double z) { return 1.0 - z + z * z / 2.0; }
double RungeKutta4Ratio(double z) { return 1.0 - z + z * z / 2.0 - z * z * z / 6.0 + z * z * z * z / 24.0; }
double BackwardEulerRatio(double z) { return 1.0 / (1.0 + z); }

constexpr double kFixedStep = 0.01;  // the fixed-step methods' own step

// x at time t when u went from 1 to 2 at the time `switched`.
double DecayReference(const InputChangeCase& c, double t, double switched)
{
    const long n = std::lround(t / kFixedStep);
    const long before = std::min(n, std::lround(switched / kFixedStep));
    switch (c.reference) {
    case Reference::PerStep:
        return std::pow(c.ratio(kFixedStep), double(before)) * std::pow(c.ratio(2.0 * kFixedStep), double(n - before));
    case Reference::AdamsBashforth: {
        // Two steps: x + h (3 f - f_before) / 2, each stretch of one input
        // begun by an Euler step.
        double x = 1.0, previousRate = 0.0;
        for (long k = 0; k < n; ++k) {
            const double rate = -(k < before ? 1.0 : 2.0) * x;
            x += (k == 0 || k == before) ? kFixedStep * rate : kFixedStep * (3.0 * rate - previousRate) / 2.0;
            previousRate = rate;
        }
        return x;
    }
    case Reference::Exact: break;
    }
    return t <= switched ? std::exp(-t) : std::exp(-switched - 2.0 * (t - switched));
}

class ExternalInputChange : public ExternalModel,
                            public testing::WithParamInterface<std::tuple<InputChangeCase, bool>> {};

TEST_P(ExternalInputChange, AppliesFromTheNextStep)
{
    const auto& [c, bySetInputs] = GetParam();
    const int model = DecayModel(c.method);
    ASSERT_NE(u, nullptr);
    ASSERT_NE(integration, nullptr);
    if (auto* m = dynamic_cast<ExplicitVariableStep*>(integration)) {
        m->SetAbsoluteTolerance(1e-11);
        m->SetRelativeTolerance(1e-11);
    }
    if (auto* m = dynamic_cast<ImplicitMethod*>(integration)) {
        m->SetAbsoluteTolerance(1e-11);
        m->SetRelativeTolerance(1e-11);
    }
    Master master;
    {
        ModelExternalLink link(model, ModelFromIndex(model));
        ASSERT_NO_FATAL_FAILURE(Connect(link, master));
        auto ask = [&](const std::string& bytes) {
            Frame reply = Ask(master, link.Client(), bytes, 5000);
            EXPECT_EQ(reply.code, 13);
            EXPECT_EQ(reply.values.size(), 1u);
            if (reply.values.empty()) reply.values.push_back(std::nan(""));
            return reply;
        };
        double switched = 1.0;  // the time reached when u became 2
        double reached = 0.0;
        for (int k = 1; k <= 10 && reached < 1.0; ++k) {
            const double target = k / 10.0;
            const double input = k <= 5 ? 1.0 : 2.0;
            if (k == 6) {
                switched = reached;
                if (bySetInputs) {
                    const Frame set = ask(Command(11, reached, {input}));
                    EXPECT_EQ(set.status, 0);
                    EXPECT_EQ(set.value, reached);
                    EXPECT_NEAR(set.values[0], DecayReference(c, reached, switched),
                                c.tolerance * DecayReference(c, reached, switched));
                }
            }
            const Frame f = ask(Command(12, target, {input}));
            ASSERT_TRUE(f.status == 0 || f.status == 3) << f.status;
            EXPECT_GE(f.value, target - 1e-9);
            reached = f.value;
            const double expected = DecayReference(c, reached, switched);
            EXPECT_NEAR(f.values[0], expected, c.tolerance * expected) << c.method << " at " << reached;
        }
        EXPECT_EQ(reached, 1.0);
    }
    ClearModel(model);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMethod, ExternalInputChange,
    testing::Combine(testing::Values(InputChangeCase{"Euler", Reference::PerStep, EulerRatio, 1e-12},
                                     InputChangeCase{"AdamsBashforth", Reference::AdamsBashforth, nullptr, 1e-12},
                                     InputChangeCase{"RungeKutta2", Reference::PerStep, MidpointRatio, 1e-12},
                                     InputChangeCase{"RungeKutta4", Reference::PerStep, RungeKutta4Ratio, 1e-12},
                                     InputChangeCase{"BackwardEuler", Reference::PerStep, BackwardEulerRatio, 1e-9},
                                     InputChangeCase{"RungeKutta8", Reference::Exact, nullptr, 1e-7},
                                     InputChangeCase{"RungeKuttaFehlberg", Reference::Exact, nullptr, 1e-7},
                                     InputChangeCase{"VodeAdams", Reference::Exact, nullptr, 1e-7},
                                     InputChangeCase{"BDFMethod", Reference::Exact, nullptr, 1e-7},
                                     InputChangeCase{"MeBDFiMethod", Reference::Exact, nullptr, 1e-7}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<InputChangeCase, bool>>& info) {
        return std::string(std::get<0>(info.param).method) + (std::get<1>(info.param) ? "_SetInputs" : "_RunUntil");
    });

// The user stops a run the master drives while the master is silent: the
// master hears of it at once (code 4; it once heard nothing until a second
// stop), and every reply after it gives the time and the outputs where the
// run stopped with the state "stop requested" (they once gave each time the
// master asked for beside the outputs of the stop). A second stop has
// nothing left to stop and tells nothing.
TEST_F(ExternalModel, AUserStopIsToldAtOnceAndRepliesSayWhereTheRunStopped)
{
    const int model = DecayModel("Euler");
    Master master;
    ui::ScriptedUi person;
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog(model, master, person));
    CModelExternalClient& client = ExternalLinkOfModel(model)->Client();
    auto ask = [&](const std::string& bytes) { return Ask(master, client, bytes, 5000); };
    Frame f;
    for (double t : {0.1, 0.2, 0.31}) f = ask(Command(12, t, {1.0}));
    ASSERT_EQ(f.values.size(), 1u);
    const double stoppedAt = f.value;
    const double stoppedY = f.values[0];
    EXPECT_NEAR(stoppedAt, 0.31, 1e-12);
    EXPECT_NEAR(stoppedY, std::pow(0.99, 31), 1e-12);

    const auto stop = std::chrono::steady_clock::now();
    EXPECT_EQ(StopSimulation(model), 1);
    Frame told;
    ASSERT_TRUE(master.ReadFrame(told));
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(3));
    EXPECT_EQ(told.kind, 1);
    EXPECT_EQ(told.code, 4);
    EXPECT_EQ(ModelFromIndex(model)->GetRunState(), RunStopRequested);
    LogSnapshot log;
    ASSERT_TRUE(GetLogSnapshot(log));
    EXPECT_NE(log.text.find("Simulation interrupted after"), std::string::npos) << log.text;

    struct Asked {
        int code;
        double time;
        bool stopsFirst;  // the user stops once more before it
    };
    for (const Asked& a : {Asked{12, 0.5, false}, Asked{12, 0.6, false}, Asked{11, 0.65, false},
                           Asked{12, 0.7, true}, Asked{11, 0.8, false}}) {
        if (a.stopsFirst) {
            EXPECT_EQ(StopSimulation(model), 0);
        }
        f = ask(Command(a.code, a.time, {1.0}));
        // The reply comes first: nothing else was sent in between.
        EXPECT_EQ(f.code, 13) << a.code << " " << a.time;
        EXPECT_EQ(f.value, stoppedAt) << a.code << " " << a.time;
        EXPECT_EQ(f.status, 1) << a.code << " " << a.time;
        ASSERT_EQ(f.values.size(), 1u);
        EXPECT_EQ(f.values[0], stoppedY) << a.code << " " << a.time;
    }

    // The user lets the run go on: the master hears so, and the run goes
    // on from where it stopped.
    StartSimulation(model, nullptr);
    ASSERT_TRUE(master.ReadFrame(told));
    EXPECT_EQ(told.code, 3);
    f = ask(Command(12, 0.4, {1.0}));
    EXPECT_EQ(f.status, 0);
    EXPECT_NEAR(f.value, 0.4, 1e-12);
    ASSERT_EQ(f.values.size(), 1u);
    EXPECT_NEAR(f.values[0], std::pow(0.99, 40), 1e-12);
    ClearModel(model);
}

// The user stops and starts a run the master drives, from another thread,
// while the link's thread runs the master's commands: both send on the
// link (code 4 for the stop, 3 for the start, reply 13 to each command
// 12). Every message arrives whole and once: each command gets one reply,
// and no code comes more often than it was sent. (The replies once shared
// an unguarded outbox with the other thread's codes: the master got a
// code twice, or two replies to one command.)
TEST_F(ExternalModel, AStopAndStartFromAnotherThreadKeepTheLinkWhole)
{
    const int model = DecayModel("Euler");
    Master master;
    ui::ScriptedUi person;
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog(model, master, person));
    CModelExternalClient& client = ExternalLinkOfModel(model)->Client();

    std::atomic<bool> commandsDone{false}, pumpDone{false};
    std::atomic<int> stops{0}, starts{0}, commandsSent{0};
    std::thread pump([&] {
        while (!pumpDone.load()) client.Pump(5);
    });
    // A stop and a start for each command, while the link's thread runs
    // it (as fast as the master reads).
    std::thread user([&] {
        for (int seen = 0; !commandsDone.load();) {
            if (commandsSent.load() == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = commandsSent.load();
            StopSimulation(model);
            ++stops;
            StartSimulation(model, nullptr);
            ++starts;
        }
    });
    int codes3 = 0, codes4 = 0, malformed = 0;
    auto take = [&](const Frame& f) {
        if (f.kind != 1 || (f.code != 3 && f.code != 4 && f.code != 13) || (f.code == 13 && f.values.size() != 1))
            ++malformed;
        codes3 += f.code == 3;
        codes4 += f.code == 4;
    };
    constexpr int kCommands = 400;
    int replies = 0;
    for (int k = 0; k < kCommands && malformed == 0; ++k) {
        // Times that go past the finish now and then: new runs begin.
        master.Write(Command(12, 0.01 * (k % 150), {1.0}));
        ++commandsSent;
        Frame f;
        bool read = false;
        while ((read = master.ReadFrame(f))) {
            take(f);
            if (f.code == 13) break;
            f = Frame();
        }
        if (!read) {
            ++malformed;
            break;
        }
        ++replies;
    }
    commandsDone = true;
    user.join();
    // What the user's last stop and start sent, and nothing after it.
    timeval shortWait{0, 300000};
    setsockopt(master.peer, SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
    int lateReplies = 0;
    for (Frame f; master.ReadFrame(f); f = Frame()) {
        take(f);
        lateReplies += f.code == 13;
    }
    pumpDone = true;
    pump.join();
    EXPECT_EQ(malformed, 0);
    EXPECT_EQ(replies, kCommands);
    EXPECT_EQ(lateReplies, 0);
    EXPECT_LE(codes4, stops.load());
    EXPECT_LE(codes3, starts.load());
    EXPECT_GT(codes4, 0);
    ClearModel(model);
}

TEST_F(ExternalModel, ClearingTheModelClosesItsLink)
{
    const int sim = CreateSimulator();
    SetIntegrationMethod(sim, CreateEulerMethod(sim));
    const int model = CreateModelWithSimulator("plant", sim);
    Master master;
    ui::ScriptedUi person;
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog(model, master, person));
    ClearModel(model);
    // The link said goodbye while its model was still there.
    Frame bye;
    ASSERT_TRUE(master.ReadFrame(bye));
    EXPECT_EQ(bye.texts, std::vector<std::string>{"plant: has disconnected"});
    EXPECT_EQ(ExternalLinkOfModel(model), nullptr);
}

// ---- Wire layout of the fixed kinds, byte for byte ----

TEST(ExternalMessage, FixedKindsKeepTheirLayout)
{
    ExternalMessage m;
    m.kind = 9;
    m.code = 2;
    m.value = 0.5;
    m.values = {1.0, -2.0};
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(EncodeExternalMessage(m, out));
    const std::string expect = I32(9) + I32(2) + F64(0.5) + I32(2) + F64(1.0) + F64(-2.0);
    EXPECT_EQ(std::string(out.begin(), out.end()), expect);

    for (int kind : {0, 2, 11}) {
        out.clear();
        m.kind = kind;
        EncodeExternalMessage(m, out);
        EXPECT_EQ(out.size(), 8u) << kind;
    }
    out.clear();
    m.kind = 7;
    EncodeExternalMessage(m, out);
    EXPECT_EQ(std::string(out.begin(), out.end()), I32(7) + I32(2) + F64(0.5));
    out.clear();
    m.kind = 4;
    EncodeExternalMessage(m, out);
    EXPECT_EQ(std::string(out.begin(), out.end()), I32(4) + I32(2) + I32(2) + F64(1.0) + F64(-2.0));

    // The reader takes the same bytes back one at a time.
    ExternalFrameReader reader;
    ExternalMessage back;
    std::string error;
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(reader.Next(back, error), ExternalFrameReader::NeedMore);
        reader.Feed(&expect[i], 1);
    }
    ASSERT_EQ(reader.Next(back, error), ExternalFrameReader::Complete);
    EXPECT_EQ(back.kind, 9);
    EXPECT_EQ(back.value, 0.5);
    EXPECT_EQ(back.values, (std::vector<double>{1.0, -2.0}));
    EXPECT_EQ(reader.Buffered(), 0u);
}

// The largest value count fits the frame bound (it once made a frame the
// reader refused), and the writer refuses a message larger than the bound.
TEST(ExternalMessage, TheMostValuesFitTheFrameBound)
{
    ExternalMessage m;
    m.kind = 1;
    m.code = 13;
    m.values.assign(std::size_t(kExternalMaxValues), 0.5);
    m.texts = {std::string(std::size_t(kExternalMaxTextBytes) - 4, 'x')};
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(EncodeExternalMessage(m, out));
    EXPECT_EQ(out.size(), kExternalMaxFrameBytes);
    ExternalFrameReader reader;
    reader.Feed(out.data(), out.size());
    ExternalMessage back;
    std::string error;
    ASSERT_EQ(reader.Next(back, error), ExternalFrameReader::Complete) << error;
    EXPECT_EQ(back.values.size(), std::size_t(kExternalMaxValues));
    EXPECT_EQ(back.texts, m.texts);

    m.texts.push_back("y");
    out.clear();
    EXPECT_FALSE(EncodeExternalMessage(m, out));
    EXPECT_TRUE(out.empty());
}

TEST(ExternalMessage, ReaderKeepsOnlyWhatIsNotTaken)
{
    // One and a half messages at a time, many times: only the waiting half stays.
    const std::string one = I32(1) + I32(9) + F64(0) + I32(0) + I32(0) + I32(0);
    ExternalFrameReader reader;
    ExternalMessage m;
    std::string error;
    reader.Feed(one.data(), one.size() / 2);
    for (int i = 0; i < 1000; ++i) {
        const std::string next = one.substr(one.size() / 2) + one.substr(0, one.size() / 2);
        reader.Feed(next.data(), next.size());
        ASSERT_EQ(reader.Next(m, error), ExternalFrameReader::Complete);
        ASSERT_EQ(reader.Next(m, error), ExternalFrameReader::NeedMore);
        ASSERT_EQ(reader.Buffered(), one.size() / 2);
    }
}

// ---- Running until a time ----

TEST(ExternalRunUntil, EdgeCases)
{
    {
        FakeModel m;  // a target already passed takes exactly one step
        m.state = 1;
        m.time = 3;
        double t = 1;
        EXPECT_EQ(RunExternalUntilTime(m, t, 10), ExternalRunDone);
        EXPECT_EQ(m.steps, 1);
        EXPECT_EQ(t, 3.25);
    }
    {
        FakeModel m;  // a pending stop runs nothing
        m.state = 2;
        double t = 5;
        EXPECT_EQ(RunExternalUntilTime(m, t, 10), ExternalRunNotRun);
        EXPECT_EQ(m.steps, 0);
    }
    {
        FakeModel m;  // a run that cannot begin ends as finished
        m.canBegin = false;
        double t = 5;
        EXPECT_EQ(RunExternalUntilTime(m, t, 10), ExternalRunNotRun);
        EXPECT_EQ(m.state, 3);
        EXPECT_EQ(m.ends, 1);
    }
    {
        FakeModel m;  // a breakpoint ends the run where it fired
        m.breakAt = 1.0;
        double t = 5;
        EXPECT_EQ(RunExternalUntilTime(m, t, 10), ExternalRunDone);
        EXPECT_EQ(t, 1.0);
        EXPECT_EQ(m.state, 2);
        EXPECT_EQ(m.ends, 1);
    }
    {
        FakeModel m;  // the lock lost part way is not a normal reply
        m.lockGrants = 3;
        double t = 5;
        EXPECT_EQ(RunExternalUntilTime(m, t, 10), ExternalRunBusy);
        EXPECT_EQ(t, 5.0);
    }
    {
        FakeModel m;  // the run's end comes before the target
        double t = 50;
        EXPECT_EQ(RunExternalUntilTime(m, t, 10), ExternalRunDone);
        EXPECT_EQ(t, 10.0);
        EXPECT_EQ(m.steps, 40);
    }
}

}  // namespace
