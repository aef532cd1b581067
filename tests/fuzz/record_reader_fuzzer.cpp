// Fuzzes the keyed-record reader: any text either reads as a record or is refused with a
// SerializationException, and a record read once writes a text that reads back the same.
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Serialization.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vevoror::Chart::ZARazi::Platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string sText(reinterpret_cast<const char*>(pData), nSize);
    std::string sWritten;
    try {
        sWritten = SerializationInfo::FromJson(sText).ToJson();
    } catch (const SerializationException&) {
        return 0;
    }
    // The written form is the reader's own: it must read back and write the same text again.
    if (SerializationInfo::FromJson(sWritten).ToJson() != sWritten) std::abort();
    return 0;
}
