#pragma once
// AnimationPlaybackClock: the clock of a real-time replay. It maps the
// milliseconds of the platform clock (platform::timeGetTime, wrapping at
// 2^32) to a position in [first, last] of a recorded time vector, at a
// signed speed (negative plays backwards) and a scale of model time per
// second of play. Every caller holds the global simulation lock.

#include <cstdint>
#include <vector>

class AnimationPlaybackClock {
public:
    AnimationPlaybackClock() { Init(); }

    void Init();
    // Copies the recorded times (a later change of the run cannot leave the
    // clock reading freed samples); null or empty: no times.
    void SetTimeVector(const double* times, int count);
    void SetSpeed(double value);
    double GetSpeed() const { return speed; }
    // Ignored while playing.
    void SetTimeScale(double value);
    // Limits to [0, 1]; returns the stored position.
    double SetPosition(double value);
    // Moves by n samples within the vector; returns the new index.
    int StepSamples(int n);
    // The position now (also when not playing).
    double Advance();
    int AdvanceIndex();
    void AdvanceTime(double& time, int& index);
    double CurrentTime() const { return firstTime + (lastTime - firstTime) * position; }
    double GetLastTime() const { return lastTime; }
    void Play();
    void Pause() { playing = 0; }
    int IsPlaying() const { return playing ? 1 : 0; }

    int GetIndex() const { return sampleIndex; }
    double GetPosition() const { return position; }
    int GetCount() const { return static_cast<int>(times.size()); }
    // Read and cleared by the playback dialog.
    int TakeRestart()
    {
        const int r = restart;
        restart = 0;
        return r;
    }

private:
    void Reanchor();
    void UpdateIndex();
    void FindIndex();

    int playing = 0;
    std::vector<double> times;
    double firstTime = 0.0, lastTime = 0.0;
    int sampleIndex = 0;
    std::uint32_t anchorTick = 0;
    double speed = 1.0;
    double timeScale = 1.0;
    double position = 0.0;
    int restart = 0;
};
