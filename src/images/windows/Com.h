// What the Imaging Component's reader and writer share: COM set up for one call, and the
// interfaces it hands out released when they go out of scope.
#pragma once

// windows.h first: wincodec.h takes its types as declared.
#include <windows.h>

#include <wincodec.h>

// Releases a COM interface when it goes out of scope.
template <typename T> class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    T** out() { return &pointer; }
    T* operator->() const { return pointer; }
    T* get() const { return pointer; }

private:
    T* pointer = nullptr;
};

// COM initialised for the calling thread for the life of one call; a thread that had it already
// keeps its own apartment.
class ComScope {
public:
    ComScope() : result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result)) {
            CoUninitialize();
        }
    }

private:
    HRESULT result;
};

// The component's factory, or false when the component is not available.
inline bool createImagingFactory(Held<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.out())));
}
