/*
 * Decodes a picture stored as a raw data resource into a top-down 32-bit premultiplied BGRA DIB
 * section, optionally rescaled. The resource bytes pass through a WIC memory stream, a decoder,
 * its first frame, an optional Fant scaler and a format converter, whose pixels are copied
 * straight into the DIB's memory. Each step runs only if the previous one succeeded. Every COM
 * object is released at the end however far the chain got, and nullptr comes back on any failure.
 */
#include "Pictures.h"

#include <wincodec.h>

namespace zanfo::win {
namespace {

template <typename T>
void Release(T*& p)
{
    if (p) p->Release();
    // Nulling the pointer makes a second release of the same variable do nothing.
    p = nullptr;
}

}  // namespace

HBITMAP LoadPicture(int resource, int width, int height)
{
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return nullptr;
    const DWORD size = ::SizeofResource(nullptr, found);
    const void* bytes = ::LockResource(::LoadResource(nullptr, found));
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapScaler* scaler = nullptr;
    IWICFormatConverter* converter = nullptr;
    HBITMAP bitmap = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size)) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame))) {
        UINT w = 0, h = 0;
        frame->GetSize(&w, &h);
        IWICBitmapSource* source = frame;
        // Scaling happens only when both sizes are positive and differ from the frame's, e.g. a
        // 32×32 frame asked for 64×64; if the scaler cannot be made, the frame is used at its own
        // size and w, h stay as read.
        if (width > 0 && height > 0 && (UINT(width) != w || UINT(height) != h) &&
            SUCCEEDED(factory->CreateBitmapScaler(&scaler)) &&
            SUCCEEDED(scaler->Initialize(frame, UINT(width), UINT(height), WICBitmapInterpolationModeFant))) {
            source = scaler;
            w = UINT(width);
            h = UINT(height);
        }
        if (SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
            SUCCEEDED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                            0.0, WICBitmapPaletteTypeCustom))) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = LONG(w);
            info.bmiHeader.biHeight = -LONG(h);  // top-down
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* pixels = nullptr;
            // The screen's device context is needed only for the call that creates the bitmap and
            // is given back at once.
            HDC screen = ::GetDC(nullptr);
            bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
            ::ReleaseDC(nullptr, screen);
            // Each row is w * 4 bytes at 32 bits per pixel, so 64×64 gives a stride of 256 and a
            // 16384-byte buffer; a bitmap whose pixels could not be copied is deleted rather than
            // returned blank.
            if (bitmap && FAILED(converter->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(pixels)))) {
                ::DeleteObject(bitmap);
                bitmap = nullptr;
            }
        }
    }
    // Objects never created are still null here and are skipped.
    Release(converter);
    Release(scaler);
    Release(frame);
    Release(decoder);
    Release(stream);
    Release(factory);
    return bitmap;
}

}  // namespace zanfo::win
