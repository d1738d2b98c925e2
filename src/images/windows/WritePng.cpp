// writePng through the Windows Imaging Component's PNG encoder: one frame of 24-bit BGR, its
// rows top first.
#include "images/Png.h"

#include "images/windows/Com.h"

bool writePng(const std::filesystem::path& file, int width, int height,
              const std::vector<std::uint8_t>& rgbaBottomUp, std::string& reason) {
    // The conversion below indexes the pixels by width and height without further tests, so the
    // check has to come first.
    reason = pngPictureProblem(file, width, height, rgbaBottomUp);
    if (!reason.empty()) {
        return false;
    }
    const std::string name = file.filename().string();
    // Rows are packed without padding: a width of 5 gives 15 bytes.
    const UINT stride = static_cast<UINT>(width) * 3;
    std::vector<BYTE> bgr(static_cast<std::size_t>(stride) * height);
    for (int row = 0; row < height; ++row) {
        // Turns the picture over: with a height of 4, output row 0 is taken from input row 3 and
        // output row 3 from input row 0.
        const std::uint8_t* from =
            rgbaBottomUp.data() + static_cast<std::size_t>(height - 1 - row) * width * 4;
        BYTE* to = bgr.data() + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            // Red and blue change places, because the encoder is given BGR; alpha is left behind.
            to[x * 3] = from[x * 4 + 2];
            to[x * 3 + 1] = from[x * 4 + 1];
            to[x * 3 + 2] = from[x * 4];
        }
    }
    // Declared ahead of every interface, so that COM outlives them all when the function returns
    // by any path.
    const ComScope com;
    Held<IWICImagingFactory> factory;
    if (!createImagingFactory(factory)) {
        reason = name + ": the Windows Imaging Component is not available";
        return false;
    }
    Held<IWICStream> stream;
    Held<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromFilename(file.wstring().c_str(), GENERIC_WRITE))) {
        reason = name + ": the file cannot be created";
        return false;
    }
    Held<IWICBitmapFrameEncode> frame;
    Held<IPropertyBag2> properties;
    // SetPixelFormat both reads and writes this variable: an encoder that lacks the format puts
    // its nearest one there and still succeeds. The comparison below therefore refuses a
    // substitute, whose layout would not match the bytes in bgr.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // The order is the one the encoder demands: it is initialised on the stream before it makes a
    // frame, and the frame is initialised, sized and given its format before it takes pixels. The
    // frame is committed before the encoder, whose commit completes the file.
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), properties.out())) ||
        FAILED(frame->Initialize(properties.get())) ||
        FAILED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) ||
        FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR ||
        FAILED(frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(bgr.size()),
                                  bgr.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
        reason = name + ": the Windows Imaging Component could not write the image";
        return false;
    }
    return true;
}
