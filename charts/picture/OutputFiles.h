// The files the render command writes besides a picture held whole: pages written with the
// system's reason when they fail, outputs removed again when a later one of the same picture
// fails, and streamed pictures.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/PngRowWriter.h>

#include <memory>
#include <string>
#include <vector>

namespace ZARaziRender {

// Writes the text to the file; a failure throws std::runtime_error "cannot write 'PATH': WHY".
void WriteTextFile(const std::string& path, const std::string& text);

// Whether two output names lead to one file: the same path once resolved (./a.png and a.png,
// a link and the file it names), or one existing file under two names.
bool SameOutput(const std::string& a, const std::string& b);

// The regular files one picture's rendering wrote, removed again unless Keep is called (a
// later output of the same picture failed). Devices, pipes and links are left alone.
class WrittenFiles {
public:
    WrittenFiles() = default;
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;
    ~WrittenFiles();
    void Add(const std::string& path) { m_arrPaths.push_back(path); }
    void Keep() { m_arrPaths.clear(); }

private:
    std::vector<std::string> m_arrPaths;
};

// A PNG file written band by band as a PngRowWriter writes it; a gray picture has each band
// turned gray as a held one is.
class StreamedPng : public Vevoror::Chart::ZARazi::Platform::IBitmapRowSink {
public:
    StreamedPng(const std::string& path, const Vevoror::Chart::ZARazi::Platform::PngSaveOptions& options, bool gray);
    ~StreamedPng() override;
    StreamedPng(const StreamedPng&) = delete;
    StreamedPng& operator=(const StreamedPng&) = delete;

    void Begin(Vevoror::Chart::ZARazi::Platform::Size szImage) override;
    void WriteRows(const Vevoror::Chart::ZARazi::Platform::Bitmap& band, int32_t nRows) override;
    void End() override;

private:
    Vevoror::Chart::ZARazi::Platform::PngRowWriter m_Writer;
    bool m_bGray;
    std::unique_ptr<Vevoror::Chart::ZARazi::Platform::Bitmap> m_pGrayBand;
};

}  // namespace ZARaziRender
