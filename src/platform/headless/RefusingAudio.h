// The audio layer of a machine whose output device will not open, for scripts that run the
// program there ("fail output-device"): while refusing, every BASS_Init fails as a device
// without a working driver does, and every other call goes to the layer underneath.
#pragma once

#include "platform/audio/Audio.h"

// Wraps another audio layer and, while refusing, answers BASS_Init itself. The calls to the other
// layer return through pass(), which clears the memory of a refusal, so BASS_ErrorGetCode()
// reports on whichever call came last: after a refused BASS_Init it gives AUDIO_ERROR_DRIVER, and
// after a following BASS_GetVersion it gives the wrapped layer's code again. A new forwarding
// method has to use pass() too, or an old refusal would hide its error.
class RefusingAudio final : public Audio {
public:
    // The wrapped layer is held by reference and not owned, so it must outlive this object.
    RefusingAudio(Audio& output, bool refusing) : output(output), refusing(refusing) {}

    // Forwarded even while refusing, so devices can still be described although none will open.
    bool BASS_GetDeviceDescription(int device, std::string& description) override {
        return pass(output.BASS_GetDeviceDescription(device, description));
    }
    bool BASS_Init(int device, unsigned frequency, unsigned flags) override {
        if (refusing) {
            // The wrapped layer never hears of this call and has no error code for it, so the
            // refusal is remembered here.
            refused = true;
            return false;
        }
        return pass(output.BASS_Init(device, frequency, flags));
    }
    bool BASS_Free() override { return pass(output.BASS_Free()); }
    bool BASS_Start() override { return pass(output.BASS_Start()); }
    bool BASS_Stop() override { return pass(output.BASS_Stop()); }
    unsigned BASS_GetVersion() override { return pass(output.BASS_GetVersion()); }
    bool BASS_GetEAXParameters(int* environment, float* mix, float* decay,
                               float* damping) override {
        return pass(output.BASS_GetEAXParameters(environment, mix, decay, damping));
    }
    bool BASS_SetEAXParameters(int environment, float mix, float decay, float damping) override {
        return pass(output.BASS_SetEAXParameters(environment, mix, decay, damping));
    }
    bool BASS_Set3DFactors(float distance, float rolloff, float doppler) override {
        return pass(output.BASS_Set3DFactors(distance, rolloff, doppler));
    }
    bool BASS_Set3DPosition(const Vector* position, const Vector* velocity, const Vector* front,
                            const Vector* top) override {
        return pass(output.BASS_Set3DPosition(position, velocity, front, top));
    }
    bool BASS_Apply3D() override { return pass(output.BASS_Apply3D()); }
    unsigned BASS_SampleLoad(bool fromMemory, const void* file, unsigned offset, unsigned length,
                             unsigned maxPlaybacks, unsigned flags) override {
        return pass(output.BASS_SampleLoad(fromMemory, file, offset, length, maxPlaybacks, flags));
    }
    bool BASS_SampleGetInfo(unsigned sample, SampleInfo& info) override {
        return pass(output.BASS_SampleGetInfo(sample, info));
    }
    bool BASS_SampleSetInfo(unsigned sample, const SampleInfo& info) override {
        return pass(output.BASS_SampleSetInfo(sample, info));
    }
    unsigned BASS_SamplePlay3D(unsigned sample, const Vector* position, const Vector* orientation,
                               const Vector* velocity) override {
        return pass(output.BASS_SamplePlay3D(sample, position, orientation, velocity));
    }
    int BASS_ChannelIsActive(unsigned channel) override {
        return pass(output.BASS_ChannelIsActive(channel));
    }
    bool BASS_ChannelSet3DPosition(unsigned channel, const Vector* position,
                                   const Vector* orientation, const Vector* velocity) override {
        return pass(output.BASS_ChannelSet3DPosition(channel, position, orientation, velocity));
    }
    int BASS_ErrorGetCode() override {
        // Does not go through pass(): asking for the code leaves the refusal in place, and asking
        // twice gives the same answer.
        return refused ? AUDIO_ERROR_DRIVER : output.BASS_ErrorGetCode();
    }

private:
    // A call that reached the layer underneath sets its own error code.
    template <typename Result> Result pass(Result result) {
        // The argument was evaluated before this body runs, so the forwarded call has already
        // finished when the flag is cleared.
        refused = false;
        return result;
    }

    Audio& output;
    // Fixed at construction: a layer that refuses does so for its whole life.
    bool refusing;
    // The last call was a refused BASS_Init.
    bool refused = false;
};
