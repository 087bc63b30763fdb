#include "simulator/model/playbackclock.h"

#include <cmath>

#include "platform/timers.h"

void AnimationPlaybackClock::Init()
{
    playing = 0;
    times.clear();
    firstTime = lastTime = 0.0;
    sampleIndex = 0;
    anchorTick = 0;
    speed = 1.0;
    timeScale = 1.0;
    position = 0.0;
    restart = 0;
}

void AnimationPlaybackClock::SetTimeVector(const double* values, int count)
{
    if (values && count > 0)
        times.assign(values, values + count);
    else
        times.clear();
    if (times.empty()) {
        firstTime = lastTime = 0.0;
        sampleIndex = 0;
        return;
    }
    firstTime = times.front();
    lastTime = times.back();
    FindIndex();
}

void AnimationPlaybackClock::SetSpeed(double value)
{
    speed = std::isfinite(value) ? value : 0.0;
    if (playing) Reanchor();
}

void AnimationPlaybackClock::SetTimeScale(double value)
{
    if (!playing && std::isfinite(value)) timeScale = value;
}

double AnimationPlaybackClock::SetPosition(double x)
{
    if (std::isnan(x)) x = 0.0;
    // Limited first, so that a position below 0 also counts as a restart.
    const double limited = x > 1.0 ? 1.0 : (x < 0.0 ? 0.0 : x);
    if (limited != position && limited == 0.0) restart = 1;
    position = limited;
    UpdateIndex();
    if (playing) Reanchor();
    return position;
}

int AnimationPlaybackClock::StepSamples(int n)
{
    if (times.empty() || lastTime == firstTime) {
        sampleIndex = 0;
        return 0;
    }
    long long i = static_cast<long long>(sampleIndex) + n;
    const long long last = static_cast<long long>(times.size()) - 1;
    sampleIndex = static_cast<int>(i < 0 ? 0 : (i > last ? last : i));
    position = (times[static_cast<std::size_t>(sampleIndex)] - firstTime) / (lastTime - firstTime);
    if (playing) Reanchor();
    return sampleIndex;
}

void AnimationPlaybackClock::Reanchor()
{
    const std::uint32_t now = platform::timeGetTime();
    const double rate = timeScale * speed;
    if (speed == 0.0 || rate == 0.0 || !std::isfinite(rate)) {
        anchorTick = now;
        return;
    }
    const double span = (lastTime - firstTime) * (speed > 0.0 ? position : 1.0 - position);
    // Forwards the anchor lies ms before now; backwards ms is negative and
    // the anchor lies |ms| before now as well.
    const double ms = std::fabs(span * 1000.0 / rate);
    // The tick wraps at 2^32; so does the anchor, and the difference taken
    // in Advance stays right across the wrap.
    anchorTick = now - static_cast<std::uint32_t>(static_cast<std::int64_t>(ms < 4.0e9 ? ms : 4.0e9));
}

double AnimationPlaybackClock::Advance()
{
    // Speed 0 holds the position where it is.
    if (!playing || speed == 0.0) return position;
    const std::uint32_t elapsed = platform::timeGetTime() - anchorTick;
    const double e = speed * static_cast<double>(elapsed) * 0.001 * timeScale;
    double t;
    if (speed >= 0.0) {
        t = firstTime + e;
        if (t > lastTime) {
            t = lastTime;
            playing = 0;
        }
    } else {
        t = lastTime + e;
        if (t < firstTime) {
            t = firstTime;
            playing = 0;
        }
    }
    position = lastTime == firstTime ? 0.0 : (t - firstTime) / (lastTime - firstTime);
    UpdateIndex();
    return position;
}

int AnimationPlaybackClock::AdvanceIndex()
{
    Advance();
    return sampleIndex;
}

void AnimationPlaybackClock::AdvanceTime(double& time, int& index)
{
    Advance();
    index = sampleIndex;
    time = times.empty() ? 0.0 : times[static_cast<std::size_t>(sampleIndex)];
}

void AnimationPlaybackClock::Play()
{
    playing = 1;
    Reanchor();
}

// The last sample not after the current time (0 when all are after it),
// searched from the present index: a replay moves a few samples at a time.
void AnimationPlaybackClock::UpdateIndex()
{
    if (times.empty()) {
        sampleIndex = 0;
        return;
    }
    const int count = static_cast<int>(times.size());
    const double t = CurrentTime();
    int i = sampleIndex < 0 ? 0 : (sampleIndex >= count ? count - 1 : sampleIndex);
    if (times[static_cast<std::size_t>(i)] > t) {
        while (i > 0 && times[static_cast<std::size_t>(i)] > t) --i;
    } else {
        while (i + 1 < count && !(times[static_cast<std::size_t>(i + 1)] > t)) ++i;
    }
    sampleIndex = i;
}

void AnimationPlaybackClock::FindIndex()
{
    const int count = static_cast<int>(times.size());
    const double t = CurrentTime();
    for (int i = 1; i < count; ++i) {
        if (times[static_cast<std::size_t>(i)] > t) {
            sampleIndex = i - 1;
            return;
        }
    }
    sampleIndex = count > 0 ? count - 1 : 0;
}
