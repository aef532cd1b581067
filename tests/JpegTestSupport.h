// JPEG files written with libjpeg, for the tests of the image reader and the fuzzers' seeds.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace ZARaziTest {

struct JpegSettings {
    int nComponents = 3;  // 3 RGB, 1 gray, 4 CMYK
    bool bProgressive = false;
    int nQuality = 100;
    bool bArithmetic = false;
    unsigned nRestartInterval = 0;  // in blocks; 0 for none
};

// A JPEG file's bytes; samples(x, y) gives the pixel's components.
inline std::vector<uint8_t> EncodeJpeg(int nWidth, int nHeight, const JpegSettings& settings,
                                const std::function<std::vector<uint8_t>(int, int)>& samples) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    jpeg_mem_dest(&info, &pBuffer, &nSize);
    info.image_width = JDIMENSION(nWidth);
    info.image_height = JDIMENSION(nHeight);
    info.input_components = settings.nComponents;
    info.in_color_space = settings.nComponents == 1 ? JCS_GRAYSCALE : settings.nComponents == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.nQuality, TRUE);
    // No chroma subsampling, so that flat colours come back within a step or two.
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    if (settings.bProgressive) jpeg_simple_progression(&info);
    info.arith_code = settings.bArithmetic ? TRUE : FALSE;
    info.restart_interval = settings.nRestartInterval;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> arrRow(size_t(nWidth) * size_t(settings.nComponents));
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < nWidth; ++x) {
            const std::vector<uint8_t> arrPixel = samples(x, int(info.next_scanline));
            std::copy(arrPixel.begin(), arrPixel.end(), arrRow.begin() + ptrdiff_t(x) * settings.nComponents);
        }
        JSAMPROW pRow = arrRow.data();
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> arrBytes(pBuffer, pBuffer + nSize);
    jpeg_destroy_compress(&info);
    std::free(pBuffer);
    return arrBytes;
}

}  // namespace ZARaziTest
