// The audio layer on DirectSound 3D, the Windows program's. Device 0 is the system's primary
// sound driver and the further devices are the others DirectSound lists. A sample is one 3D
// sound buffer; its further playbacks are duplicates of that buffer sharing its sound data. The
// listener is the primary buffer's, and reverb is EAX's where the device's 3D buffers carry its
// property set.
//
// The engine's space is right-handed (x right, y up, z towards the viewer) and DirectSound's is
// left-handed: every position, velocity and direction is handed over with z negated, so that a
// sound on the listener's right is heard on the right, as on the other platforms.
#pragma once

#include "platform/audio/AudioLayer.h"

class DirectSoundAudio final : public AudioLayer {
public:
    DirectSoundAudio();

    // The window (an HWND) the device is opened for, by the next BASS_Init. Until one is given the
    // desktop window stands in. Sounds are heard whichever window has the focus.
    void setWindow(void* window);
};
