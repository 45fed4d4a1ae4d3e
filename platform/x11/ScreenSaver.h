#pragma once
// The screen saver's on/off state, held through the X server's screen-saver timeout.

namespace vlm::platform {

class ScreenSaver {
public:
    virtual ~ScreenSaver() = default;
    virtual bool active() = 0;
    virtual void setActive(bool on) = 0;
};

// On the display named by DISPLAY; without one it keeps the state for itself and changes nothing.
class X11ScreenSaver : public ScreenSaver {
public:
    bool active() override;
    void setActive(bool on) override;

private:
    int savedTimeout_ = 600;  // what "on" goes back to once switched off
    bool fallback_ = true;
};

}  // namespace vlm::platform
