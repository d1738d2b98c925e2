// readPng through the Windows Imaging Component: its PNG decoder, then a format converter to
// 32-bit RGBA, copied out a frame at a time.
#include "images/Png.h"

#include "files/Folder.h"
#include "images/windows/Com.h"

bool readPng(const std::filesystem::path& file, RgbaImage& image, std::string& reason) {
    // Cleared before anything can fail and assigned only at the end, so a caller never gets a
    // half-read picture.
    image = RgbaImage{};
    const std::string name = file.filename().string();
    if (isFolder(file)) {
        reason = name + ": the file cannot be opened";
        return false;
    }
    // Must be declared before the interfaces below: locals are destroyed in reverse order, so each
    // one is released while COM is still initialised.
    const ComScope com;
    Held<IWICImagingFactory> factory;
    if (!createImagingFactory(factory)) {
        reason = name + ": the Windows Imaging Component is not available";
        return false;
    }
    Held<IWICBitmapDecoder> decoder;
    Held<IWICBitmapFrameDecode> frame;
    // The order of the two tests matters: the decoder is dereferenced only once its creation has
    // succeeded. Frame 0 is the picture itself.
    if (FAILED(factory->CreateDecoderFromFilename(file.wstring().c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out()))) {
        reason = name + ": not a PNG image the Windows Imaging Component can decode";
        return false;
    }
    UINT width = 0;
    UINT height = 0;
    // The limit also keeps the byte count within the UINT that CopyPixels takes: 4096 x 4096 x 4
    // is 67,108,864.
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
        width > MAX_PNG_SIDE || height > MAX_PNG_SIDE) {
        reason = name + ": the image is not 1 to 4096 pixels a side";
        return false;
    }
    Held<IWICFormatConverter> converter;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // Each call relies on the one before it, and the chain stops at the first failure. The null
    // rectangle asks for the whole image, and the stride of width * 4 leaves no padding between
    // rows, as the buffer's size assumes. The palette arguments carry nothing, since the target
    // format is not an indexed one.
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()),
                                     pixels.data()))) {
        reason = name + ": the image cannot be converted to RGBA";
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba = std::move(pixels);
    return true;
}
