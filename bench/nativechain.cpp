// The yardstick of a whole `korvex run`: the chain of models/genmodels.py
// ("chain N") written in C++, integrated by the same Runge-Kutta 4 with the
// same operations in the same order, writing the same CSV (time, the states,
// the rates; numbers in their shortest exact form) as a plain program would:
// one row formatted after each step into a buffer written in large pieces.
//
//   nativechain N STEP FINISH FILE

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The model's instructions, one operation each, in its order.
void Rates(int masses, const double* s, double* r)
{
    for (int i = 0; i < masses; ++i) {
        const int x = 2 * i, v = 2 * i + 1;
        r[x] = s[v];
        const double around = (i > 0 ? s[x - 2] : 0.0) + (i < masses - 1 ? s[x + 2] : 0.0);
        const double twice = s[x] + s[x];
        const double spring = (around - twice) * 1.0;
        const double damping = s[v] * -0.1;
        r[v] = spring + damping;
    }
}

class Output {
public:
    explicit Output(std::FILE* out) : out_(out), buffer_(std::size_t(1) << 20) {}
    void Text(const std::string& text)
    {
        for (char c : text) Put(c);
    }
    void Row(double t, const std::vector<double>& s, const std::vector<double>& r)
    {
        Room(25 * (1 + s.size() + r.size()) + 1);
        Number(t);
        for (double x : s) buffer_[used_++] = ',', Number(x);
        for (double x : r) buffer_[used_++] = ',', Number(x);
        buffer_[used_++] = '\n';
    }
    bool Close()
    {
        Flush();
        return std::fclose(out_) == 0 && ok_;
    }

private:
    void Put(char c)
    {
        Room(1);
        buffer_[used_++] = c;
    }
    void Number(double x) { used_ = static_cast<std::size_t>(std::to_chars(&buffer_[used_], buffer_.data() + buffer_.size(), x).ptr - buffer_.data()); }
    void Room(std::size_t n)
    {
        if (buffer_.size() - used_ < n) Flush();
        if (buffer_.size() < n) buffer_.resize(n);
    }
    void Flush()
    {
        if (used_ && std::fwrite(buffer_.data(), 1, used_, out_) != used_) ok_ = false;
        used_ = 0;
    }

    std::FILE* out_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: nativechain N STEP FINISH FILE\n", stderr);
        return 2;
    }
    const int masses = std::atoi(argv[1]);
    const double h = std::strtod(argv[2], nullptr), finish = std::strtod(argv[3], nullptr);
    std::FILE* file = std::fopen(argv[4], "w");
    if (masses < 1 || !(h > 0.0) || !file) return 2;
    const int n = 2 * masses;
    std::string header = "time";
    for (const char* kind : {"", "d"})
        for (int i = 1; i <= masses; ++i)
            header += std::string(",") + kind + "x" + std::to_string(i) + "," + kind + "v" + std::to_string(i);
    Output out(file);
    out.Text(header + "\n");

    std::vector<double> s(n, 0.0), r(n), x0(n), a(n), b(n), c(n), d(n);
    s[0] = 1.0;
    double t = 0.0;
    Rates(masses, s.data(), r.data());
    out.Row(t, s, r);
    // Times as the kernel's fixed-step clock gives them: k h after the start.
    for (long long k = 1;; ++k) {
        const double next = static_cast<double>(k) * h;
        if (finish - t <= 1e-6 * h) break;
        const double step = next - finish > 1e-6 * h ? finish - t : h;
        x0 = s;
        for (int i = 0; i < n; ++i) a[i] = step * r[i], s[i] = x0[i] + a[i] * 0.5;
        Rates(masses, s.data(), r.data());
        for (int i = 0; i < n; ++i) b[i] = step * r[i], s[i] = x0[i] + b[i] * 0.5;
        Rates(masses, s.data(), r.data());
        for (int i = 0; i < n; ++i) c[i] = step * r[i], s[i] = x0[i] + c[i];
        Rates(masses, s.data(), r.data());
        for (int i = 0; i < n; ++i) {
            d[i] = step * r[i];
            s[i] = d[i] * (1.0 / 6.0) + b[i] * (1.0 / 3.0) + c[i] * (1.0 / 3.0) + a[i] * (1.0 / 6.0) + x0[i];
        }
        t = step == h ? next : finish;
        Rates(masses, s.data(), r.data());
        out.Row(t, s, r);
    }
    return out.Close() ? 0 : 1;
}
