#pragma once
// Keeping the display awake while a video plays. Screens hold a lease while
// their video runs; the platform layer installs the desktop's or the device's
// own way of keeping the screen on. Until one is installed only the count is kept.

class ScreenAwake {
public:
    virtual ~ScreenAwake() = default;
    // Called when the first lease is taken and when the last one goes.
    virtual void setAwake(bool on) = 0;

    // The installed one, or none. Not owned.
    static ScreenAwake *installed();
    static void install(ScreenAwake *awake);
    // Leases held right now.
    static int holders();

private:
    friend class ScreenAwakeLease;
    static void add(int delta);
};

// Holds the display awake while held; released on destruction.
class ScreenAwakeLease {
public:
    ScreenAwakeLease() = default;
    ~ScreenAwakeLease() { set(false); }
    ScreenAwakeLease(const ScreenAwakeLease &) = delete;
    ScreenAwakeLease &operator=(const ScreenAwakeLease &) = delete;

    void set(bool hold);
    bool held() const { return m_held; }

private:
    bool m_held = false;
};
