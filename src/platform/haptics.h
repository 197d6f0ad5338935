#pragma once

// Short taps of the device's vibration motor, given as feedback on a press.
class Haptics
{
public:
    enum class Tap { Light, Medium, Selection };

    virtual ~Haptics() = default;
    virtual void tap(Tap kind) = 0;

    void lightImpact() { tap(Tap::Light); }
    void mediumImpact() { tap(Tap::Medium); }
    void selectionClick() { tap(Tap::Selection); }
};

// A desktop has no motor to drive, so the taps are felt nowhere.
class DesktopHaptics final : public Haptics
{
public:
    void tap(Tap) override {}
};
